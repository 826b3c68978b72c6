/*
 * Builds and drives the input bar under a chat: a text field that can be swapped for a
 * hold-to-talk button, plus two panels that slide up from the bottom of the bar's parent view.
 * Keyboard notifications and panel changes meet in pullUpInputContainer, which tells the delegate
 * the coming frame and then moves the bar. Edits typed by the user pass through shouldChangeText
 * before they happen, and textDidChange afterwards trims, records the caret and resizes. The saved
 * input state holds the draft while the bar is in audio mode, and cursorPos_ carries the caret
 * across a loss of focus. Moving and showing panels depend on the bar having a superview.
 */
#include "KNClasses/Chat/Dialogue/KNChatMucBottomToolBar.h"

#include "KNClasses/Floors/Audio/KSChatRecordManager.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/ImagePicker.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/media/AudioSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"

#include <algorithm>
#include <cmath>

namespace {

gfx::ImagePtr KNChatMucBottomToolBarImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

// A missing picture gives a zero size, so callers can do layout arithmetic without a null check.
gfx::Size KNChatMucBottomToolBarImageSize(std::string_view key) {
    const auto image = KNChatMucBottomToolBarImage(key);
    return image ? image->size() : gfx::Size{};
}

void KNChatMucBottomToolBarAlert(std::string_view message) {
    ui::AlertView::create("", std::string(message), {}, std::nullopt, {"确定"})->show();
}

// Whitespace alone counts as blank, both for refusing an edit and for disabling sending.
bool KNChatMucBottomToolBarIsBlank(std::string_view text) {
    return base::text::trim(text).empty();
}

} // namespace

// --- Tool button

void KNChatMucBottomToolBarButton::setImage(gfx::ImagePtr image, unsigned state, bool triggeredState) {
    // Pictures are only stored here. They reach the screen when setTriggered runs, so a caller
    // that replaces them has to call it afterwards. Control states other than normal and
    // highlighted are ignored.
    if (state == ui::ControlStateNormal) {
        (triggeredState ? triggeredImage_ : defaultImage_) = std::move(image);
    } else if (state == ui::ControlStateHighlighted) {
        (triggeredState ? triggeredHighlightedImage_ : defaultHighlightedImage_) = std::move(image);
    }
}

// Hands the pair of pictures for the chosen state to the base button. Calling it with the value
// already set is useful: it shows pictures that were replaced in the meantime.
void KNChatMucBottomToolBarButton::setTriggered(bool triggered) {
    triggered_ = triggered;
    ui::Button::setImage(triggered ? triggeredImage_ : defaultImage_, ui::ControlStateNormal);
    ui::Button::setImage(triggered ? triggeredHighlightedImage_ : defaultHighlightedImage_,
                         ui::ControlStateHighlighted);
}

// --- The text field's delegate, apart from the bar so that the field never keeps the bar alive.

class KNChatMucBottomToolBar::TextListener final : public ui::TextViewDelegate {
public:
    // The pointer is raw and owns nothing, so the bar's destructor has to call forget before it
    // goes away.
    explicit TextListener(KNChatMucBottomToolBar* bar) : bar_(bar) {}
    void forget() { bar_ = nullptr; }

    bool shouldChangeTextInRange(ui::TextView& /*textView*/, base::text::Range range, std::string_view text) override {
        // Once the bar is gone, edits are simply let through.
        return !bar_ || bar_->shouldChangeText(range, text);
    }
    void textViewDidChange(ui::TextView& /*textView*/) override {
        if (bar_) {
            bar_->textDidChange();
        }
    }
    void textViewDidChangeSelection(ui::TextView& textView) override {
        // Selection moves are recorded only while the remembered location is not 0. textDidChange
        // writes the range without this test, so typing is what moves it off 0.
        if (bar_ && bar_->newInputRange_.location != 0) {
            bar_->newInputRange_ = textView.selectedRange();
        }
    }
    bool textViewShouldBeginEditing(ui::TextView& textView) override {
        if (bar_) {
            bar_->extensionButton_->setTriggered(false);
            // Puts the selection back to the remembered range when the field gains focus. Code
            // that wants another caret must set it after focusing, as restoreCaret does.
            textView.setSelectedRange(bar_->newInputRange_);
        }
        return true;
    }

private:
    KNChatMucBottomToolBar* bar_;
};

// --- The bar

gfx::Size KNChatMucBottomToolBar::bottomBarSize() {
    return KNChatMucBottomToolBarImageSize("chat_pub_bg");
}

std::shared_ptr<KNChatMucBottomToolBar> KNChatMucBottomToolBar::create(const gfx::Rect& frame) {
    return make<KNChatMucBottomToolBar>(frame);
}

