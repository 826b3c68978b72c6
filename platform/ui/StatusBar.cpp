/*
 * Holds the status bar's visibility, height, style and orientation, and works out both its settled
 * frame and the frame and alpha to show during an animation. Changes to visibility, height or
 * orientation first finish a running motion, then post a "will" notice, change the state and post
 * a "did" notice. For an animated change the "did" notice waits until finishMotion, called by a
 * delayed task or by the next change. The presentation values are computed from the clock on
 * request, so nothing is stepped in between.
 */
#include "platform/ui/StatusBar.h"

#include "platform/base/Clock.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/TimingFunction.h"

#include <algorithm>

namespace ui {

namespace {

// The keys have to match those frameFromNotification reads back.
base::Value frameValue(const gfx::Rect& r) {
    return base::Dictionary{{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

} // namespace

StatusBar& StatusBar::sharedInstance() {
    static base::NoDestructor<StatusBar> instance;
    // Being a function static, the reset is registered once, on first use.
    static const base::ResetRegistry::Registration reset("ui::StatusBar", [] { instance->resetForTesting(); });
    return *instance;
}

// Frames are in the screen's fixed portrait coordinates, so in landscape the bar is a tall strip
// along a side. With a 320 by 480 screen and a height of 20, LandscapeLeft gives x 300, width 20
// and height 480. Portrait leaves the switch for the final return.
gfx::Rect StatusBar::frameFor(bool hidden, InterfaceOrientation orientation) const {
    if (hidden) {
        return {};
    }
    const gfx::Size screen = gfx::Screen::size();
    const double height = doubleHeight_ ? kDoubleHeight : kHeight;
    switch (orientation) {
    case InterfaceOrientation::Portrait:
        break;
    case InterfaceOrientation::PortraitUpsideDown:
        return {0, screen.height - height, screen.width, height};
    case InterfaceOrientation::LandscapeLeft:
        return {screen.width - height, 0, height, screen.height};
    case InterfaceOrientation::LandscapeRight:
        return {0, 0, height, screen.height};
    }
    return {0, 0, screen.width, height};
}

gfx::Rect StatusBar::frame() const {
    return frameFor(hidden_, orientation_);
}

double StatusBar::progress() const {
    if (!motion_) {
        return 1;
    }
    // Elapsed time as a fraction of the duration, clamped before easing because the clock may pass
    // the end before finishMotion has run.
    const double t = (base::Clock::currentMonotonic() - motion_->start) / kAnimationDuration;
    return TimingFunction::easeInEaseOut().evaluate(std::clamp(t, 0.0, 1.0));
}

// Turns false once progress reaches 1, even if motion_ has yet to be cleared.
bool StatusBar::isAnimating() const {
    return motion_ && progress() < 1;
}

// At rest the alpha is 0 or 1 by hidden_. A slide stays at 1 throughout, since it moves the bar
// instead. In a fade, progress 0.25 gives 0.75 while hiding and 0.25 while showing.
double StatusBar::presentationAlpha() const {
    if (!motion_ || motion_->kind != StatusBarAnimation::Fade) {
        return hidden_ && !motion_ ? 0 : 1;
    }
    const double p = progress();
    return motion_->hiding ? 1 - p : p;
}

gfx::Rect StatusBar::presentationFrame() const {
    if (!motion_) {
        return frame();
    }
    // While hiding, what is drawn is the frame it had.
    gfx::Rect shown = frameFor(false, orientation_);
    if (motion_->kind != StatusBarAnimation::Slide) {
        return shown;
    }
    const double p = progress();
    // At progress 0.25 a hiding bar is 0.25 of the way out, while an appearing one is still 0.75
    // out. The switch below turns this into a shift towards the edge the bar sits on.
    const double away = motion_->hiding ? p : 1 - p; // 0: in place, 1: fully off its edge
    switch (orientation_) {
    case InterfaceOrientation::Portrait:
        shown.origin.y -= away * kHeight;
        break;
    case InterfaceOrientation::PortraitUpsideDown:
        shown.origin.y += away * kHeight;
        break;
    case InterfaceOrientation::LandscapeLeft:
        shown.origin.x += away * kHeight;
        break;
    case InterfaceOrientation::LandscapeRight:
        shown.origin.x -= away * kHeight;
        break;
    }
    return shown;
}

void StatusBar::postFrameNotice(std::string_view name, const gfx::Rect& frame) const {
    base::NotificationCenter::defaultCenter().post(base::Notification(
        std::string(name), base::Dictionary{{std::string(kApplicationStatusBarFrameUserInfoKey), frameValue(frame)}}));
}

void StatusBar::finishMotion() {
    motionEnd_.cancel();
    if (!motion_) {
        return;
    }
    // Cleared before posting, so an observer that changes the bar from within the notice finds no
    // motion to finish and no second "did" notice goes out for it.
    motion_.reset();
    postFrameNotice(kApplicationDidChangeStatusBarFrameNotification, frame());
}

void StatusBar::setHidden(bool hidden, StatusBarAnimation animation) {
    base::assertMainThread();
    // A change made while the last one still animates completes that one first, so notices stay in pairs.
    finishMotion();
    // Tested after finishMotion, so asking again for the current value still ends a running
    // animation at once.
    if (hidden == hidden_) {
        return;
    }
    const gfx::Rect to = frameFor(hidden, orientation_);
    // Posted before hidden_ changes: an observer calling frame() still gets the old frame, and the
    // new one travels in the notice.
    postFrameNotice(kApplicationWillChangeStatusBarFrameNotification, to);
    hidden_ = hidden;
    if (animation == StatusBarAnimation::None) {
        postFrameNotice(kApplicationDidChangeStatusBarFrameNotification, to);
        return;
    }
    Motion motion;
    // Any kind other than Slide is treated as a fade.
    motion.kind = animation == StatusBarAnimation::Slide ? StatusBarAnimation::Slide : StatusBarAnimation::Fade;
    motion.hiding = hidden;
    motion.start = base::Clock::currentMonotonic();
    motion_ = motion;
    motionEnd_ = base::RunLoop::main().performAfterDelay(
        kAnimationDuration, [this] { finishMotion(); }, base::RunLoopMode::Common);
}

void StatusBar::setDoubleHeight(bool doubleHeight) {
    base::assertMainThread();
    finishMotion();
    if (doubleHeight == doubleHeight_) {
        return;
    }
    const bool before = doubleHeight_;
    // Switched over briefly so that frame() yields the new frame, then put back so that observers
    // of the "will" notice still see the old height. While the bar is hidden, both notices carry
    // an empty frame.
    doubleHeight_ = doubleHeight;
    const gfx::Rect to = frame();
    doubleHeight_ = before;
    postFrameNotice(kApplicationWillChangeStatusBarFrameNotification, to);
    doubleHeight_ = doubleHeight;
    postFrameNotice(kApplicationDidChangeStatusBarFrameNotification, to);
}

void StatusBar::setStyle(StatusBarStyle style, bool animated) {
    (void)animated;
    // Only stored: a style change posts no notice and leaves a running motion alone.
    style_ = style;
}

void StatusBar::setOrientation(InterfaceOrientation orientation, bool animated) {
    (void)animated;
    base::assertMainThread();
    finishMotion();
    if (orientation == orientation_) {
        return;
    }
    auto& center = base::NotificationCenter::defaultCenter();
    const auto orientationNotice = [&](std::string_view name) {
        center.post(base::Notification(
            std::string(name),
            base::Dictionary{{std::string(kApplicationStatusBarOrientationUserInfoKey), int(orientation)}}));
    };
    // Computed from the new orientation while orientation_ still holds the old one. The frame
    // notices are nested inside the orientation notices, and both "will" notices precede the
    // assignment.
    const gfx::Rect to = frameFor(hidden_, orientation);
    orientationNotice(kApplicationWillChangeStatusBarOrientationNotification);
    postFrameNotice(kApplicationWillChangeStatusBarFrameNotification, to);
    orientation_ = orientation;
    postFrameNotice(kApplicationDidChangeStatusBarFrameNotification, to);
    orientationNotice(kApplicationDidChangeStatusBarOrientationNotification);
}

// A notification without a frame dictionary gives an empty rect, and a missing or non-numeric
// entry counts as 0.
gfx::Rect StatusBar::frameFromNotification(const base::Notification& notification) {
    const base::Value& r = notification.userInfo()[kApplicationStatusBarFrameUserInfoKey];
    if (!r.isDictionary()) {
        return {};
    }
    const auto number = [&](std::string_view key) { return r[key].asDouble().value_or(0); };
    return {number("x"), number("y"), number("width"), number("height")};
}

std::optional<InterfaceOrientation> StatusBar::orientationFromNotification(const base::Notification& notification) {
    const auto value = notification.userInfo()[kApplicationStatusBarOrientationUserInfoKey].asInt64();
    // The value is checked before the cast to the enum. The range test relies on Portrait and
    // LandscapeLeft being the lowest and highest values.
    if (!value || *value < int(InterfaceOrientation::Portrait) || *value > int(InterfaceOrientation::LandscapeLeft)) {
        return std::nullopt;
    }
    return InterfaceOrientation(int(*value));
}

void StatusBar::resetForTesting() {
    // Cancelled so that a pending finishMotion can't run after the reset, which itself posts no
    // notices.
    motionEnd_.cancel();
    motion_.reset();
    hidden_ = false;
    doubleHeight_ = false;
    style_ = StatusBarStyle::Default;
    orientation_ = InterfaceOrientation::Portrait;
}

} // namespace ui
