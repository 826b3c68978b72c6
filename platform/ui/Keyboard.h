#pragma once
// The on-screen keyboard, as a stand-in: a 216-point panel that slides up from the bottom of the screen in its
// own window when a text input becomes first responder and slides away when it resigns, with the platform's
// will/did show and hide notices. Keys are not hit-tested: text arrives through typeText, commitText,
// pressReturn and pressBackspace, called by tests and by the window host (which turns the host's keys into
// them). Every key goes through the first responder's TextInput, so the input's should-change rule sees it.
//
// Moving the first responder from one text input to another keeps the keyboard up (no notices; the new
// input's keyboard type and return key are recorded). A first responder that is not a text input dismisses
// it.
//
// Notices (default centre, no object) carry, in their user info, the frames in screen coordinates (as
// dictionaries with "x", "y", "width", "height"; centres with "x", "y"; read them with rectForKey and
// pointForKey), the duration in seconds and the curve (an AnimationCurve number). Will-show and will-hide
// are posted at once; did-show and did-hide when the slide ends on the run loop's clock, and only if no
// opposite move began in between.
//
// Main thread only.

#include "platform/base/NoDestructor.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/TextInputTraits.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <string>
#include <string_view>

namespace ui {

class TextInput;

inline constexpr std::string_view kKeyboardWillShowNotification = "KeyboardWillShowNotification";
inline constexpr std::string_view kKeyboardDidShowNotification = "KeyboardDidShowNotification";
inline constexpr std::string_view kKeyboardWillHideNotification = "KeyboardWillHideNotification";
inline constexpr std::string_view kKeyboardDidHideNotification = "KeyboardDidHideNotification";

inline constexpr std::string_view kKeyboardFrameBeginUserInfoKey = "KeyboardFrameBeginUserInfoKey";
inline constexpr std::string_view kKeyboardFrameEndUserInfoKey = "KeyboardFrameEndUserInfoKey";
inline constexpr std::string_view kKeyboardAnimationDurationUserInfoKey = "KeyboardAnimationDurationUserInfoKey";
inline constexpr std::string_view kKeyboardAnimationCurveUserInfoKey = "KeyboardAnimationCurveUserInfoKey";
// The older keys: the keyboard's bounds and its centre before and after the move.
inline constexpr std::string_view kKeyboardBoundsUserInfoKey = "KeyboardBoundsUserInfoKey";
inline constexpr std::string_view kKeyboardCenterBeginUserInfoKey = "KeyboardCenterBeginUserInfoKey";
inline constexpr std::string_view kKeyboardCenterEndUserInfoKey = "KeyboardCenterEndUserInfoKey";

// Above the application's windows and alerts; the edit menu goes above it.
inline constexpr WindowLevel kWindowLevelKeyboard = kWindowLevelAlert + 10;

class Keyboard {
public:
    static constexpr double kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;
    static constexpr AnimationCurve kAnimationCurve = AnimationCurve::EaseInOut;

    static Keyboard& sharedInstance();

    // --- State
    // From will-show until will-hide.
    bool isVisible() const;
    // Where the keyboard is (or goes) while visible, in screen coordinates; the zero rectangle otherwise.
    gfx::Rect frame() const;
    // What the input that brought the keyboard up asked for.
    const TextInputTraits& traits() const { return traits_; }
    KeyboardType keyboardType() const { return traits_.keyboardType; }
    ReturnKeyType returnKeyType() const { return traits_.returnKeyType; }
    // False while the input wants the key enabled only with text and has none.
    bool isReturnKeyEnabled() const;
    // The title the return key shows for a type, in the device's language ("换行", "完成", "搜索" ...).
    static std::string returnKeyTitle(ReturnKeyType type);
    // The keyboard's window while it is up or sliding.
    std::shared_ptr<Window> window() const { return window_; }

    // --- Keys (tests and the window host). Each goes to the first responder when it is a text input;
    // false when there is none or it refused.
    // One key press per composed character, as typing does; stops at the first refused key.
    bool typeText(std::string_view text);
    // The whole text in one change, as an input method's chosen candidate arrives.
    bool commitText(std::string_view text);
    bool pressReturn();
    bool pressBackspace();

    // --- Called by text inputs
    // The input became first responder: shows the keyboard, or records its traits when it is up already.
    void inputDidBecomeFirstResponder(const TextInput& input);
    // The input stopped being first responder: hides the keyboard unless another input is taking over.
    void inputDidResignFirstResponder();
    // The input's text changed: the return key may change its look.
    void inputTextDidChange();
    // While one lives, an input that resigns does not hide the keyboard: the input that is becoming first
    // responder takes it over.
    class Handoff {
    public:
        Handoff();
        ~Handoff();
        Handoff(const Handoff&) = delete;
        Handoff& operator=(const Handoff&) = delete;
    };

    // --- Reading the notices
    static gfx::Rect rectForKey(const base::Value& userInfo, std::string_view key);
    static gfx::Point pointForKey(const base::Value& userInfo, std::string_view key);

    // Test fixtures: down at once, no notices, no window.
    void resetForTesting();

private:
    friend class base::NoDestructor<Keyboard>;
    Keyboard() = default;

    enum class Phase { Hidden, Showing, Shown, Hiding };

    TextInput* currentInput() const;
    void show();
    void hide();
    void post(std::string_view name, const gfx::Rect& begin, const gfx::Rect& end) const;
    // A window left over from an application that was reset (tests) no longer shows: the keyboard is down.
    bool isStale() const;
    void forgetStaleWindow();
    gfx::Rect shownFrame() const;
    gfx::Rect hiddenFrame() const;

    Phase phase_ = Phase::Hidden;
    TextInputTraits traits_;
    std::shared_ptr<Window> window_;
    std::shared_ptr<View> panel_;
    // Counts moves, so that a slide that was overtaken posts no did-notice.
    unsigned generation_ = 0;
    int handoffDepth_ = 0;
    base::SequenceChecker sequence_;
};

} // namespace ui