// The three tool buttons take their sizes from their pictures, and the field gets the width left
// between them. The two panels are created here but not added to the bar; the show methods put
// them in the parent view.
KNChatMucBottomToolBar::KNChatMucBottomToolBar(const gfx::Rect& frame)
    : KNView(frame), textListener_(std::make_shared<TextListener>(this)) {
    const double width = frame.size.width;
    backgroundView_ = ui::ImageView::create({{0, 0}, frame.size});
    backgroundView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("chat_pub_bg"));
    backgroundView_->setAutoresizingMask(ui::AutoresizingFlexibleHeight | ui::AutoresizingFlexibleWidth);
    addSubview(backgroundView_);

    inputButton_ = KNChatMucBottomToolBarButton::create();
    extensionButton_ = KNChatMucBottomToolBarButton::create();
    emotionButton_ = KNChatMucBottomToolBarButton::create();
    // Must come before sizeToFit below, which measures the buttons by these pictures.
    applyToolImages();
    for (const auto& button : {inputButton_, extensionButton_, emotionButton_}) {
        button->sizeToFit();
        button->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
        addSubview(button);
    }
    const gfx::Size input = inputButton_->frame().size;
    inputButton_->setFrame({{4, 8}, {std::round(input.width), std::round(input.height)}});
    const gfx::Size extension = extensionButton_->frame().size;
    extensionButton_->setFrame({{width - 4 - extension.width, 8}, extension});
    const gfx::Size emotion = emotionButton_->frame().size;
    // Placed from the right edge inwards. With a width of 320 and buttons 30 wide, the extension
    // button starts at 286 and this one at 254.
    emotionButton_->setFrame({{extensionButton_->frame().origin.x - 2 - emotion.width, 8}, emotion});

    // Continuing with 30-wide buttons in a width of 320, left is 36 and right is 252, so the field
    // is 216 wide and its background starts at 39 and is 210 wide.
    const double left = inputButton_->frame().size.width + 6;
    const double right = emotionButton_->frame().origin.x - 2;
    inputViewBGImageView_ = ui::ImageView::create({{left + 3, 8}, {right - left - 6, frame.size.height - 12}});
    inputViewBGImageView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("chat_pub_input_bg"));
    inputViewBGImageView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    addSubview(inputViewBGImageView_);

    textView_ = ui::TextView::create({{left, 8}, {right - left, 35}});
    textView_->setFont(gfx::Font::systemFont(15));
    // The return key sends, and only once there is something to send.
    textView_->setReturnKeyType(ui::ReturnKeyType::Send);
    textView_->setEnablesReturnKeyAutomatically(true);
    textView_->setBackgroundColor(gfx::Color::clearColor());
    textView_->setDelegate(textListener_);
    addSubview(textView_);

    recordButton_ = ui::Button::create();
    // Shares the field's left edge and width, so switching modes is just a matter of hiding one
    // and showing the other.
    recordButton_->setFrame(
        {{left, 8}, {right - left, std::round(KNChatMucBottomToolBarImageSize("minipub_record_bg").height)}});
    recordButton_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    recordButton_->setHidden(true);
    recordButton_->setExclusiveTouch(true);
    addSubview(recordButton_);
    // Starts with an empty delegate; setRecordManagerDelegate later replaces the whole manager.
    recordManager_ = KSChatRecordManager::initWithDelegate({});

    bottomExtView_ = ui::View::create({{0, 0}, {width, kPanelHeight}});
    bottomExtView_->setClipsToBounds(true);
    bottomExtView_->setHidden(true);
    emotionViewContainer_ = ui::View::create({{0, 0}, {width, kPanelHeight}});
    emotionViewContainer_->setBackgroundColor(gfx::Color::clearColor());
    emotionViewContainer_->setClipsToBounds(true);
    emotionViewContainer_->setHidden(true);
    KNChatEmotionView::sharedInstance()->changeSkin();
    albumButton_ = ui::Button::create({{0, 0}, {kEntrySize, kEntrySize}});
    cameraButton_ = ui::Button::create({{0, 0}, {kEntrySize, kEntrySize}});
    privetePicButton_ = ui::Button::create({{0, 0}, {kEntrySize, kEntrySize}});
    positionBtn_ = ui::Button::create({{0, 0}, {kEntrySize, kEntrySize}});
    cardBtn_ = ui::Button::create({{0, 0}, {kEntrySize, kEntrySize}});

    shadow_ = ui::ImageView::create();
    shadow_->setImage(KNChatMucBottomToolBarImage("chat_pub_shadow"));
    shadow_->sizeToFit();
    // Sits just below the bar's bottom edge, outside its bounds, and the flexible top margin keeps
    // it there when the bar grows.
    shadow_->setFrame({{0, frame.size.height}, {width, shadow_->frame().size.height}});
    shadow_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleWidth);
    addSubview(shadow_);
    // Dereferences the buttons, panels and backgrounds, so it has to run after they have been
    // created. It also gives the entries their pictures and titles.
    changeSkin();

    // The handlers below capture a raw this and are registered under it, which is why the
    // destructor removes them by the same key.
    inputButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { inputButtonTouchUp(); });
    recordButton_->addTarget(this, ui::ControlEventTouchDown, [this](ui::Control&) { startRecordAnimationAction(); });
    // Keeps the button looking pressed while the finger is dragged outside it during a recording.
    recordButton_->addTarget(this, ui::ControlEventTouchDragOutside, [this](ui::Control&) {
        recordButton_->setEnabled(true);
        recordButton_->setHighlighted(true);
    });
    extensionButton_->addTarget(this, ui::ControlEventTouchUpInside,
                                [this](ui::Control&) { extensionButtonTouchUp(); });
    emotionButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { emotionButtonTouchUp(); });
    albumButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) {
        if (auto d = delegate()) {
            // The second argument tells the sources apart: 0 for the album, 1 for the camera.
            d->bottomBarDidSelectPicture(*this, 0);
        }
    });
    cameraButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) {
        // Checked before the delegate is consulted, so a device without a camera gets the message
        // even when no delegate is set.
        if (!device::ImagePicker::isSourceTypeAvailable(device::ImagePickerSource::Camera)) {
            KNChatMucBottomToolBarAlert(kNoCameraMessage);
        } else if (auto d = delegate()) {
            d->bottomBarDidSelectPicture(*this, 1);
        }
    });
    privetePicButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) {
        if (auto d = delegate()) {
            d->bottomBarDidSelectPirvatePicture(*this, 0);
        }
    });
    positionBtn_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) {
        if (auto d = delegate()) {
            d->bottomBarDidSelectPosition();
        }
    });
    cardBtn_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) {
        if (auto d = delegate()) {
            d->bottomBarDidSelectCard();
        }
    });
}

