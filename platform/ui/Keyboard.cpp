/*
 * Slides a drawn key panel up and down as text inputs gain and lose first responder, and sends key
 * presses to whichever input holds the focus at that moment. show and hide set the phase, take a
 * new generation number, post the will-notice and start a slide, whose completion acts only if
 * phase and generation are still its own. The panel stores just its shift and symbol modes. It
 * reads the keyboard type and the return key's state from the shared Keyboard when it draws or is
 * touched, so new traits or text need only a redraw.
 */
#include "platform/ui/Keyboard.h"

#include "platform/base/MainThread.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextDrawing.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextInputBuffer.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// The three pad types use the numberPad layout, which has no return key. isReturnKeyEnabled asks
// this too, so pressReturn is refused while a pad type is recorded.
bool hasReturnKey(KeyboardType type) {
    return type != KeyboardType::NumberPad && type != KeyboardType::PhonePad && type != KeyboardType::DecimalPad;
}

// The panel: the keys of the recorded keyboard type, drawn and pressed. A key acts when the finger lifts on
// it; every touch on the panel stays there, so none reaches the application below.
class KeyboardPanel : public View {
public:
    // Key frames are computed from the bounds, so a new size has to be drawn again, not stretched
    // from the old picture.
    explicit KeyboardPanel(const gfx::Rect& frame) : View(frame) { setContentMode(ContentMode::Redraw); }

    void drawRect(gfx::Context& context, const gfx::Rect&) override {
        const gfx::Rect b = bounds();
        context.drawLinearGradient({{gfx::Color::rgb255(196, 200, 208), gfx::Color::rgb255(160, 166, 178)}, {}}, {0, 0},
                                   {0, b.height()});
        for (const Key& key : keys()) {
            drawKey(context, key.frame, key.label, key.look);
        }
    }

    // Only the point where the finger lifts counts, and a lift in the gap between keys does
    // nothing. The key list is built afresh for each touch, so when two fingers lift together the
    // second sees a shift or mode change made by the first.
    void touchesEnded(const TouchSet& touches, const Event&) override {
        for (const auto& touch : touches) {
            const gfx::Point at = touch->locationInView(this);
            for (const Key& key : keys()) {
                if (key.frame.contains(at)) {
                    press(key);
                    break;
                }
            }
        }
    }
    void touchesBegan(const TouchSet&, const Event&) override {}
    void touchesMoved(const TouchSet&, const Event&) override {}
    void touchesCancelled(const TouchSet&, const Event&) override {}

private:
    enum class Look { Letter, Special, Prominent, Disabled };
    enum class Action { Type, Shift, Mode, Backspace, Return };
    // Built on demand and not stored: drawing and hit-testing both call keys(), which keeps the
    // touch areas on the drawn keys.
    struct Key {
        gfx::Rect frame;
        std::string label;
        Look look = Look::Letter;
        Action action = Action::Type;
        std::string text; // what Type inserts
    };

    void press(const Key& key) {
        Keyboard& keyboard = Keyboard::sharedInstance();
        switch (key.action) {
        case Action::Type:
            keyboard.typeText(key.text);
            // Shift lasts for one typed key. It is dropped even when the input refused the text,
            // because the result of typeText is not looked at.
            if (shifted_) {
                shifted_ = false;
                setNeedsDisplay();
            }
            break;
        case Action::Shift:
            shifted_ = !shifted_;
            setNeedsDisplay();
            break;
        case Action::Mode:
            symbols_ = !symbols_;
            setNeedsDisplay();
            break;
        case Action::Backspace:
            keyboard.pressBackspace();
            break;
        case Action::Return:
            keyboard.pressReturn();
            break;
        }
    }

    static Key typing(const gfx::Rect& frame, std::string text) {
        return Key{frame, text, Look::Letter, Action::Type, text};
    }

