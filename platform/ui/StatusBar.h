#pragma once
// The strip of system information at the top of the screen: whether it shows, its look, the orientation it
// follows, and the notices around changes of its frame. The application's status bar calls
// (Application::setStatusBarHidden ...) come here; screens and windows read the frame to lay themselves out.
//
// Hiding and showing may animate, by fading or by sliding off the top edge, over kAnimationDuration. The
// frame changes at once (a layout that reads it during the animation already sees the new one); only what is
// drawn moves (presentationAlpha, presentationFrame). Every change of the frame posts the will-change notice
// before and the did-change notice after (at the end of the animation when there is one); both carry the
// frame it changes to under kApplicationStatusBarFrameUserInfoKey (frameFromNotification reads it).
//
// Frames are in screen points: 20 high along the top edge of the interface in portrait, the bottom edge upside
// down, and 20 wide along the right (landscape left) or left (landscape right) edge of the portrait screen;
// empty while hidden.
//
// Not for: drawing (Snapshot draws the bar) or taps (Application::injectStatusBarTap).
//
// Main thread only.

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

#include <optional>
#include <string_view>

namespace ui {

// How hiding and showing animate, numbered as the client numbers them. Other values (the client passes 3
// once) fade.
enum class StatusBarAnimation : int { None = 0, Fade = 1, Slide = 2 };

// Posted on the default centre, without an object.
inline constexpr std::string_view kApplicationWillChangeStatusBarFrameNotification =
    "ApplicationWillChangeStatusBarFrameNotification";
inline constexpr std::string_view kApplicationDidChangeStatusBarFrameNotification =
    "ApplicationDidChangeStatusBarFrameNotification";
inline constexpr std::string_view kApplicationWillChangeStatusBarOrientationNotification =
    "ApplicationWillChangeStatusBarOrientationNotification";
inline constexpr std::string_view kApplicationDidChangeStatusBarOrientationNotification =
    "ApplicationDidChangeStatusBarOrientationNotification";
// The frame being changed to: a dictionary of "x", "y", "width" and "height".
inline constexpr std::string_view kApplicationStatusBarFrameUserInfoKey = "ApplicationStatusBarFrameUserInfoKey";
// The orientation being changed to, as its number.
inline constexpr std::string_view kApplicationStatusBarOrientationUserInfoKey =
    "ApplicationStatusBarOrientationUserInfoKey";

class StatusBar {
public:
    static constexpr double kHeight = 20;
    // The bar of a call or of a shared connection in progress.
    static constexpr double kDoubleHeight = 40;
    // Seconds of a fade or slide (ease in and out).
    static constexpr double kAnimationDuration = 0.35;

    static StatusBar& sharedInstance();

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden, StatusBarAnimation animation = StatusBarAnimation::None);

    StatusBarStyle style() const { return style_; }
    // A change of style shows at once; `animated` is accepted for the callers that pass it.
    void setStyle(StatusBarStyle style, bool animated = false);

    InterfaceOrientation orientation() const { return orientation_; }
    // Posts the orientation notices around the frame notices; `animated` is accepted as for the style.
    void setOrientation(InterfaceOrientation orientation, bool animated = false);

    // The double-height bar (a call in progress), which the system shows over the top of any application; a
    // change posts the frame notices at once.
    bool isDoubleHeight() const { return doubleHeight_; }
    void setDoubleHeight(bool doubleHeight);

    // Where the bar is, empty while hidden.
    gfx::Rect frame() const;
    // Where the bar is drawn now and how opaque: during a slide the frame moves off its edge, during a fade the
    // alpha goes to zero (to one when showing).
    gfx::Rect presentationFrame() const;
    double presentationAlpha() const;
    bool isAnimating() const;

    // The frame a frame notice carries (empty when it has none).
    static gfx::Rect frameFromNotification(const base::Notification& notification);
    // The orientation an orientation notice carries.
    static std::optional<InterfaceOrientation> orientationFromNotification(const base::Notification& notification);

    // Test fixtures: shown, default style, portrait, no animation, no notice pending.
    void resetForTesting();

private:
    friend class base::NoDestructor<StatusBar>;
    StatusBar() = default;

    struct Motion {
        StatusBarAnimation kind = StatusBarAnimation::None;
        bool hiding = false;
        double start = 0;
    };

    gfx::Rect frameFor(bool hidden, InterfaceOrientation orientation) const;
    // 0 at the start of the running motion, 1 at its end (1 with none).
    double progress() const;
    void postFrameNotice(std::string_view name, const gfx::Rect& frame) const;
    // Posts the did-change notice that a running animation still owes, now.
    void finishMotion();

    bool hidden_ = false;
    bool doubleHeight_ = false;
    StatusBarStyle style_ = StatusBarStyle::Default;
    InterfaceOrientation orientation_ = InterfaceOrientation::Portrait;
    std::optional<Motion> motion_;
    base::DelayedCall motionEnd_;
};

} // namespace ui
