#pragma once
// A clear view laid over another to make it act as a button: a grey veil while a finger rests on it, and its
// action once per touch, when the finger lifts or after it has rested a second, whichever comes first. A
// cancelled touch fires nothing.
//
// Main thread only.

#include "platform/base/Timer.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

class KNGroupTouchIndicatorView : public ui::View {
public:
    static constexpr double kHoldSeconds = 1.0;

    static std::shared_ptr<KNGroupTouchIndicatorView> create(const gfx::Rect& frame = {}) {
        return std::make_shared<KNGroupTouchIndicatorView>(frame);
    }
    // Over the view: its size at the origin, clear.
    static std::shared_ptr<KNGroupTouchIndicatorView> initWithView(const ui::View& view);
    explicit KNGroupTouchIndicatorView(const gfx::Rect& frame = {}) : ui::View(frame) {}

    // A later call replaces the action.
    void addTarget(std::function<void()> action) { action_ = std::move(action); }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

    bool isPush() const { return isPush_; }
    bool isHolding() const { return timer_.isValid(); }

private:
    void setCoverStatus();
    void fire();

    std::function<void()> action_;
    bool isPush_ = false;
    base::Timer timer_;
};
