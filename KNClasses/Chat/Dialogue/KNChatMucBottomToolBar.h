#pragma once
// The conversation's input bar: a text field for up to 2000 UTF-16 units, the button that switches between
// typing and hold-to-talk, the emoticon button and the extension panel (album, camera, private picture,
// position, name card). The bar sends nothing itself: every result goes to its delegate, the conversation
// screen. It rides up on the keyboard or on an open 216-point panel and comes back down when all are closed.
//
// Main thread.

#include "KNClasses/Chat/Dialogue/KNChatEmotionView.h"
#include "KNClasses/Chat/Dialogue/KNChatMucInputState.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextView.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

class KNChatMucBottomToolBar;
class KSChatRecordManager;
class KSChatRecordManagerDelegate;

// A tool button with two pairs of pictures: its own, and the one it shows while its panel or mode is on.
class KNChatMucBottomToolBarButton : public ui::Button {
public:
    static std::shared_ptr<KNChatMucBottomToolBarButton> create() {
        return std::make_shared<KNChatMucBottomToolBarButton>();
    }
    // Only the normal and highlighted states are kept.
    void setImage(gfx::ImagePtr image, unsigned state, bool triggeredState);
    bool triggered() const { return triggered_; }
    void setTriggered(bool triggered);

private:
    gfx::ImagePtr defaultImage_, defaultHighlightedImage_, triggeredImage_, triggeredHighlightedImage_;
    bool triggered_ = false;
};

class KNChatMucBottomToolBarDelegate {
public:
    virtual ~KNChatMucBottomToolBarDelegate() = default;
    virtual void bottomBarWillChangeFrame(KNChatMucBottomToolBar& bar, const gfx::Rect& frame) {
        (void)bar, (void)frame;
    }
    // Nothing: the bar keeps the text.
    virtual std::optional<bool> bottomBarSendTextMessage(KNChatMucBottomToolBar& bar, const std::string& text) {
        (void)bar, (void)text;
        return std::nullopt;
    }
    virtual void bottomBarSendGifEmotionMessage(KNChatMucBottomToolBar& bar, const std::string& code) {
        (void)bar, (void)code;
    }
    // sourceType: 0 the photo library, 1 the camera.
    virtual void bottomBarDidSelectPicture(KNChatMucBottomToolBar& bar, int sourceType) { (void)bar, (void)sourceType; }
    virtual void bottomBarDidSelectPirvatePicture(KNChatMucBottomToolBar& bar, int sourceType) {
        (void)bar, (void)sourceType;
    }
    virtual void bottomBarDidSelectCard() {}
    virtual void bottomBarDidSelectPosition() {}
};

class KNChatMucBottomToolBar : public KNView, public KNChatEmotionViewDelegate {
public:
    static constexpr size_t kMaxInputCharLength = 2000;
    static constexpr double kPanelHeight = 216;
    static constexpr double kAnimationDuration = 0.25;
    static constexpr double kEntrySize = 61;
    static constexpr std::string_view kTooLongMessage = "对不起，您输入的文字超过2000字，无法发送 :(";
    static constexpr std::string_view kNoCameraMessage = "您的设备不支持拍照";
    static constexpr std::string_view kHoldToTalk = "按住说话";
    static constexpr std::string_view kReleaseToSend = "松开发送";
    static constexpr std::string_view kNoMicrophoneTitle = "请在设置->隐私->麦克风中打开凯沃，以便使用麦克风录音";

    // The size of the bar's background picture.
    static gfx::Size bottomBarSize();
    static std::shared_ptr<KNChatMucBottomToolBar> create(const gfx::Rect& frame);
    explicit KNChatMucBottomToolBar(const gfx::Rect& frame);
    ~KNChatMucBottomToolBar() override;