KNChatMucBottomToolBar::~KNChatMucBottomToolBar() {
    // The observers capture a raw this, so they are dropped before anything else is torn down.
    keyboardTokens_.clear();
    textListener_->forget();
    for (const auto& button : {inputButton_, extensionButton_, emotionButton_}) {
        button->removeTarget(this);
    }
    recordButton_->removeTarget(this);
    for (const auto& button : {albumButton_, cameraButton_, privetePicButton_, positionBtn_, cardBtn_}) {
        button->removeTarget(this);
    }
    // The panels are children of the bar's parent, not of the bar, so they would stay on screen if
    // they were not taken out here.
    bottomExtView_->removeFromSuperview();
    emotionViewContainer_->removeFromSuperview();
}

// Loads both picture pairs of each tool button; it serves first layout as well as a change of
// skin.
void KNChatMucBottomToolBar::applyToolImages() {
    struct Pictures {
        KNChatMucBottomToolBarButton* button;
        std::string_view normal, pressed, triggered, triggeredPressed;
    };
    for (const Pictures& p :
         {Pictures{inputButton_.get(), "chat_pub_audio_bg", "chat_pub_audio_bg_hl", "chat_pub_keyboard",
                   "chat_pub_keyboard_hl"},
          Pictures{extensionButton_.get(), "chat_pub_plus", "chat_pub_plus_hl", "chat_pub_x", "chat_pub_x_hl"},
          Pictures{emotionButton_.get(), "chat_pub_emotion", "chat_pub_emotion_hl", "chat_pub_keyboard",
                   "chat_pub_keyboard_hl"}}) {
        p.button->setImage(KNChatMucBottomToolBarImage(p.normal), ui::ControlStateNormal, false);
        p.button->setImage(KNChatMucBottomToolBarImage(p.pressed), ui::ControlStateHighlighted, false);
        p.button->setImage(KNChatMucBottomToolBarImage(p.triggered), ui::ControlStateNormal, true);
        p.button->setImage(KNChatMucBottomToolBarImage(p.triggeredPressed), ui::ControlStateHighlighted, true);
        // Reapplies the current state so that the new pictures show at once. Without it the button
        // would keep the old skin until its next toggle.
        p.button->setTriggered(p.button->triggered());
    }
}

// Stacks picture and title by edge insets, using the picture's size and the measured title width.
// A missing picture counts as zero size, so the title then moves to the top.
void KNChatMucBottomToolBar::setEntryImage(const ui::ButtonPtr& button, std::string_view key,
                                           const std::string& title) {
    const auto image = KNChatMucBottomToolBarImage(key);
    const gfx::Size imageSize = image ? image->size() : gfx::Size{};
    button->setImage(image);
    button->setTitle(title);
    button->titleLabel()->setFont(gfx::Font::systemFont(12));
    button->titleLabel()->setBackgroundColor(gfx::Color::clearColor());
    // Must use the same font as the label, or the picture's right inset will not match the title's
    // real width.
    const double titleWidth = gfx::TextMeasure::sizeOfLine(title, gfx::Font::systemFont(12)).width;
    // The title under the picture, inside the entry.
    button->setImageEdgeInsets({0, 0, kEntrySize - imageSize.height, -titleWidth});
    // The negative left inset cancels the room the picture takes beside the title. A picture of 40
    // by 40 gives a top inset of 42 and a left inset of -40.
    button->setTitleEdgeInsets({imageSize.height + 2, -imageSize.width, 0, 0});
    button->setTitleColor(KCResManager::sharedInstance()->colorForKey("colorOfChatBarExtensionButtonTitle"));
}