    // Where each key of the current layout is, in the panel's coordinates.
    std::vector<Key> keys() const {
        // For a width of 320 the pitch is 32 and a key is 26 wide, leaving gaps of 6. The nine-key
        // row starts at (320 - 288) / 2 + 3 = 19, and the rows lie at y 12, 66 and 120.
        const gfx::Rect b = bounds();
        const Keyboard& keyboard = Keyboard::sharedInstance();
        const KeyboardType type = keyboard.keyboardType();
        if (!hasReturnKey(type)) {
            return numberPad(b, type);
        }
        std::vector<Key> keys;
        const double pitch = b.width() / 10;
        const double keyWidth = pitch - 6;
        const double keyHeight = 39;
        const char* letters[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        // These rows have the same lengths as the letter rows (10, 9 and 7), so switching modes
        // leaves the key positions unchanged.
        const char* symbols[] = {"1234567890", "-/:;()$&@", ".,?!'\"*"};
        for (int r = 0; r < 3; ++r) {
            const std::string_view row = symbols_ ? symbols[r] : letters[r];
            const double start = (b.width() - pitch * double(row.size())) / 2 + 3;
            for (size_t i = 0; i < row.size(); ++i) {
                const char c = row[i];
                const std::string label(1, c);
                Key key = typing({start + double(i) * pitch, 12 + r * 54.0, keyWidth, keyHeight}, label);
                // Labels stay upper case in both shift states; only the inserted text changes, 'Q'
                // giving "q". The arithmetic holds for A to Z alone, hence the test for symbols
                // first.
                if (!symbols_ && !shifted_) {
                    key.text = std::string(1, static_cast<char>(c - 'A' + 'a'));
                }
                keys.push_back(std::move(key));
            }
        }
        // Shift takes the look of a letter key while it is on, which is the panel's one visible
        // sign of that state.
        keys.push_back({{3, 120, pitch * 1.3, keyHeight}, "⇧", shifted_ ? Look::Letter : Look::Special, Action::Shift});
        keys.push_back(
            {{b.width() - 3 - pitch * 1.3, 120, pitch * 1.3, keyHeight}, "⌫", Look::Special, Action::Backspace});
        // Bottom row: mode key, then the space bar (with the characters an address or a URL needs), then return.
        const double returnWidth = pitch * 2.5;
        double x = 3;
        keys.push_back({{x, 174, pitch * 1.3, keyHeight}, symbols_ ? "ABC" : ".?123", Look::Special, Action::Mode});
        x += pitch * 1.3 + 6;
        // The space bar fills what the mode and return keys leave. At width 320 the mode key ends
        // at 44.6, x is 50.6 and end is 231, so the bar is 180.4 wide.
        const double end = b.width() - 3 - returnWidth - 6;
        Key space = typing({x, 174, end - x, keyHeight}, " ");
        space.label = "空格";
        // The extra keys are cut out of the space bar's two ends: at width 320 it shrinks to run
        // from 88.6 to 193, between "@" or "/" and the full stop.
        if (type == KeyboardType::EmailAddress || type == KeyboardType::URL) {
            keys.push_back(typing({x, 174, pitch, keyHeight}, type == KeyboardType::EmailAddress ? "@" : "/"));
            x += pitch + 6;
            keys.push_back(typing({end - pitch, 174, pitch, keyHeight}, "."));
            space.frame = {x, 174, end - pitch - 6 - x, keyHeight};
        }
        keys.push_back(std::move(space));
        const bool prominent = keyboard.returnKeyType() != ReturnKeyType::Default;
        const bool enabled = keyboard.isReturnKeyEnabled();
        // Disabled wins over prominent. The key stays in the list when disabled, so a touch still
        // reaches pressReturn, which refuses it.
        keys.push_back({{b.width() - 3 - returnWidth, 174, returnWidth, keyHeight},
                        Keyboard::returnKeyTitle(keyboard.returnKeyType()),
                        !enabled ? Look::Disabled : (prominent ? Look::Prominent : Look::Special),
                        Action::Return});
        return keys;
    }

    static std::vector<Key> numberPad(const gfx::Rect& b, KeyboardType type) {
        // Three columns and four rows with 2-point margins and gaps: a 320 by 216 panel gives keys
        // of 104 by 51.5, with columns at x 2, 108 and 214.
        const double w = (b.width() - 8) / 3;
        const double h = (b.height() - 10) / 4;
        const char* labels[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0", "⌫"};
        std::vector<Key> keys;
        for (int i = 0; i < 12; ++i) {
            std::string label = labels[i];
            // The bottom-left key depends on the type. On a plain number pad it is blank and
            // carries empty text, but it still fills its place in the grid.
            if (i == 9) {
                label = type == KeyboardType::DecimalPad ? "." : (type == KeyboardType::PhonePad ? "+" : "");
            }
            const gfx::Rect frame{2 + (i % 3) * (w + 2), 2 + (i / 3) * (h + 2), w, h};
            Key key = i == 11 ? Key{frame, label, Look::Special, Action::Backspace} : typing(frame, label);
            if (i == 9) {
                key.look = Look::Special;
            }
            keys.push_back(std::move(key));
        }
        return keys;
    }

    void drawKey(gfx::Context& context, const gfx::Rect& key, const std::string& label, Look look) const {
        gfx::Color fill = gfx::Color::rgb255(252, 252, 252);
        gfx::Color text = gfx::Color::blackColor();
        if (look == Look::Special || look == Look::Disabled) {
            fill = gfx::Color::rgb255(172, 179, 190);
            text = look == Look::Disabled ? gfx::Color::rgb255(120, 124, 132) : gfx::Color::whiteColor();
        } else if (look == Look::Prominent) {
            fill = gfx::Color::rgb255(52, 120, 235);
            text = gfx::Color::whiteColor();
        }
        // The darker shape is drawn first and one point lower, so that a thin edge of it shows
        // beneath the key drawn over it.
        context.setFillColor(gfx::Color::rgb255(110, 114, 124));
        context.beginPath();
        context.addRoundedRect(key.offsetBy(0, 1), 5);
        context.fillPath();
        context.setFillColor(fill);
        context.beginPath();
        context.addRoundedRect(key, 5);
        context.fillPath();
        if (label.empty()) {
            return;
        }
        // size() counts bytes, so a UTF-8 "⇧" takes the smaller font as the words do; single ASCII
        // characters take the larger one.
        const gfx::Font font = gfx::Font::systemFont(label.size() > 1 ? 15 : 21);
        const gfx::Size size = gfx::TextMeasure::sizeOfLine(label, font);
        context.setFillColor(text);
        gfx::TextDrawing::drawAtPoint(
            context, label, {key.x() + (key.width() - size.width) / 2, key.y() + (key.height() - size.height) / 2},
            font);
    }

    bool shifted_ = false;
    bool symbols_ = false;
};

// Writes the field names that rectForKey reads back; the two must change together, as must
// pointValue and pointForKey.
base::Value rectValue(const gfx::Rect& r) {
    base::Dictionary d;
    d.set("x", r.x());
    d.set("y", r.y());
    d.set("width", r.width());
    d.set("height", r.height());
    return base::Value(std::move(d));
}

base::Value pointValue(gfx::Point p) {
    base::Dictionary d;
    d.set("x", p.x);
    d.set("y", p.y);
    return base::Value(std::move(d));
}

gfx::Point midpoint(const gfx::Rect& r) {
    return {r.midX(), r.midY()};
}

} // namespace

Keyboard& Keyboard::sharedInstance() {
    static base::NoDestructor<Keyboard> keyboard;
    // A function-local static, so the reset is registered once, on first use of the keyboard.
    static const base::ResetRegistry::Registration reset("ui::Keyboard", [] { sharedInstance().resetForTesting(); });
    return *keyboard;
}

// A depth, not a flag, so that with nested handoffs the keyboard stays up until the outermost one
// ends.
Keyboard::Handoff::Handoff() {
    ++Keyboard::sharedInstance().handoffDepth_;
}

Keyboard::Handoff::~Handoff() {
    --Keyboard::sharedInstance().handoffDepth_;
}

// Having no window is not stale: that is the normal state while the keyboard is down.
bool Keyboard::isStale() const {
    if (!window_) {
        return false;
    }
    const auto windows = Application::sharedInstance().windows();
    return std::find(windows.begin(), windows.end(), window_) == windows.end();
}

void Keyboard::forgetStaleWindow() {
    sequence_.check();
    // The reset also clears the traits and the handoff depth, so callers must run this before they
    // record or read either.
    if (isStale()) {
        resetForTesting();
    }
}

bool Keyboard::isVisible() const {
    // A keyboard sliding away already counts as down. The stale test is repeated here because a
    // const query cannot drop the window itself.
    return (phase_ == Phase::Showing || phase_ == Phase::Shown) && !isStale();
}

gfx::Rect Keyboard::shownFrame() const {
    const gfx::Size screen = gfx::Screen::size();
    return {0, screen.height - kHeight, screen.width, kHeight};
}

// The same size as the shown frame but directly below the screen: on a screen 480 high, y is 480
// here and 264 when shown.
gfx::Rect Keyboard::hiddenFrame() const {
    const gfx::Size screen = gfx::Screen::size();
    return {0, screen.height, screen.width, kHeight};
}

gfx::Rect Keyboard::frame() const {
    return isVisible() ? shownFrame() : gfx::Rect::zero();
}

bool Keyboard::isReturnKeyEnabled() const {
    if (!hasReturnKey(traits_.keyboardType)) {
        return false;
    }
    // Without automatic enabling the key is on even when no text input has the focus; with it, a
    // missing input counts as having no text.
    if (!traits_.enablesReturnKeyAutomatically) {
        return true;
    }
    const TextInput* input = currentInput();
    return input && input->hasText();
}

std::string Keyboard::returnKeyTitle(ReturnKeyType type) {
    switch (type) {
    case ReturnKeyType::Go:
        return "前往";
    case ReturnKeyType::Join:
        return "加入";
    case ReturnKeyType::Next:
        return "下一项";
    case ReturnKeyType::Route:
        return "路线";
    case ReturnKeyType::Search:
        return "搜索";
    case ReturnKeyType::Send:
        return "发送";
    case ReturnKeyType::Done:
        return "完成";
    case ReturnKeyType::EmergencyCall:
        return "紧急呼叫";
    case ReturnKeyType::Default:
        break;
    }
    return "换行";
}

TextInput* Keyboard::currentInput() const {
    // Null when there is no first responder or it is not a text input. The pointer is borrowed, so
    // fetch it again after any call that may move the focus.
    return dynamic_cast<TextInput*>(Responder::currentFirstResponder().get());
}

// --- Keys

bool Keyboard::typeText(std::string_view text) {
    sequence_.check();
    base::assertMainThread();
    forgetStaleWindow();
    // Checked before the loop so that empty text also returns false when there is no input.
    if (!currentInput()) {
        return false;
    }
    for (const std::string& character : TextInputBuffer::composedCharacters(text)) {
        // The first responder may change under a key (a delegate that moves the focus).
        TextInput* input = currentInput();
        // Characters inserted before a refusal stay in the input; false does not mean that nothing
        // was typed.
        if (!input || !input->insertText(character)) {
            return false;
        }
    }
    return true;
}

bool Keyboard::commitText(std::string_view text) {
    sequence_.check();
    base::assertMainThread();
    forgetStaleWindow();
    TextInput* input = currentInput();
    return input && input->insertText(text);
}

bool Keyboard::pressReturn() {
    sequence_.check();
    base::assertMainThread();
    forgetStaleWindow();
    TextInput* input = currentInput();
    // Return alone needs the keyboard to be visible; the other key calls work with any text input
    // in focus.
    if (!input || !isVisible() || !isReturnKeyEnabled()) {
        return false;
    }
    return input->returnKeyPressed();
}

bool Keyboard::pressBackspace() {
    sequence_.check();
    base::assertMainThread();
    forgetStaleWindow();
    TextInput* input = currentInput();
    return input && input->deleteBackward();
}

// --- Showing and hiding

void Keyboard::inputDidBecomeFirstResponder(const TextInput& input) {
    sequence_.check();
    base::assertMainThread();
    forgetStaleWindow();
    // Recorded after the stale check, which may clear the traits, and before show(), so that the
    // panel is drawn for the new input.
    traits_ = input.textInputTraits();
    // A keyboard still sliding away does not stop here: show() turns it round and posts a new
    // will-show.
    if (phase_ == Phase::Showing || phase_ == Phase::Shown) {
        if (panel_) {
            panel_->setNeedsDisplay();
        }
        return;
    }
    show();
}

void Keyboard::inputDidResignFirstResponder() {
    sequence_.check();
    base::assertMainThread();
    forgetStaleWindow();
    // The phase test keeps a second resign from posting will-hide again, and means hide() runs
    // only while a window and panel exist.
    if (handoffDepth_ > 0 || !(phase_ == Phase::Showing || phase_ == Phase::Shown)) {
        return;
    }
    hide();
}

void Keyboard::inputTextDidChange() {
    sequence_.check();
    // The return key's look may depend on whether the input has text, and the panel reads that
    // only when it draws.
    if (panel_) {
        panel_->setNeedsDisplay();
    }
}

void Keyboard::show() {
    sequence_.check();
    const gfx::Rect begin = hiddenFrame();
    const gfx::Rect end = shownFrame();
    // The window still exists when a hide is overtaken; it is then reused and the panel slides
    // back from where it is.
    if (!window_) {
        window_ = Window::create(end);
        window_->setWindowLevel(kWindowLevelKeyboard);
        // The window sits at its final place from the start. The panel begins one full height down
        // inside it, just below the screen's edge, and only the panel moves.
        panel_ = std::make_shared<KeyboardPanel>(gfx::Rect{0, kHeight, end.width(), kHeight});
        window_->addSubview(panel_);
    }
    window_->setHidden(false);
    panel_->setNeedsDisplay();
    // Set before the notice goes out, so an observer that asks isVisible or frame already sees the
    // keyboard up.
    phase_ = Phase::Showing;
    const unsigned generation = ++generation_;
    post(kKeyboardWillShowNotification, begin, end);
    View::animate(
        kAnimationDuration, 0, AnimationOptionCurveEaseInOut | AnimationOptionBeginFromCurrentState,
        [this, width = end.width()] {
            panel_->setFrame({0, 0, width, kHeight});
        },
        [this, generation, begin, end](bool) {
            // The phase alone is not enough. With show, hide, show in quick succession the
            // generations are 1, 2 and 3; the first completion finds the phase Showing again, and
            // only its old number stops an early did-show.
            if (generation != generation_ || phase_ != Phase::Showing) {
                return;
            }
            phase_ = Phase::Shown;
            post(kKeyboardDidShowNotification, begin, end);
        });
}

void Keyboard::hide() {
    sequence_.check();
    // The notice gives the full shown frame as the start, even if the hide interrupts a slide that
    // had not finished.
    const gfx::Rect begin = shownFrame();
    const gfx::Rect end = hiddenFrame();
    phase_ = Phase::Hiding;
    const unsigned generation = ++generation_;
    post(kKeyboardWillHideNotification, begin, end);
    View::animate(
        kAnimationDuration, 0, AnimationOptionCurveEaseInOut | AnimationOptionBeginFromCurrentState,
        [this, width = begin.width()] {
            panel_->setFrame({0, kHeight, width, kHeight});
        },
        [this, generation, begin, end](bool) {
            if (generation != generation_ || phase_ != Phase::Hiding) {
                return;
            }
            phase_ = Phase::Hidden;
            // The window goes with the keyboard; the next show makes a fresh one.
            auto window = std::move(window_);
            // Both members are empty before did-hide is posted, so an observer finds no window,
            // and a show() called from there builds a new one.
            panel_.reset();
            window->setHidden(true);
            post(kKeyboardDidHideNotification, begin, end);
        });
}

void Keyboard::post(std::string_view name, const gfx::Rect& begin, const gfx::Rect& end) const {
    base::Dictionary info;
    info.set(std::string(kKeyboardFrameBeginUserInfoKey), rectValue(begin));
    info.set(std::string(kKeyboardFrameEndUserInfoKey), rectValue(end));
    info.set(std::string(kKeyboardAnimationDurationUserInfoKey), kAnimationDuration);
    info.set(std::string(kKeyboardAnimationCurveUserInfoKey), static_cast<int>(kAnimationCurve));
    // The size of the end frame, placed at the origin. On a 320 by 480 screen a show gives bounds
    // of 320 by 216 and centres moving from (160, 588) to (160, 372).
    info.set(std::string(kKeyboardBoundsUserInfoKey), rectValue({0, 0, end.width(), end.height()}));
    info.set(std::string(kKeyboardCenterBeginUserInfoKey), pointValue(midpoint(begin)));
    info.set(std::string(kKeyboardCenterEndUserInfoKey), pointValue(midpoint(end)));
    base::NotificationCenter::defaultCenter().post(name, base::Value(std::move(info)));
}

gfx::Rect Keyboard::rectForKey(const base::Value& userInfo, std::string_view key) {
    // Fields without a number read as 0, so the caller cannot tell them from a real zero.
    const base::Value& r = userInfo.find(key);
    return {r.find("x").asDouble().value_or(0), r.find("y").asDouble().value_or(0),
            r.find("width").asDouble().value_or(0), r.find("height").asDouble().value_or(0)};
}

gfx::Point Keyboard::pointForKey(const base::Value& userInfo, std::string_view key) {
    const base::Value& p = userInfo.find(key);
    return {p.find("x").asDouble().value_or(0), p.find("y").asDouble().value_or(0)};
}

void Keyboard::resetForTesting() {
    sequence_.check();
    // Makes the completion of a slide still running return early, even if a new show has begun by
    // then. This matters outside tests too, since forgetStaleWindow comes through here.
    ++generation_;
    phase_ = Phase::Hidden;
    traits_ = {};
    handoffDepth_ = 0;
    if (auto window = std::move(window_)) {
        window->setHidden(true);
    }
    panel_.reset();
}

} // namespace ui
