#pragma once
// The paper plane of the send-queue strip: while a post starts going out, the plane crosses the strip from the
// left twice, a second apart, and on the third tick of its timer the flights end and the delegate hears of it
// (the strip then folds into its compact upload indicator).
//
// Main thread only.

#include "platform/base/Timer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>
#include <string_view>

class KNAnimateStatusViewDelegate {
public:
    virtual ~KNAnimateStatusViewDelegate() = default;
    virtual void animationDidStop() {}
};

class KNAnimateStatusView : public ui::View {
public:
    static constexpr std::string_view kFlyAnimationName = "status_fly";
    static constexpr double kFlyInterval = 1.0;
    static constexpr double kFlyDuration = 1.2;
    static constexpr unsigned kFlights = 2;
    static constexpr gfx::Point kFlyStart{-70, 10};
    static constexpr gfx::Point kFlyEnd{390, 10};

    // Hidden, with the plane's picture at its origin.
    static std::shared_ptr<KNAnimateStatusView> create(const gfx::Rect& frame);
    explicit KNAnimateStatusView(const gfx::Rect& frame);

    // Shown, the count from zero; a first flight at once and a timer for the next ones unless it runs already.
    void startAnimate();
    // Count zero, hidden, the timer gone.
    void stopAnimate();
    // One tick: the count grows; the last tick tells the delegate and stops, any other flies the plane across.
    void flyAnimation();

    unsigned repeatCount() const { return repeatCount_; }
    bool isFlying() const { return flyTimer_.isValid(); }
    const std::shared_ptr<ui::ImageView>& flyImageView() const { return flyImageView_; }
    void setDelegate(std::weak_ptr<KNAnimateStatusViewDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    void build();

    std::shared_ptr<ui::ImageView> flyImageView_;
    base::Timer flyTimer_;
    unsigned repeatCount_ = 0;
    std::weak_ptr<KNAnimateStatusViewDelegate> delegate_;
};