void KNChatMucBottomToolBar::changeSkin() {
    const auto manager = KCResManager::sharedInstance();
    applyToolImages();
    backgroundView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("chat_pub_bg"));
    inputViewBGImageView_->setImage(KNChatMucBottomToolBarImage("chat_pub_input_bg"));
    // A skin without this colour leaves the present text colour as it is.
    if (const auto color = manager->colorForKey("colorOfChatBarTextView")) {
        textView_->setTextColor(*color);
    }
    recordButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("minipub_record_bg"));
    recordButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("minipub_record_bg_hl"),
                                      ui::ControlStateHighlighted);
    manager->setButton(recordButton_.get(), "21PubliserCommentCountButton", false);
    // The title goes back to the resting one, whatever it said before the skin changed.
    recordButton_->setTitle(std::string(kHoldToTalk));
    if (const auto color = manager->colorForKey("colorOfChatBarExtensionButtonBackground")) {
        bottomExtView_->setBackgroundColor(*color);
    }
    setEntryImage(albumButton_, "bottombar_select_image", "图片");
    setEntryImage(cameraButton_, "bottombar_camera", "拍照");
    // The picture follows the button's enabled flag, so a change of skin keeps the disabled look.
    setEntryImage(privetePicButton_,
                  privetePicButton_->isEnabled() ? "bottombar_private_photo" : "bottombar_private_photo_disabled",
                  "私密图片");
    setEntryImage(positionBtn_, "bottombar_maposition", "位置");
    setEntryImage(cardBtn_, "bottombar_namecard_image", "名片");
}

void KNChatMucBottomToolBar::changeSkinAction(KCResManager& manager) {
    KNView::changeSkinAction(manager);
    changeSkin();
}

void KNChatMucBottomToolBar::setPrivatePicButtonHidden(bool hidden) {
    // Sets the flag without moving the other entries. They close the gap the next time
    // layoutEntries runs, which happens when the extension panel opens from hidden.
    privetePicButton_->setHidden(hidden);
}

void KNChatMucBottomToolBar::setPrivatePicButtonEnabled(bool enabled) {
    privetePicButton_->setEnabled(enabled);
    // The disabled state has a picture of its own, so the automatic dimming is switched off.
    privetePicButton_->setAdjustsImageWhenDisabled(false);
    setEntryImage(privetePicButton_, enabled ? "bottombar_private_photo" : "bottombar_private_photo_disabled",
                  "私密图片");
}

// --- Input state

std::shared_ptr<KNChatMucInputState> KNChatMucBottomToolBar::inputState() {
    // In text mode the live text is copied into the state. In audio mode the field is empty and
    // the draft was stored on entering that mode, so copying again would wipe it. The caller gets
    // the bar's own state object, not a copy.
    if (isInputModeText_) {
        inputState_->setInputText(textView_->text());
        inputState_->setInputType(0);
    } else {
        inputState_->setInputType(1);
    }
    return inputState_;
}

void KNChatMucBottomToolBar::restoreStateFromSavedInputState(const std::shared_ptr<KNChatMucInputState>& state) {
    if (!state) {
        return;
    }
    inputState_ = state;
    // The field has to be filled before the mode is switched: setInputTypeAudio reads the draft
    // back from the field, and the text mode refills it only when coming from audio. An input type
    // other than 0 or 1 leaves the mode unchanged.
    textView_->setText(state->inputText());
    if (state->inputType() == 1) {
        setInputTypeAudio();
    } else if (state->inputType() == 0) {
        setInputTypeTextWithKeyboardAction(false);
    }
}

void KNChatMucBottomToolBar::enableKeyboardObservers(bool enable) {
    // Dropping the old tokens first means that a second call with true does not leave two sets of
    // observers.
    keyboardTokens_.clear();
    if (!enable) {
        return;
    }
    auto& centre = base::NotificationCenter::defaultCenter();
    keyboardTokens_.push_back(centre.addObserver(ui::kKeyboardWillShowNotification,
                                                 [this](const base::Notification& n) { keyboardWillShow(n); }));
    // Set once the keyboard is fully up, not when it starts to rise, whereas the flag is cleared
    // as soon as hiding begins.
    keyboardTokens_.push_back(centre.addObserver(ui::kKeyboardDidShowNotification,
                                                 [this](const base::Notification&) { isKeyBoardVisible_ = true; }));
    keyboardTokens_.push_back(centre.addObserver(ui::kKeyboardWillHideNotification, [this](const base::Notification&) {
        isKeyBoardVisible_ = false;
        // With a panel on show the keyboard is giving way to it, so the bar stays up. This is why
        // the button handlers open a panel before they resign the field.
        if (bottomExtView_->isHidden() && emotionViewContainer_->isHidden()) {
            pullBackInput();
        }
    }));
}

void KNChatMucBottomToolBar::keyboardWillShow(const base::Notification& notification) {
    pullUpInputContainer(ui::Keyboard::rectForKey(notification.userInfo(), ui::kKeyboardBoundsUserInfoKey).size.height);
}

// --- Moving

double KNChatMucBottomToolBar::superviewHeight() const {
    // Without a parent the height is 0.
    const auto parent = superview();
    return parent ? parent->bounds().size.height : 0;
}

void KNChatMucBottomToolBar::tellWillChangeFrame(const gfx::Rect& frame) {
    if (auto d = delegate()) {
        d->bottomBarWillChangeFrame(*this, frame);
    }
}

// Puts the bar's bottom edge the given height above the parent's bottom. In a parent 480 high, a
// bar 50 high over a keyboard of 216 goes to y = 214, and a height of 0 brings it back to 430.
void KNChatMucBottomToolBar::pullUpInputContainer(double height) {
    gfx::Rect target = frame();
    target.origin.y = superviewHeight() - height - target.size.height;
    // Sent before the animation starts, so the delegate can move its own content along with the
    // bar.
    tellWillChangeFrame(target);
    ui::View::animate(kAnimationDuration, [this, target] { setFrame(target); });
}

