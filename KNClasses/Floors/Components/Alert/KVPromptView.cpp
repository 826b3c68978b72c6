/*
 * Builds an alert around a text field, filters what goes into the field, and passes its text to
 * the done block on confirmation. The constructor places the field and makes room for it; the
 * factories then add the buttons, cancel first and confirm second, an order the return key depends
 * on. Showing starts a keyboard observer and a delayed focus call; the focus brings up the
 * keyboard, whose notification moves the panel. A dismissal with a valid button index ends both.
 * Callbacks hold the prompt weakly, so none of them keeps it alive.
 */
#include "KNClasses/Floors/Components/Alert/KVPromptView.h"

#include "platform/base/Text.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Keyboard.h"

#include <algorithm>
#include <cmath>

namespace {

// The code points of a text, pairs of surrogates joined.
std::u32string codePoints(std::string_view text) {
    const std::u16string units = base::text::toUtf16(text);
    std::u32string points;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate
            // without its partner takes the other branch and stays a point of its own.
            points.push_back(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else {
            points.push_back(unit);
        }
    }
    return points;
}

} // namespace

// ===== Made ready to show

std::shared_ptr<KVPromptView> KVPromptView::promptWithTitle(std::optional<std::string> title,
                                                            std::optional<std::string> message, DoneBlock block,
                                                            std::optional<std::string> placeholder) {
    // The block is only lent to create, which tests whether there is one; it is moved into the
    // confirm button on the next line, so the two calls cannot change places.
    auto prompt = create(std::move(title), std::move(message), block, std::move(placeholder));
    prompt->addPromptButtons(nullptr, std::move(block));
    return prompt;
}

std::shared_ptr<KVPromptView> KVPromptView::promptWithTitle(std::optional<std::string> title,
                                                            std::optional<std::string> message, DoneBlock block) {
    return promptWithTitle(std::move(title), std::move(message), std::move(block), std::nullopt);
}

std::shared_ptr<KVPromptView> KVPromptView::passwordWithTitle(std::optional<std::string> title,
                                                              std::optional<std::string> message, DoneBlock block,
                                                              std::optional<std::string> placeholder) {
    auto prompt = promptWithTitle(std::move(title), std::move(message), std::move(block), std::move(placeholder));
    prompt->makeSecure();
    return prompt;
}

std::shared_ptr<KVPromptView> KVPromptView::passwordWithTitle(std::optional<std::string> title,
                                                              std::optional<std::string> message, DoneBlock block) {
    return passwordWithTitle(std::move(title), std::move(message), std::move(block), std::nullopt);
}

std::shared_ptr<KVPromptView> KVPromptView::passwordWithTitle(std::optional<std::string> title,
                                                              std::optional<std::string> message, DoneBlock block,
                                                              Block cancelBlock) {
    auto prompt = create(std::move(title), std::move(message), block);
    prompt->makeSecure();
    prompt->addPromptButtons(std::move(cancelBlock), std::move(block));
    return prompt;
}

std::shared_ptr<KVPromptView> KVPromptView::create(std::optional<std::string> title, std::optional<std::string> message,
                                                   const DoneBlock& block, std::optional<std::string> placeholder) {
    auto prompt = std::make_shared<KVPromptView>(std::move(title), std::move(message), std::move(placeholder));
    if (block) {
        // Done here and not in the constructor, because shared_from_this works only once a
        // shared_ptr owns the prompt.
        prompt->becomeFieldDelegate();
    }
    return prompt;
}

KVPromptView::KVPromptView(std::optional<std::string> title, std::optional<std::string> message,
                           std::optional<std::string> placeholder)
    : KVAlertView(std::move(title), std::move(message)) {
    textField_ =
        ui::TextField::create({kFieldX, contentHeight(), view()->bounds().width() - 2 * kFieldX, kFieldHeight});
    textField_->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    textField_->setAutocapitalizationType(ui::AutocapitalizationType::Words);
    textField_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    textField_->setTextAlignment(gfx::TextAlignment::Left);
    textField_->setClearButtonMode(ui::TextFieldViewMode::Always);
    if (placeholder) {
        textField_->setPlaceholder(std::move(*placeholder));
    }
    view()->addSubview(textField_);
    // The field starts at the old content height, so the 36 points cover its 31 and leave 5 below
    // it. This happens before any button is added.
    growContent(kFieldRoom);
}

KVPromptView::~KVPromptView() {
    focusCall_.cancel();
}

void KVPromptView::addPromptButtons(Block cancelBlock, DoneBlock done) {
    setCancelButtonWithTitle(std::string(kCancelTitle), std::move(cancelBlock));
    Block confirm;
    if (done) {
        // Weak: the button's block lives in the prompt itself.
        confirm = [weak = std::weak_ptr<KVAlertView>(shared_from_this()), done = std::move(done)] {
            // The text is read at the moment of the click, not when the button is made. The cast
            // holds because addPromptButtons runs only on a KVPromptView.
            if (auto prompt = std::static_pointer_cast<KVPromptView>(weak.lock())) {
                done(*prompt, prompt->textField_->text());
            }
        };
    }
    // Without a done block the button is still added, with an empty block, so that confirm keeps
    // its index.
    setDestructiveButtonWithTitle(std::string(kDoneTitle), std::move(confirm));
}

