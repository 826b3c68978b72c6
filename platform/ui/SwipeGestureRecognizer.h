#pragma once
// Recognises a quick stroke in one of the allowed directions: numberOfTouchesRequired fingers whose
// centroid covers kMinimumDistance points along one axis within kMaximumDuration seconds of going down,
// straying across that axis by at most half the distance along it. Discrete: Recognized during the stroke,
// as soon as it is long enough. A stroke in a direction that is not allowed, too slow, or lifted short fails.
//
// Main thread only.

#include "platform/ui/GestureRecognizer.h"
#include "platform/base/SequenceChecker.h"

namespace ui {

// Bit masks, numbered as the platform numbers them.
enum SwipeDirection : unsigned {
    SwipeDirectionRight = 1u << 0,
    SwipeDirectionLeft = 1u << 1,
    SwipeDirectionUp = 1u << 2,
    SwipeDirectionDown = 1u << 3,
};

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    static constexpr double kMinimumDistance = 40;
    static constexpr double kMaximumDuration = 0.5;

    static std::shared_ptr<SwipeGestureRecognizer> create(std::function<void(SwipeGestureRecognizer&)> action = {});
    explicit SwipeGestureRecognizer(Action action = nullptr);

    // Any combination of SwipeDirection bits; right by default.
    unsigned direction() const { return direction_; }
    void setDirection(unsigned direction) { direction_ = direction; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    unsigned direction_ = SwipeDirectionRight;
    int touchesRequired_ = 1;
    // Where the centroid was when the required fingers were all down (window points).
    std::optional<gfx::Point> start_;
    base::Timer timer_;
    base::SequenceChecker sequence_;
};

} // namespace ui