void KNChatMucBottomToolBar::pullBackInput() {
    // A bar already resting at the bottom returns here, before the panels are touched and without
    // a message to the delegate.
    if (frame().origin.y == superviewHeight() - frame().size.height) {
        return;
    }
    hideExtensionView(true);
    hideEmotionView(true);
    pullUpInputContainer(0);
}

// Lays the visible entries out in rows of four with equal gaps at the sides and between them. If
// entries were 60 wide in a width of 320, the gap would be 16, the columns would start at 16, 92,
// 168 and 244, and a fifth entry would go to the second row at y = 120.
void KNChatMucBottomToolBar::layoutEntries() {
    const double width = bottomExtView_->bounds().size.width;
    const double gap = (width - 4 * kEntrySize) / 5;
    int index = 0;
    for (const auto& entry : {albumButton_, cameraButton_, privetePicButton_, positionBtn_, cardBtn_}) {
        if (!entry->superview()) {
            bottomExtView_->addSubview(entry);
        }
        // Hidden entries do not advance the index, so the ones after them move up and leave no
        // hole.
        if (entry->isHidden()) {
            continue;
        }
        const int column = index % 4;
        const int row = index / 4;
        entry->setFrame({{gap + column * (kEntrySize + gap), 20 + row * (40 + kEntrySize)}, {kEntrySize, kEntrySize}});
        ++index;
    }
}

void KNChatMucBottomToolBar::setSendingEnabled(bool enabled) {
    // Kept here as well as in the emotion panel, which is a shared instance and not owned by this
    // bar.
    sendingEnabled_ = enabled;
    KNChatEmotionView::sharedInstance()->setSendingEnabled(enabled);
}

void KNChatMucBottomToolBar::showEmotionView() {
    const auto panel = KNChatEmotionView::sharedInstance();
    // The panel is shared, so it may still sit in another container; it is taken out of there and
    // this bar becomes its delegate.
    panel->removeFromSuperview();
    emotionViewContainer_->addSubview(panel);
    panel->setFrame(emotionViewContainer_->bounds());
    // Needs the bar to be held by a shared pointer already, so this method cannot be called from
    // the constructor.
    panel->setDelegate(std::static_pointer_cast<KNChatMucBottomToolBar>(shared_from_this()));
    const auto parent = superview();
    const double height = superviewHeight();
    if (parent) {
        // Starts just under the parent's visible area, from where the animation slides it up.
        emotionViewContainer_->setFrame({{0, height}, {bounds().size.width, kPanelHeight}});
        emotionViewContainer_->setHidden(false);
        // Directly below the bar in the stacking order, so the panel also covers an extension
        // panel that was opened earlier.
        parent->insertSubviewBelow(emotionViewContainer_, std::static_pointer_cast<ui::View>(shared_from_this()));
        ui::View::animate(
            kAnimationDuration, 0, 0,
            [this, height] {
                emotionViewContainer_->setFrame({{0, height - kPanelHeight}, {bounds().size.width, kPanelHeight}});
            },
            [](bool finished) {
                if (finished) {
                    KNChatEmotionView::sharedInstance()->judgeGifImageViewAnimation();
                }
            });
    }
    pullUpInputContainer(kPanelHeight);
    // Only one of the two buttons shows its triggered picture, even when the extension panel is
    // still open underneath.
    emotionButton_->setTriggered(true);
    extensionButton_->setTriggered(false);
}

void KNChatMucBottomToolBar::hideEmotionView(bool animated) {
    const double height = superviewHeight();
    gfx::Rect down = emotionViewContainer_->frame();
    down.origin.y = height;
    // An animated hide sets the hidden flag at the end, as the panel would otherwise vanish before
    // sliding. The completion is bound weakly, so it does nothing if the bar has gone by then.
    if (animated && !emotionViewContainer_->isHidden()) {
        ui::View::animate(
            kAnimationDuration, 0, 0, [this, down] { emotionViewContainer_->setFrame(down); },
            base::bindWeak(this,
                           [](KNChatMucBottomToolBar& self, bool) { self.emotionViewContainer_->setHidden(true); }));
    } else {
        emotionViewContainer_->setFrame(down);
        emotionViewContainer_->setHidden(true);
    }
    emotionButton_->setTriggered(false);
}

// Goes from the keyboard to the emotion panel, from the panel back to the keyboard, or from rest
// or audio mode to the panel.
void KNChatMucBottomToolBar::emotionButtonTouchUp() {
    if (isKeyBoardVisible_) {
        // The caret is read before the field gives up focus, so restoreCaret can put it back
        // later.
        cursorPos_ = static_cast<int>(textView_->selectedRange().location);
        showEmotionView();
        textView_->resignFirstResponder();
    } else if (!emotionViewContainer_->isHidden()) {
        setInputTypeTextWithKeyboardAction(true);
        restoreCaret();
    } else {
        setInputTypeTextWithKeyboardAction(false);
        cursorPos_ = static_cast<int>(textView_->selectedRange().location);
        // Opens the extension panel first, leaving it in place behind the emotion panel.
        showExtensionView();
        showEmotionView();
        textView_->resignFirstResponder();
    }
}

