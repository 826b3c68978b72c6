#pragma once
// The one-line comment and reply bar that feeds, photo viewers, blog readers, homes and hybrid pages put at
// the bottom of their content. The host places it so that only its input row shows, feeds it a query that
// names the target, and hears through KNMiniPublisherDelegate what happens. The bar finds the methods that
// count and add comments for the target's comment type, keeps a draft per target, refuses more than 140
// characters, marks whispers, prefixes replies and hands the comment to the send queue.
//
// Voice comment targets (types 10 to 15) offer a switch to a hold-to-record button; the recording goes out as
// a multipart voice comment.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherCounts.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherTarget.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherToolBar.h"
#include "KNClasses/Floors/Publisher/KNMiniPublisherVoice.h"
#include "KNClasses/Floors/Publisher/KNPublishBigCommentViewController.h"
#include "KNClasses/Floors/Publisher/KNPublisherBottomBar.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCPublishPost.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNMiniPublisherView;

// Every operation is optional.
class KNMiniPublisherDelegate : public KNPublishRequestProto {
public:
    void publishRequestData(const base::Dictionary& data) override { (void)data; }
    virtual void pullUpFinished() {}
    virtual void pullDownFinished() {}
    virtual void sendDataFinished() {}
    virtual void updateCommentCountCompletion(KNMiniPublisherView& bar) { (void)bar; }
    virtual void onClickCommentCountButton() {}
    // The comment tool bar's like (its new state), share and more.
    virtual void onClickLikeButton(bool liked) { (void)liked; }
    virtual void onClickShareButton() {}
    virtual void onClickMoreButton() {}
    // The comment as sent ("content") and the host's own dictionary.
    virtual void onClickMiniPublisherSendButton(const base::Dictionary& info, const base::Dictionary& userInfo) {
        (void)info, (void)userInfo;
    }
    // The @-picker opened (dismissed false) or closed with the friends chosen in it; true when taken.
    virtual bool atFriendFinished(const base::Array& friends, bool dismissed) {
        (void)friends, (void)dismissed;
        return false;
    }
    virtual void miniPublishBeginRecord() {}
    virtual void miniPublishEndRecord() {}
    virtual void miniPublishInputTypeChanged(int inputType) { (void)inputType; }
    virtual void miniPublishFramWillChange(const gfx::Rect& oldFrame, const gfx::Rect& newFrame) {
        (void)oldFrame, (void)newFrame;
    }
};

class KNMiniPublisherView : public KNView, public KNPublisherBottomBtnDelegate, public ui::TextViewDelegate {
public:
    using CommentTypeInfo = KNMiniPublisherCommentType;
    enum InputType : int { kTextWithVoice = 0, kVoice = 1, kTextOnly = 2, kNotChosen = 3 };
    enum SendButtonMode : int { kSendMode = 1000, kCountMode = 1001 };
    static constexpr int32_t kMaxLength = 140;
    static constexpr int32_t kMaxDraftLength = 300;
    static constexpr double kRowHeight = 48;
    static constexpr double kBlackRowHeight = 44;
    static constexpr double kBottomBarHeight = 43;
    static constexpr double kPanelHeight = 216;
    // The input field: one line high at first, growing with the text up to three.
    static constexpr double kFieldHeight = 35;
    static constexpr int kMaxFieldLines = 3;
    static constexpr int kContainerTag = 19900218;
    static constexpr int kRowBackgroundTag = 1003;
    static constexpr int kRecordButtonTag = 19900219;
    static constexpr std::string_view kRecordTitle = KNMiniPublisherVoice::kRecordTitle;
    static constexpr std::string_view kReleaseTitle = KNMiniPublisherVoice::kReleaseTitle;
    static constexpr std::string_view kVoiceContent = KNMiniPublisherVoice::kVoiceContent;
    static constexpr int64_t kVoiceRate = KNMiniPublisherVoice::kVoiceRate;
    static constexpr std::string_view kPlaceholder = "添加评论";
    static constexpr std::string_view kTooLongText = "您输入的字数应少于140个字，请编辑后重试";
    static constexpr std::string_view kLastInputTypeKey = "lastInputType";