void KVPromptView::makeSecure() {
    textField_->setKeyboardType(ui::KeyboardType::EmailAddress);
    textField_->setSecureTextEntry(true);
}

void KVPromptView::becomeFieldDelegate() {
    textField_->setDelegate(std::static_pointer_cast<KVPromptView>(shared_from_this()));
}

void KVPromptView::setMaxLength(int maxLength) {
    maxLength_ = maxLength;
    // A prompt created without a done block has no delegate yet, and without one the limit would
    // not be consulted. Text already in the field is not shortened.
    becomeFieldDelegate();
}

void KVPromptView::setAllowableCharacters(std::string_view characters) {
    const std::u32string points = codePoints(characters);
    // Replaces the earlier set. Whole code points are stored, so a character outside the basic
    // plane is matched as one and not as two halves. An empty set refuses every insertion, unlike
    // an absent one, which accepts anything.
    acceptedInput_ = std::set<char32_t>(points.begin(), points.end());
    becomeFieldDelegate();
}

// ===== Showing

double KVPromptView::targetCenterY() const {
    // The top edge lands about 100 points down whatever the height: a panel 180 high gets its
    // centre at 190 and its top at 100. The floor keeps the centre on a whole number for odd
    // heights.
    return std::floor(view()->frame().height() / 2) + kTopOffset;
}

void KVPromptView::show() {
    if (!view() || isShown()) {
        return;
    }
    const std::weak_ptr<KVAlertView> weak = shared_from_this();
    // Registered before the focus call is scheduled, so the keyboard that the field brings up is
    // already observed. The guard above keeps a second show from registering again.
    keyboardObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::kKeyboardWillShowNotification, [weak](const base::Notification& notification) {
            if (auto prompt = std::static_pointer_cast<KVPromptView>(weak.lock())) {
                prompt->keyboardWillShow(notification);
            }
        });
    KVAlertView::show();
    focusCall_ = base::RunLoop::main().performAfterDelay(kFocusDelay, [weak] {
        if (auto prompt = std::static_pointer_cast<KVPromptView>(weak.lock())) {
            if (prompt->view()) {
                prompt->textField_->becomeFirstResponder();
            }
        }
    });
}

void KVPromptView::dismissWithClickedButtonIndex(int index, bool animated) {
    // Keeps the prompt alive to the end of this method, even if the last outside reference goes
    // away during the base call.
    const auto self = shared_from_this();
    // Taken before the base call, so that it judges the index against the buttons as they were at
    // the click. An index out of range leaves the observer and the focus call running.
    const bool valid = index >= 0 && size_t(index) < blocks().size();
    KVAlertView::dismissWithClickedButtonIndex(index, animated);
    if (valid) {
        keyboardObserver_ = {};
        focusCall_.cancel();
    }
}

void KVPromptView::keyboardWillShow(const base::Notification& notification) {
    if (!view()) {
        return;
    }
    const double keyboardHeight =
        ui::Keyboard::rectForKey(notification.userInfo(), ui::kKeyboardFrameBeginUserInfoKey).height();
    const double screenHeight = gfx::Screen::bounds().height();
    const auto panel = view();
    gfx::Rect frame = panel->frame();
    // Only the height of the keyboard's rectangle counts; it is taken to rise from the bottom of
    // the screen. A panel that ends above it stays where it is.
    if (frame.maxY() <= screenHeight - keyboardHeight) {
        return;
    }
    // On a screen 480 high with a keyboard of 216, a panel of 200 moves to y 64. One of 300 would
    // come out at -36 and is held at 0, so its top stays visible.
    frame.origin.y = std::max(0.0, screenHeight - keyboardHeight - frame.height());
    ui::View::animate(kKeyboardSlideDuration, 0, ui::AnimationOptionCurveEaseOut, [&] { panel->setFrame(frame); });
}

// ===== Field delegate

bool KVPromptView::textFieldShouldReturn(ui::TextField& textField) {
    (void)textField;
    // Index 1 is the confirm button, since addPromptButtons adds it after cancel. The return key
    // thus takes the same path as a click on that button.
    dismissWithClickedButtonIndex(1, true);
    return true;
}

bool KVPromptView::shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                                 std::string_view replacement) {
    const size_t current = base::text::utf16Length(textField.text());
    // Capped at the current length so that the unsigned subtraction below cannot wrap around.
    const size_t replaced = std::min(range.length, current);
    const size_t newLength = current - replaced + base::text::utf16Length(replacement);
    // With 10 units in the field and a limit of 12, pasting 6 over a selection of 3 gives 13 and
    // is refused whole, not cut to fit. A limit of 0 or less means no limit.
    if (maxLength_ >= 1 && newLength > size_t(maxLength_)) {
        return false;
    }
    if (!acceptedInput_) {
        return true;
    }
    const std::u32string points = codePoints(replacement);
    // One foreign character refuses the whole paste. A deletion has an empty replacement, for
    // which all_of is true, so the set does not block it.
    return std::all_of(points.begin(), points.end(), [&](char32_t c) { return acceptedInput_->contains(c); });
}