void KNChatMucBottomToolBar::showExtensionView() {
    // Hidden without animation, so that the extension panel underneath is visible at once.
    hideEmotionView(false);
    extensionButton_->setTriggered(true);
    const auto parent = superview();
    // A panel that is already open is not slid in again; the bar is still moved to panel height
    // below.
    if (parent && bottomExtView_->isHidden()) {
        const double height = superviewHeight();
        bottomExtView_->setFrame({{0, height}, {bounds().size.width, kPanelHeight}});
        // Has to follow the frame change above, because the column gaps are computed from the
        // panel's width.
        layoutEntries();
        bottomExtView_->setHidden(false);
        parent->insertSubviewBelow(bottomExtView_, std::static_pointer_cast<ui::View>(shared_from_this()));
        ui::View::animate(kAnimationDuration, [this, height] {
            bottomExtView_->setFrame({{0, height - kPanelHeight}, {bounds().size.width, kPanelHeight}});
        });
    }
    pullUpInputContainer(kPanelHeight);
}

void KNChatMucBottomToolBar::hideExtensionView(bool animated) {
    // Reset before the early return, so the button goes back to its plain picture even when the
    // panel is already hidden.
    extensionButton_->setTriggered(false);
    if (bottomExtView_->isHidden()) {
        return;
    }
    const double height = superviewHeight();
    gfx::Rect down = bottomExtView_->frame();
    down.origin.y = height;
    if (animated) {
        ui::View::animate(
            kAnimationDuration, 0, 0, [this, down] { bottomExtView_->setFrame(down); },
            base::bindWeak(this, [](KNChatMucBottomToolBar& self, bool) { self.bottomExtView_->setHidden(true); }));
    } else {
        bottomExtView_->setFrame(down);
        bottomExtView_->setHidden(true);
    }
}

// --- Modes

void KNChatMucBottomToolBar::setInputTypeTextWithKeyboardAction(bool keyboard) {
    textView_->setHidden(false);
    inputViewBGImageView_->setHidden(false);
    recordButton_->setHidden(true);
    // The stored draft is brought back only when leaving audio mode. In text mode the field holds
    // newer text, which the stored draft would overwrite.
    if (!isInputModeText_) {
        textView_->setText(inputState_->inputText());
    }
    if (keyboard) {
        textView_->becomeFirstResponder();
    }
    isInputModeText_ = true;
    inputButton_->setTriggered(false);
}

void KNChatMucBottomToolBar::setInputTypeAudio() {
    recordButton_->setHidden(false);
    textView_->setHidden(true);
    inputViewBGImageView_->setHidden(true);
    // The draft must be saved before the field is cleared on the next line. The method expects the
    // field to hold the draft, so call it from text mode or after filling the field, as
    // restoreStateFromSavedInputState does.
    inputState_->setInputText(textView_->text());
    textView_->setText("");
    cursorPos_ = 0;
    textView_->resignFirstResponder();
    // Closes an open panel too. The keyboard's hide notification alone would leave the bar up in
    // that case.
    pullBackInput();
    isInputModeText_ = false;
    inputButton_->setTriggered(true);
}

void KNChatMucBottomToolBar::inputButtonTouchUp() {
    if (isInputModeText_) {
        setInputTypeAudio();
    } else {
        setInputTypeTextWithKeyboardAction(true);
    }
}

void KNChatMucBottomToolBar::restoreCaret() {
    // Focus comes first, because textViewShouldBeginEditing sets the selection to newInputRange_
    // and would undo a caret set earlier.
    textView_->becomeFirstResponder();
    // Inserting a code can push cursorPos_ past the length limit while the text itself is cut. If
    // the limit were 10, a code of 4 after 9 units would give 13, and the caret then goes to the
    // end of the text.
    if (cursorPos_ < static_cast<int>(kMaxInputCharLength)) {
        textView_->setSelectedRange({static_cast<size_t>(cursorPos_), 0});
    } else {
        const size_t end = base::text::utf16Length(textView_->text());
        textView_->setSelectedRange({end, 0});
        cursorPos_ = static_cast<int>(end);
    }
}

void KNChatMucBottomToolBar::extensionButtonTouchUp() {
    // Leaves audio mode if needed, without raising the keyboard.
    setInputTypeTextWithKeyboardAction(false);
    // The button opens the extension panel unless that panel is the one in front with no keyboard
    // up; then it returns to the keyboard.
    if (isKeyBoardVisible_ || !emotionViewContainer_->isHidden() || bottomExtView_->isHidden()) {
        cursorPos_ = static_cast<int>(textView_->selectedRange().location);
        showExtensionView();
        textView_->resignFirstResponder();
    } else {
        restoreCaret();
    }
}

// --- Text