    // The table row of a comment type; nothing outside 0-15.
    static const CommentTypeInfo* commentTypeInfo(int type) { return miniPublisher::commentType(type); }

    // Light look, the query copied.
    static std::shared_ptr<KNMiniPublisherView> create(const gfx::Rect& frame, int commentType,
                                                       const base::Dictionary& query, bool showComment);
    // The photo viewers' dark look (or light), an empty query.
    static std::shared_ptr<KNMiniPublisherView> create(const gfx::Rect& frame, int commentType, bool isBlackStyle,
                                                       bool showComment);
    KNMiniPublisherView(const gfx::Rect& frame, bool isBlackStyle);
    ~KNMiniPublisherView() override;

    void setMiniPublisherDelegate(std::weak_ptr<KNMiniPublisherDelegate> delegate) { delegate_ = std::move(delegate); }
    void setParentControl(const std::shared_ptr<ui::ViewController>& parent);
    void setUserInfo(base::Dictionary info) { userInfo_ = std::move(info); }
    const base::Dictionary& userInfo() const { return userInfo_; }
    void setMiniEnable(bool enable);
    void setcanAtFriend(bool can) { bottomBar_->setCanAtFriend(can); }

    // --- Target
    void setCommentType(int type);
    int commentType() const { return commentType_; }
    const std::string& method() const { return method_; }
    // Loads a target: its draft, reply prefix, whisper box, @-privacy and comment count.
    void resetQuery(const base::Dictionary& query);
    const base::Dictionary& query() const { return query_; }
    static bool checkIsWisper(const base::Dictionary& query, int commentType);
    void checkAtFriendPrivacy();
    void resetBottomBarSatusWithPrivacyLevel(int64_t level);
    void updateCommentCount();
    // Shown on the send button in its count mode and on the like and comment strip.
    void setCommentNum(int32_t count);
    // After a comment was sent: a bubble for a moment, then the count one up.
    void addCommentCount();
    static constexpr double kAddCommentSeconds = 1.2;
    static constexpr double kAddCommentFade = 0.25;
    int32_t commentNum() const { return commentNum_; }
    void setShowCommentCount(bool show) { showCommentCount_ = show; }
    bool showCommentCount() const { return showCommentCount_; }
    const std::optional<std::string>& replyHead() const { return replyHead_; }

    // --- Comment tool bar
    // A fresh strip for the target's like information (with "gid"); without one, the old strip goes.
    void buildCommentToolBar(const base::Value& likeDic);
    const std::shared_ptr<KNMiniPublisherToolBar>& commentToolBar() const { return commentToolBar_; }
    void setNeedShowToolBar(bool show);
    bool needShowToolBar() const { return needShowToolBar_; }
    void rncommentToolBar(int buttonType);
    // The input row's like: the strip toggles and reports.
    void likeButtonAction();

    // --- Drafts (newest first, at most 20, one per target)
    void saveCommentDraft();
    void deleteCommentDraft();
    // The index of the target's draft in the list, -1 without one.
    int checkSameCacheComment(const base::Dictionary& query) const;

    // --- Input
    int currentInputType() const { return currentInputType_; }
    void setCurrentInputType(int type);
    int checkInputType(int commentType, const base::Dictionary& query) const;
    // The input button: text and voice swap.
    void inputTypeChange();
    const std::shared_ptr<ui::Button>& recordButton() const { return voice_->button(); }
    const std::shared_ptr<KSChatRecordManager>& recordManager() const { return voice_->recordManager(); }
    // The record button's touches, as the recorder wants them.
    void recordButtonTouchDown() { voice_->touchDown(); }
    void recordButtonTouchDragExit() { voice_->touchDragExit(); }
    void recordButtonTouchDragEnter() { voice_->touchDragEnter(); }
    void recordButtonTouchUpInside() { voice_->touchUpInside(); }
    void recordButtonTouchUpOutSide() { voice_->touchUpOutSide(); }
    void recordButtonTouchCancel() { voice_->touchCancel(); }
    // UTF-16 units of the text and the reply prefix.
    int32_t contentLength() const;
    // The trimmed text after the reply prefix.
    std::string contentNeedSend() const;