    void setDelegate(std::weak_ptr<KNChatMucBottomToolBarDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<KSChatRecordManager>& recordManager() const { return recordManager_; }
    // The recorder reports to the conversation screen.
    void setRecordManagerDelegate(std::weak_ptr<KSChatRecordManagerDelegate> delegate);

    // --- Hold to talk
    void startRecordAnimationAction();
    void recordButtonTouchUpInside();
    void recordButtonTouchUpOutside();
    void recordButtonTouchCancel();
    // The recorder's overlay: the button takes no new press while it shows.
    void recordVoiceViewWillShow();
    void recordVoiceAlarmViewShow();
    void recordVoiceViewDidDismiss();

    // The state to keep: the field's text in text mode, the parked text in voice mode.
    std::shared_ptr<KNChatMucInputState> inputState();
    void restoreStateFromSavedInputState(const std::shared_ptr<KNChatMucInputState>& state);
    void enableKeyboardObservers(bool enable);

    void setPrivatePicButtonHidden(bool hidden);
    void setPrivatePicButtonEnabled(bool enabled);
    void setSendingEnabled(bool enabled);
    bool sendingEnabled() const { return sendingEnabled_; }

    // --- Moving and panels
    void pullUpInputContainer(double height);
    void pullBackInput();
    void showExtensionView();
    void hideExtensionView(bool animated);
    void showEmotionView();
    void hideEmotionView(bool animated);
    void emotionButtonTouchUp();
    const ui::ViewPtr& emotionViewContainer() const { return emotionViewContainer_; }
    void setInputTypeTextWithKeyboardAction(bool keyboard);
    void setInputTypeAudio();

    // --- Text
    // The editing rule for replacing `range` (UTF-16) with `text`; false when the bar changed the text itself
    // or refused the change.
    bool shouldChangeText(base::text::Range range, std::string_view text);
    void textDidChange();
    // The field grows upward with its text, from one line to three; the bar grows with it.
    void growTextField();
    static constexpr double kFieldHeight = 35;
    static constexpr int kMaxVisibleLines = 3;
    void send();
    // The panel's keys: send; delete takes the last character (a trailing emoticon code as a whole).
    void sendButtonTouchUp() override { send(); }
    void deleteButtonTouchUp() override;
    void addEmotionInText(const std::string& code) override;
    // Puts the text in at the caret (at the end when the caret lies beyond it), within the 2000 units.
    void addSpecialIntext(const std::string& text);
    static bool isGifEmotion(std::string_view code);

    bool isInputModeText() const { return isInputModeText_; }
    bool isKeyBoardVisible() const { return isKeyBoardVisible_; }
    int cursorPos() const { return cursorPos_; }
    const std::shared_ptr<ui::TextView>& textView() const { return textView_; }
    const ui::ButtonPtr& recordButton() const { return recordButton_; }
    const std::shared_ptr<KNChatMucBottomToolBarButton>& inputButton() const { return inputButton_; }
    const std::shared_ptr<KNChatMucBottomToolBarButton>& extensionButton() const { return extensionButton_; }
    const std::shared_ptr<KNChatMucBottomToolBarButton>& emotionButton() const { return emotionButton_; }
    const ui::ViewPtr& bottomExtView() const { return bottomExtView_; }
    const ui::ButtonPtr& albumButton() const { return albumButton_; }
    const ui::ButtonPtr& cameraButton() const { return cameraButton_; }
    const ui::ButtonPtr& privetePicButton() const { return privetePicButton_; }
    const ui::ButtonPtr& positionBtn() const { return positionBtn_; }
    const ui::ButtonPtr& cardBtn() const { return cardBtn_; }

    void inputButtonTouchUp();
    void extensionButtonTouchUp();
    void changeSkin();
    void changeSkinAction(KCResManager& manager) override;

private:
    class TextListener;
    std::shared_ptr<KNChatMucBottomToolBarDelegate> delegate() const { return delegate_.lock(); }
    void applyToolImages();
    void restoreCaret();
    void layoutEntries();
    void setEntryImage(const ui::ButtonPtr& button, std::string_view key, const std::string& title);
    void tellWillChangeFrame(const gfx::Rect& frame);
    void keyboardWillShow(const base::Notification& notification);
    void setRecordButtonLook(bool pressed);
    void addRecordCommonTarget();
    double superviewHeight() const;

    std::weak_ptr<KNChatMucBottomToolBarDelegate> delegate_;
    std::shared_ptr<TextListener> textListener_;
    std::shared_ptr<KSChatRecordManager> recordManager_;
    std::shared_ptr<KNChatMucInputState> inputState_ = std::make_shared<KNChatMucInputState>();
    ui::ImageViewPtr backgroundView_;
    ui::ImageViewPtr inputViewBGImageView_;
    ui::ImageViewPtr shadow_;
    std::shared_ptr<ui::TextView> textView_;
    ui::ButtonPtr recordButton_;
    std::shared_ptr<KNChatMucBottomToolBarButton> inputButton_;
    std::shared_ptr<KNChatMucBottomToolBarButton> extensionButton_;
    std::shared_ptr<KNChatMucBottomToolBarButton> emotionButton_;
    ui::ViewPtr bottomExtView_;
    ui::ViewPtr emotionViewContainer_;
    ui::ButtonPtr albumButton_, cameraButton_, privetePicButton_, positionBtn_, cardBtn_;
    std::vector<base::ObserverToken> keyboardTokens_;
    base::text::Range newInputRange_;
    // The last answer of the microphone permission (it may arrive on another thread).
    std::shared_ptr<std::atomic<bool>> recordPermitted_ = std::make_shared<std::atomic<bool>>(true);
    bool recordTargetsAdded_ = false;
    bool isInputModeText_ = true;
    bool isKeyBoardVisible_ = false;
    bool sendingEnabled_ = false;
    int cursorPos_ = 0;
};