bool KNChatMucBottomToolBar::shouldChangeText(base::text::Range range, std::string_view text) {
    // The return key arrives as a lone newline. It sends the text and is not inserted, while a
    // longer insertion that contains newlines goes on to the checks below.
    if (text == "\n") {
        send();
        return false;
    }
    const std::string old = textView_->text();
    // The range counts UTF-16 units while the string is held in bytes, so it is cut with the
    // UTF-16 helpers and not with substr.
    const std::string before = base::text::substringUtf16(old, 0, range.location);
    const std::string removed = base::text::substringUtf16(old, range.location, range.length);
    const std::string after = base::text::substringUtf16(old, range.end());
    // An edit that would leave nothing but whitespace empties the field. False tells the field not
    // to make the edit itself, so textDidChange is called by hand.
    if (KNChatMucBottomToolBarIsBlank(before + std::string(text) + after)) {
        textView_->setText("");
        textDidChange();
        return false;
    }
    if (removed == ")" && text.empty()) {
        // A backspace after an emoticon code takes the whole code.
        const std::string upTo = before + removed;
        // Looks for the nearest parenthesis before the closing one. In "hi(ok)" it finds the
        // opening one at 2, so the code is "(ok)" and "hi" is kept. In "(a)b)" it meets a closing
        // one first, and only one character goes. If the closing one starts the text, the position
        // wraps and the search finds that same character, which fails the next test.
        const size_t open = upTo.find_last_of("()", upTo.size() - 2);
        if (open != std::string::npos && upTo[open] == '(' && open + 2 < upTo.size()) {
            const std::string code = upTo.substr(open);
            // Text in parentheses that is not a known code is deleted one character at a time like
            // other text.
            if (KNEmotionCacheManager::getEmotionPathWithEscapeCode(code)) {
                const std::string kept = upTo.substr(0, open);
                textView_->setText(kept + after);
                // The caret belongs where the code was, which need not be the end of the text.
                textView_->setSelectedRange({base::text::utf16Length(kept), 0});
                textDidChange();
                return false;
            }
        }
    }
    return true;
}

void KNChatMucBottomToolBar::textDidChange() {
    const std::string& text = textView_->text();
    // The limit counts UTF-16 units, and what exceeds it is cut from the end of the text, not from
    // where the user typed.
    if (base::text::utf16Length(text) > kMaxInputCharLength) {
        textView_->setText(base::text::prefixUtf16(text, kMaxInputCharLength));
    }
    // Read again from the field, since the text may just have been shortened.
    setSendingEnabled(!KNChatMucBottomToolBarIsBlank(textView_->text()));
    newInputRange_ = textView_->selectedRange();
    growTextField();
}

void KNChatMucBottomToolBar::growTextField() {
    const gfx::Rect field = textView_->frame();
    const double line = textView_->font().lineHeight();
    const size_t lines = std::clamp<size_t>(textView_->lines().size(), 1, kMaxVisibleLines);
    const double wanted = kFieldHeight + line * static_cast<double>(lines - 1);
    const double d = field.size.height - wanted;
    if (d == 0) {
        return;
    }
    textView_->setFrame({field.origin, {field.size.width, wanted}});
    gfx::Rect target = frame();
    target.origin.y += d;
    target.size.height -= d;
    tellWillChangeFrame(target);
    // Starts from where the bar is on screen at that moment, so a move still in progress does not
    // make it jump.
    ui::View::animate(kAnimationDuration, 0, ui::AnimationOptionBeginFromCurrentState,
                      [this, target] { setFrame(target); });
}

// Empty or overlong text is not sent, and without a delegate the text stays in the field.
void KNChatMucBottomToolBar::send() {
    const std::string text = textView_->text();
    const size_t length = base::text::utf16Length(text);
    if (length == 0) {
        return;
    }
    if (length > kMaxInputCharLength) {
        KNChatMucBottomToolBarAlert(kTooLongMessage);
        return;
    }
    const auto d = delegate();
    if (!d) {
        return;
    }
    // The field is cleared before the delegate is called and refilled if it answers false. Either
    // way textDidChange then brings the height, the sending flag and the remembered caret up to
    // date.
    textView_->setText("");
    cursorPos_ = 0;
    if (!d->bottomBarSendTextMessage(*this, text)) {
        // The delegate takes no text: it stays in the field.
        textView_->setText(text);
    }
    textDidChange();
}

// Deletes at the end of the text, whatever the caret position, and goes through shouldChangeText
// so that an emoticon code is removed whole here too.
void KNChatMucBottomToolBar::deleteButtonTouchUp() {
    const std::string& text = textView_->text();
    if (text.empty()) {
        return;
    }
    // Whole code points: a pair of surrogates goes at once.
    const size_t length = base::text::utf16Length(text);
    // For one letter followed by a surrogate pair the length is 3, the last character starts at 1,
    // and the range is {1, 2}.
    const auto last = base::text::composedCharacterRange(text, length - 1);
    const base::text::Range range{last.location, length - last.location};
    // False means shouldChangeText has already changed the field; cutting again would then write
    // back text based on the old content.
    if (shouldChangeText(range, "")) {
        textView_->setText(base::text::substringUtf16(text, 0, range.location));
        textDidChange();
    }
}

// Accepts a bracketed code with exactly one double dash: "[a--b]" splits into two parts and
// passes, while "[a]" gives one part, "[a--b--c]" three, and both fail.
bool KNChatMucBottomToolBar::isGifEmotion(std::string_view code) {
    return base::text::split(code, "--").size() == 2 && code.starts_with('[') && code.ends_with(']');
}

// Gif codes are sent at once and leave the draft alone; other codes are inserted at the caret.
void KNChatMucBottomToolBar::addEmotionInText(const std::string& code) {
    if (isGifEmotion(code)) {
        if (auto d = delegate()) {
            d->bottomBarSendGifEmotionMessage(*this, code);
        }
        return;
    }
    addSpecialIntext(code);
}