    // --- Reply tip and length counter
    static constexpr double kReplyTipHeight = 33;
    // How long the bar takes to collapse, and each half of the swap with the tool bar.
    static constexpr double kCollapseDuration = 0.3;
    static constexpr double kSwapDuration = 0.2;
    bool hasReplyTipView() const { return hasReplyTipView_; }
    // Ends the reply: the strip goes and the person replied to leaves the query.
    void replyCancelButtonAction();
    const std::shared_ptr<ui::ImageView>& replyTipBottomView() const { return replyTipBottomView_; }
    const std::shared_ptr<ui::Label>& replyTipLabel() const { return replyTipLabel_; }
    // Shown from 131 characters on: what is left, or "-n" beyond 140.
    const std::shared_ptr<ui::Label>& limitWordsLabel() const { return limitWordsLabel_; }

    // --- Sending
    void sendButtonAction();
    void sendComment(bool voice);
    const std::shared_ptr<KCPublishPost>& publishPost() const { return publishPost_; }

    // --- Keyboard
    bool isMiniPublishShow() const { return isMiniPublishShow_; }
    // A keyboard is up, the bar's or another field's of the host.
    bool isKeyboardShow() const { return isKeyboardShow_; }
    // The member is writing: a keyboard showed since the last collapse.
    bool isSendState() const { return isSendState_; }
    // Only the input row above the bottom of the host, or row and bottom bar above the keyboard; with the
    // comment tool bar in use, the tool bar's height (44 over a photo viewer, 48 elsewhere).
    double visibleHeight() const;
    // The photo viewer, album screen, blog reader and comment list keep the bar where it is when the member
    // leaves it without having written: a pull-down there only brings the tool bar back.
    bool supportBottomState() const;
    // The collapsed bar goes completely below the host's bottom; the host sets and clears it (the photo viewer
    // while its overlays are hidden).
    void setFullHideState(bool hide) { fullHideState_ = hide; }
    bool fullHideState() const { return fullHideState_; }
    // Opens the bar for typing: the tool bar goes and, but for voice input, the field takes the keyboard.
    void pullViewUp();
    void pullViewDown();
    // Swaps the input row and the comment tool bar: the bar drops out of sight, the tool bar shows (show) or
    // stays hidden, and with revert the bar comes back above the bottom.
    void pullViewDownShowCommentToolBar(bool show, bool revert);
    // The collapse after a send: a ticked whisper box is unticked and free again, the draft is not kept.
    void sendPullDown();

    // --- Text from the host
    // Only into an empty field: the text and one blank.
    void setGrowingText(const std::string& text);
    // Appended to the field.
    void inputGrowingText(const std::string& text);

    // --- Parts
    const std::shared_ptr<ui::TextView>& growingTextView() const { return growingTextView_; }
    const std::shared_ptr<ui::Button>& sendButton() const { return sendButton_; }
    const std::shared_ptr<ui::Button>& inputButton() const { return inputButton_; }
    const std::shared_ptr<KNPublisherBottomBar>& bottomBar() const { return bottomBar_; }
    const std::shared_ptr<ui::Label>& placeHolderLabel() const { return placeHolderLabel_; }
    const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
    bool isBlackStyle() const { return isBlackStyle_; }

    void layoutSubviews() override;
    void changeSkinAction(KCResManager& manager) override;