void KNChatMucBottomToolBar::addSpecialIntext(const std::string& code) {
    const std::string text = textView_->text();
    const size_t length = base::text::utf16Length(text);
    size_t at = textView_->selectedRange().location;
    // A location past the end, for instance one left over from longer text, is brought back to the
    // end.
    if (at >= length) {
        at = length;
    }
    std::string joined = base::text::substringUtf16(text, 0, at) + code + base::text::substringUtf16(text, at);
    // Points just behind the inserted code: "(ok)" put at 2 in "hello" gives "he(ok)llo" and 6. It
    // is computed before the cut below, so it can exceed the final length; restoreCaret allows for
    // that.
    cursorPos_ = static_cast<int>(at + base::text::utf16Length(code));
    if (base::text::utf16Length(joined) > kMaxInputCharLength) {
        joined = base::text::prefixUtf16(joined, kMaxInputCharLength);
    }
    textView_->setText(joined);
    textDidChange();
}

// --- Hold to talk

void KNChatMucBottomToolBar::setRecordManagerDelegate(std::weak_ptr<KSChatRecordManagerDelegate> delegate) {
    // The button handlers reach the manager through this member, so they use the new one without
    // being registered again.
    recordManager_ = KSChatRecordManager::initWithDelegate(std::move(delegate));
}

void KNChatMucBottomToolBar::setRecordButtonLook(bool pressed) {
    recordButton_->setTitle(std::string(pressed ? kReleaseToSend : kHoldToTalk));
    KCResManager::sharedInstance()->setButton(
        recordButton_.get(), pressed ? "16MiniPublishRecordButtonPressTitle" : "16MiniPublishRecordButtonTitle", false);
}

// Registers the drag and release handlers on the first press that starts a recording. The flag
// keeps later presses from adding them again, which would run the handlers several times for one
// release.
void KNChatMucBottomToolBar::addRecordCommonTarget() {
    if (recordTargetsAdded_) {
        return;
    }
    recordTargetsAdded_ = true;
    recordButton_->addTarget(this, ui::ControlEventTouchDragExit,
                             [this](ui::Control&) { recordManager_->readyToCancelRecord(); });
    recordButton_->addTarget(this, ui::ControlEventTouchDragEnter,
                             [this](ui::Control&) { recordManager_->restoreFromReadyCancel(); });
    recordButton_->addTarget(this, ui::ControlEventTouchUpOutside,
                             [this](ui::Control&) { recordButtonTouchUpOutside(); });
    recordButton_->addTarget(this, ui::ControlEventTouchUpInside,
                             [this](ui::Control&) { recordButtonTouchUpInside(); });
    recordButton_->addTarget(this, ui::ControlEventTouchCancel, [this](ui::Control&) { recordButtonTouchCancel(); });
}

void KNChatMucBottomToolBar::startRecordAnimationAction() {
    // A refusal is shown once its answer comes; the press goes by the answer known now.
    std::weak_ptr<std::atomic<bool>> permitted = recordPermitted_;
    media::AudioSession::sharedInstance().requestRecordPermission([permitted](bool granted) {
        if (const auto flag = permitted.lock()) {
            flag->store(granted);
        }
        if (!granted) {
            // The alert is user interface work, so it is moved to the main queue from whichever
            // thread delivers the answer.
            base::mainQueue().async([] {
                KVAlertView::alertViewWith(
                    std::string(kNoMicrophoneTitle), std::nullopt, [] {}, nullptr)
                    ->show();
            });
        }
    });
    // A permission granted in reply to this press may come too late for it and then counts from
    // the next press on.
    if (!recordPermitted_->load()) {
        return;
    }
    setRecordButtonLook(true);
    // While the manager reports a delay, the button takes its pressed look but no recording
    // starts.
    if (!recordManager_->isRecordDelay()) {
        recordButton_->setHighlighted(true);
        addRecordCommonTarget();
        recordManager_->startRecordWithAudioType(1);
    }
}

void KNChatMucBottomToolBar::recordButtonTouchUpInside() {
    // Blocks another press until recordVoiceViewDidDismiss enables the button again.
    recordButton_->setEnabled(false);
    setRecordButtonLook(false);
    recordManager_->endRecordAnimationAction();
}

void KNChatMucBottomToolBar::recordButtonTouchUpOutside() {
    setRecordButtonLook(false);
    // Letting go outside the button discards the recording, unlike a release inside, which ends
    // it.
    recordManager_->cancelRecord();
}

// An interrupted touch ends the recording by the same call as a release inside, but leaves the
// button enabled.
void KNChatMucBottomToolBar::recordButtonTouchCancel() {
    setRecordButtonLook(false);
    recordManager_->endRecordAnimationAction();
}

void KNChatMucBottomToolBar::recordVoiceViewWillShow() {
    recordButton_->setEnabled(false);
}

void KNChatMucBottomToolBar::recordVoiceAlarmViewShow() {
    recordButton_->setEnabled(false);
}

void KNChatMucBottomToolBar::recordVoiceViewDidDismiss() {
    // Undoes the disabling done on release and when the voice or alarm view appears; without this
    // call the button would stay dead.
    recordButton_->setEnabled(true);
}