    // --- Bottom bar, text view, alerts
    void publisherBottomButtonClick(ui::Button& button, int code) override;
    void onUpdateText(const std::string& text, int kind) override;
    void checkBoxClick(bool checked) override;
    // The @-picker opens (the field lets the keyboard go) or closes (a cancel brings the keyboard back; picks
    // come back as text through onUpdateText).
    bool atFriendFinished(const base::Value* list, bool dismissed) override;
    bool textViewShouldBeginEditing(ui::TextView& textView) override;
    void textViewDidChange(ui::TextView& textView) override;
    void textViewDidChangeSelection(ui::TextView& textView) override;

private:
    void build();
    void initOthers(int commentType, bool showComment);
    void checkStyle();
    void overAllSubviews();
    // The placeholder and the field's height follow the text.
    void followText();
    // The bar takes the field's change of height: it grows upward, its collapsed place with it, and gives back
    // the room kept for the counter once the text is within the limit.
    void growingTextViewWillChangeHeight(double height);
    // The query without the host's layout hints: the key of a draft.
    base::Dictionary draftKey() const;
    void keyboardShow(const base::Notification& notice);
    void keyboardHidden(const base::Notification& notice);
    void setSendButtonMode(int mode);
    void enableRowButtons(bool enable);
    void createReplyTipView();
    void showReplyTip(const std::string& text);
    void updateLengthCounter();
    // Sending needs something besides blanks while writing.
    void updateSendButtonEnabled();
    // Back to the collapsed place, the tool bar shown again where the host wants it (not when the keyboard
    // went for voice input: the voice row stays in its place).
    void collapse(bool showToolBar = true);
    // The collapsed top: the input row above the host's bottom, with the bottom bar in voice input on a whisper
    // target.
    double collapsedY() const;
    // The delegate hears of a frame that changes before it is applied; with a duration the move animates and
    // done runs at its end, else done runs at once.
    void moveFrame(const gfx::Rect& frame, double duration = 0, std::function<void(bool)> done = nullptr);
    // Voice input on a whisper target keeps the bottom bar in sight.
    bool bottomBarShownByDefault() const;
    // The superview's height, else the screen's below the status bar.
    double hostBottom() const;
    // How much of the bar shows above the host's bottom while collapsed, the tool bar visible or not.
    double showVisibleHeight(bool toolBarVisible) const;
    // Where the collapsed bar stands: the host's place, the tool bar's, or below the bottom when fully hidden.
    double collapsedTop(bool toolBarShown) const;
    bool hostIsPhotoViewer() const;

    std::weak_ptr<KNMiniPublisherDelegate> delegate_;
    std::shared_ptr<KNMiniPublisherToolBar> commentToolBar_;
    bool needShowToolBar_ = false;
    std::weak_ptr<ui::ViewController> parentControl_;
    std::shared_ptr<ui::ImageView> rowBackground_;
    std::shared_ptr<ui::View> containerView_;
    std::shared_ptr<ui::Button> inputButton_;
    std::shared_ptr<ui::Button> sendButton_;
    std::shared_ptr<KNMiniPublisherVoice> voice_;
    std::shared_ptr<ui::TextView> growingTextView_;
    std::shared_ptr<ui::ImageView> gTextViewBackgroundView_;
    std::shared_ptr<ui::Label> placeHolderLabel_;
    std::shared_ptr<ui::Label> limitWordsLabel_;
    std::shared_ptr<ui::ImageView> replyTipBottomView_;
    std::shared_ptr<ui::Label> replyTipLabel_;
    std::shared_ptr<ui::Button> replyCancelButton_;
    bool hasReplyTipView_ = false;
    int overCountDigitNum_ = 0;
    std::shared_ptr<KNPublisherBottomBar> bottomBar_;
    std::shared_ptr<KVAlertView> alertView_;
    std::shared_ptr<KCPublishPost> publishPost_;
    std::shared_ptr<KNMiniPublisherCounts> counts_;
    base::Dictionary query_;
    base::Dictionary userInfo_;
    std::optional<std::string> replyHead_;
    std::string method_;
    std::string content_;
    base::Array atFriendsInfo_;
    int commentType_ = -1;
    int currentInputType_ = kNotChosen;
    int32_t commentNum_ = 0;
    int32_t cursorPosition_ = 0;
    bool isBlackStyle_ = false;
    bool showCommentCount_ = false;
    bool isMiniPublishShow_ = false;
    bool isKeyboardShow_ = false;
    bool isSendState_ = false;
    bool fullHideState_ = false;
    double oldY_ = 0;
    // How far above oldY the collapsed bar stands (its bottom bar in sight in voice input).
    double voiceLift_ = 0;
    gfx::Rect keyboardRect_;
    base::ObserverToken keyboardShow_;
    base::ObserverToken keyboardHide_;
};
