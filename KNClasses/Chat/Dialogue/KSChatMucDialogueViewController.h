#pragma once
// The one conversation screen: a one-to-one chat, a discussion group, a location-based group's room or a
// public account (the wall account too), opened by name as "chatDialogueViewController" with {"uid", "name",
// "domain", "group", "forwardMsg", "kelvorwallActivityID"}. It shows the stored messages in dated groups,
// pages older ones from the store and then the server, follows the chat controller's news while it lives,
// sends what the input bar gives it, and leaves the session's summary and unsent input behind when it goes.
//
// Main thread; the chat controller's callbacks move here themselves.

#include "KNClasses/Audio/KSChatRecordManager.h"
#include "KNClasses/Chat/Dialogue/KNChatMucBottomToolBar.h"
#include "KNClasses/Chat/Dialogue/KSBaseCell.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueDataSource.h"
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueTopHintView.h"
#include "KNClasses/Chat/Dialogue/KSChatMucPhotoViewController.h"
#include "KNClasses/Chat/Dialogue/KSMapPositionViewController.h"
#include "KNClasses/Chat/Dialogue/KSPrivatePictureEditViewController.h"
#include "KNClasses/Chat/Dialogue/KSPrivatePictureView.h"
#include "KNClasses/Chat/Pickers/KNChatCardMucFriendsViewController.h"
#include "KNClasses/Groups/KNGroupItem.h"
#include "KNClasses/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"
#include "KCCommon/SocketCenter/KSChatSession.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Timer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNChatMucRoom;
class KSChatDialogueStrangerNotice;
class PicwellManagerDelegate;
class KNChatMucMember;
class KSBaseTableView;
class KSPrivatePhotoElement;
class KCPrivateMsgRequest;

// What the conversation of a location group knows of the group: the record, its administrators and size.
struct KSChatDialogueGroupProfile {
    KNGroupItemPtr item;
    std::vector<int64_t> adminIds;
    size_t memberCount = 0;
};
using KSChatDialogueGroupProfilePtr = std::shared_ptr<KSChatDialogueGroupProfile>;

class KSChatMucDialogueViewController : public KNNavigationViewController,
                                        public KNNavigationViewControllerDelegate,
                                        public KSChatControllerDelegate,
                                        public KSBaseCellDelegate,
                                        public KSChatDialogueDataSourceDelegate,
                                        public KNChatMucBottomToolBarDelegate,
                                        public KSChatRecordManagerDelegate,
                                        public KNChatCardMucFriendsViewControllerDelegate,
                                        public KSChatMucDialogueTopHintViewDelegate,
                                        public KSChatMucPhotoViewControllerDelegate,
                                        public KSMapPositionViewControllerDelegate,
                                        public KSPrivatePictureViewDelegate,
                                        public KSPrivatePictureEditDelegate {
public:
    static constexpr std::string_view kClassName = "KSChatMucDialogueViewController";
    static constexpr std::string_view kRoute = "chatDialogueViewController";
    static constexpr std::string_view kSentMessageNotification = "ChatSentMessageNotification";
    static constexpr std::string_view kForwardQuestion = "确定转发到当前聊天?";
    static constexpr std::string_view kNameCardQuestion = "确定发送%s的名片到当前聊天";
    static constexpr double kPhotoJpegQuality = 0.2;
    static constexpr int kPhotoMaxLength = 1024;
    static constexpr int kStorePageSize = 15;
    static constexpr int kServerPageSize = 16;

    static void registerClass();
    // A message to forward into the next conversation that opens (messages cannot travel in the route's
    // parameters); the pickers hand it over through their dialogue opener.
    static void setPendingForwardMessage(KSChatMessagePtr message);
    // The group profile of a location group's room: the stored profile at once (or nothing), the fresh one
    // through `completion`, or `failed`. Without a loader the screen decides its tips without a group.
    using GroupProfileLoader = std::function<KSChatDialogueGroupProfilePtr(
        int64_t groupId, std::function<void(KSChatDialogueGroupProfilePtr)> completion, std::function<void()> failed)>;
    static void setGroupProfileLoader(GroupProfileLoader loader);
    static constexpr std::string_view kQuitGroupNotification = "quitGroupNotification";
    static constexpr std::string_view kTransferGroupNotification = "transferGroupNotification";
    static constexpr std::string_view kGroupHeadUpdated = "修改群头像成功";
    static constexpr std::string_view kGroupHeadFailed = "群头像修改失败";
    // Received group messages past which a burst within kBurstSeconds suggests turning push off.
    static constexpr int kBurstMessages = 20;
    static constexpr double kBurstSeconds = 2;

    ~KSChatMucDialogueViewController() override;

    void initWithParams(const base::Value& params) override;
    void initWithDictionary(const base::Value& params);

    // --- View life
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void kelvorViewDidUnload() override;
    void backButtonAction();
    void settingButtonTouchUp();
    void refreshChatRoomInfo();
    void refreshPushStatus();
    void pushStatusChanged(bool pushOn);
    void enableKeyboardObservers(bool enable);
    void setBackgroundImage();
    void changeSkinAction(KCResManager& manager) override;
    // The main view slid away: voices stop and the panels go down.
    void viewDidOutSide() override;

    // --- The list
    using Completion = std::function<void()>;
    void resetDataSource(Completion completion = {});
    bool shouldDisplayMessage(const KSChatMessage& message) const;
    std::vector<KSChatMessagePtr> filterMessage(const KSChatMessagePtr& message, bool rejectDuplicates);
    std::vector<KSChatMessagePtr> filterMessagesForDisplay(const std::vector<KSChatMessagePtr>& messages,
                                                           bool rejectDuplicates);
    void addChatMessage(const KSChatMessagePtr& message, bool isSending, bool animated, bool isNewMessage,
                        const Completion& completion);
    void addChatMessages(const std::vector<KSChatMessagePtr>& messages, bool isSending, bool isNewMessage,
                         const Completion& completion);
    void addChatMessagesWithChatDialogObjects(const std::vector<KSChatMessagePtr>& messages, bool isSending,
                                              bool animated, bool isNewMessage, const Completion& completion);
    bool shouldTableViewScrollToBottomAfterAddingItem();
    void scrollToBottom(bool animated);
    void triggerPullToRefresh();
    void endPullToRefresh(bool animated);
    void receivedHistoryMessages(const std::vector<KSChatMessagePtr>& messages);
    void receivedHistoryTableItems(const std::vector<KSChatMessagePtr>& messages);
    void receivedNewMessages(const std::vector<KSChatMessagePtr>& messages, bool isRequested);
    // The receiver's report on one of the member's private pictures: viewed (2) or captured (3).
    void applyPrivatePhotoReport(const KSChatMessage& report);
    double loadMoreCellHeight() const;
    std::string getHeadUrlForUserId(std::string_view userId) const;
    // What each photo of the message shows: a picture already at hand (file, or the image cache), else the
    // thumbnail downloaded (and the large one on Wi-Fi), the row reloaded when it comes.
    void cacheImagesInMessage(const KSChatMessagePtr& message);
    void updateCellWithMessage(const KSChatMessagePtr& message);
    void reloadCellWithMessage(const KSChatMessagePtr& message);
    // The last listed message with the element's local message id.
    KSChatMessagePtr messageForElement(const KSMessageContentElement& element) const;
    void msgKeyUpdated(const std::string& key, double timeStamp, uint64_t localId);

    // --- Sending (the input bar's delegate)
    void bottomBarWillChangeFrame(KNChatMucBottomToolBar& bar, const gfx::Rect& frame) override;
    std::optional<bool> bottomBarSendTextMessage(KNChatMucBottomToolBar& bar, const std::string& text) override;
    void bottomBarSendGifEmotionMessage(KNChatMucBottomToolBar& bar, const std::string& code) override;
    void bottomBarDidSelectPicture(KNChatMucBottomToolBar& bar, int sourceType) override;
    // A picture for a private picture: checked for size, then into the editor.
    void bottomBarDidSelectPirvatePicture(KNChatMucBottomToolBar& bar, int sourceType) override;
    static constexpr std::string_view kPrivatePictureTooLarge = "图片大小超出限制";
    static constexpr int kPrivatePictureMinSide = 240;
    // The editor's picture, within 1024 pixels, as JPEG of quality 0.2, with its seconds.
    void privatePictureEditViewControllerDidFinished(KSPrivatePictureEditViewController& editor,
                                                     const gfx::ImagePtr& image,
                                                     const std::string& watermarkText) override;
    void bottomBarDidSelectCard() override;
    // The map screen to pick a place to send.
    void bottomBarDidSelectPosition() override;
    void sendPosition(const MapItem& item) override;
    // The wall account's "#activity#" tag at the start of an empty input.
    void checkInputText();
    // The picked picture, upright within 1024 pixels, as JPEG of quality 0.2 for both photo and thumbnail.
    void sendPhoto(const base::Bytes& picked);
    // The name card picker's choice, after the member confirms.
    void selectFriend(const KCFriendItem& item) override;
    const std::optional<KCFriendItem>& curFriendItem() const { return curFriendItem_; }
    void forwardSelectedMessage(const KSChatMessagePtr& message);

    // --- Private pictures: held open in the viewer, counted down, reported to the sender.
    void messageCellRequestToViewPrivatePhoto(KSBaseCell& cell) override;
    void messageCellRequestToHidePrivatePhoto(KSBaseCell& cell) override;
    void privatePictureViewDidStartToShowPicture(KSPrivatePictureView& view, const KSChatMessagePtr& message) override;
    // The picture's server information when missing, else the picture itself.
    void getPrivateMessageFullInfo(const std::shared_ptr<KSPrivatePhotoElement>& element);
    void getPrivateMessageResourceInfo(const std::shared_ptr<KSPrivatePhotoElement>& element);
    void downloadPrivateMessageImage(const std::shared_ptr<KSPrivatePhotoElement>& element);
    void startPrivatePhotoTimerForElement(const std::shared_ptr<KSPrivatePhotoElement>& element);
    void stopPrivatePhotoTimerForElement(const std::shared_ptr<KSPrivatePhotoElement>& element);
    void onPrivatePhotoTimer(const std::shared_ptr<KSPrivatePhotoElement>& element);
    // The list's long press: a row's menu or picture on begin; the picture closes when it ends.
    void longPressAction(ui::GestureRecognizer& recognizer);
    // The member captured the screen while a picture was open.
    void screenCaptured();
    const std::shared_ptr<KSPrivatePictureView>& privatePictureView() const { return privatePictureView_; }
    bool shouldForbidShowUserHome() const { return shouldForbidShowUserHome_; }

    // --- The top hint bar
    int messageTipType();
    bool isDefaultGroupHeadImage() const;
    bool isGroupAdministrator() const;
    // The tip of messageTipType, on the next main-queue turn.
    void showTopHintView();
    void topHintViewCloseButtonTouchUp(KSChatMucDialogueTopHintView& view) override;
    void topHintViewTapped(KSChatMucDialogueTopHintView& view) override;
    // The picked picture as the group's new head.
    void uploadGroupHead(const base::Bytes& picked);
    void showHudMessage(const std::string& text);
    const std::shared_ptr<KSChatMucDialogueTopHintView>& topHintView() const { return topHintView_; }
    const KSChatDialogueGroupProfilePtr& aGroupItem() const { return aGroupItem_; }

    // --- The voice recorder
    std::optional<gfx::Rect> recordManagerGetViewBounds(KSChatRecordManager& manager) override;
    void recordManagerCompleteRecord(KSChatRecordManager& manager, bool success) override;
    void recordManagerShowViewOnParentView(KSChatRecordManager& manager,
                                           const std::vector<ui::ViewPtr>& views) override;
    void recordVoiceAlarmViewShow() override;
    void recordVoiceViewWillShow() override;
    void recordVoiceViewDidDismiss() override;

    // --- The chat controller
    void chatControllerDidReceiveNewMessage(const KSChatMessagePtr& message) override;
    void chatControllerDidReceiveLatestMessages(const std::optional<std::vector<KSChatMessagePtr>>& messages,
                                                const KSChatSessionPtr& session) override;
    void chatControllerDidReceiveHistoryMessages(const std::optional<std::vector<KSChatMessagePtr>>& messages,
                                                 const KSChatSessionPtr& session) override;
    void chatControllerDidStartToSendMessage(const KSChatMessagePtr& message) override;
    void chatControllerSuccessfullySentMessage(uint64_t localId) override;
    void chatControllerFailedToSendMessage(uint64_t localId) override;
    void chatControllerDidUpdateMessage(const KSChatMessagePtr& message) override;
    void chatControllerDidGetPushStatus(bool pushOn, const KSChatSessionPtr& session) override;

    // --- Cells
    void messageCellRequestToResendMessage(KSBaseCell& cell) override;
    void messageCellRequestToForwardMessage(KSBaseCell& cell) override;
    void messageCellRequestToCopyMessage(KSBaseCell& cell) override;
    void messageCellRequestToShowUserProfile(KSBaseCell& cell) override;
    void messageCellRequestToHeadViewLongPress(KSBaseCell& cell) override;
    void messageCellDidTriggerMenuController(KSBaseCell& cell, ui::MenuController& menu) override;
    void messageCellRequestToToggleAudioPlaying(KSBaseCell& cell,
                                                const std::shared_ptr<KSAudioElement>& element) override;
    void messageCellLinkClicked(KSBaseCell& cell, const std::string& link) override;
    void messageCellRequestToShowFullGifEmotion(KSBaseCell& cell) override;
    // The list's photos full screen, opened at the tapped one; other elements are ignored.
    void messageCellRequestToShowLargePhoto(KSBaseCell& cell, const std::shared_ptr<KSPhotoElement>& element) override;
    // The shown photo, as a new message of the member's, to the forward picker.
    void photoViewControllerForwardItem(KSChatMucPhotoViewController& viewer,
                                        const std::shared_ptr<KSPhotoElement>& element) override;
    bool messageCellShouldShowGroupAdministratorHat(KSBaseCell& cell) override;
    // The map screen on the message's place.
    void messageCellRequestToShowMap(KSBaseCell& cell) override;
    void messageCellRequestToShowGroupInfo(KSBaseCell& cell) override;
    void messageCellRequestToNameCardClick(KSBaseCell& cell) override;
    void messageCellRequestToBlogController(int64_t uid, int64_t blogId, const std::string& userName,
                                            int feedType) override;
    void messageCellRequestToCommentListController(const base::Value& dictionary) override;
    // The decoded animation of a file from the cache; else nothing now, and the cell hears of it by its
    // element's update notification once decoded (or fetched, for an emoticon without a file).
    std::shared_ptr<KNGifImage> messageCellGetGifImageView(KSBaseCell& cell, const std::string& file,
                                                           const std::string& elementId) override;

    // --- Voices: the tapped one and the unheard ones after it play in turn.
    void toggleAudioPlaying(const KSChatMessagePtr& message);
    void stopPlayingAudio();
    void audioStartPlayNotification(const std::string& elementId);
    void audioEndPlayNotification(const std::string& elementId);
    void onAudioPlayTimer();
    const std::shared_ptr<KSAudioElement>& playingAudioElement() const { return playingAudioElement_; }
    bool messageCellShouldShowNameLabel(KSBaseCell& cell) override;

    // --- Table and scrolling
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void didSelectObject(const KSObjectPtr& object, const ui::IndexPath& indexPath);

    // --- What the screen shows
    const std::string& targetUserID() const { return targetUserID_; }
    const std::string& targetUserName() const { return targetUserName_; }
    const std::string& targetDomain() const { return targetDomain_; }
    bool isGroupChat() const { return isGroupChat_; }
    bool isKelvorWall() const { return isKelvorWall_; }
    const std::optional<KSChatPublicAccount>& publicAccount() const { return publicAccount_; }
    const std::string& activityID() const { return activityID_; }
    const KSChatMessagePtr& forwardedMessage() const { return forwardedMessage_; }
    const KSChatSessionPtr& currentSession() const { return currentSession_; }
    const std::shared_ptr<KSChatDialogueDataSource>& dataSource() const { return dataSource_; }
    const std::shared_ptr<KSBaseTableView>& tableView() const { return tableView_; }
    const std::shared_ptr<KNChatMucBottomToolBar>& bottomToolBar() const { return bottomToolBar_; }
    const ui::ButtonPtr& settingButton() const { return settingButton_; }
    const ui::ButtonPtr& bellButton() const { return bellButton_; }
    const ui::ImageViewPtr& chosenBackground() const { return chosenBackground_; }
    bool isPushOn() const { return isPushOn_; }
    bool hasSentMessages() const { return hasSentMessages_; }
    bool shouldShowNameLabel() const { return shouldShowNameLabel_; }
    // How many times the member's sounds were asked for (the voice sound, the receive sound).
    int receiveSoundsPlayed() const { return receiveSoundsPlayed_; }

private:
    std::shared_ptr<KSChatMucDialogueViewController> self();
    std::shared_ptr<ui::ViewController> modalPresenter() const;
    // Work for the list, moved to the main queue; nothing once the screen is gone.
    void onMain(std::function<void(KSChatMucDialogueViewController&)> work);
    void playReceivingSound(bool voice);
    void observe(std::string_view name, std::function<void(const base::Notification&)> handler);
    void writeSessionSummary();
    void markStaleSendsFailed(std::vector<KSChatMessagePtr>& messages) const;
    std::shared_ptr<KNChatMucRoom> loadRoom() const;
    // The location group's profile, again; the tip is decided when it answers.
    void requestGroupProfile();
    void countReceivedForHint();
    void groupLeft(const base::Notification& notification, bool handedOver);
    ui::ViewPtr backgroundView_;
    ui::ImageViewPtr chosenBackground_;

    std::string targetUserID_, targetUserName_, targetDomain_, activityID_;
    bool isGroupChat_ = false;
    bool isKelvorWall_ = false;
    std::optional<KSChatPublicAccount> publicAccount_;
    KSChatMessagePtr forwardedMessage_;
    KSChatSessionPtr currentSession_;
    std::shared_ptr<KNChatMucRoom> chatRoom_;
    std::vector<std::shared_ptr<KNChatMucMember>> chatRoomMembers_;
    std::shared_ptr<KSChatDialogueDataSource> dataSource_;
    std::shared_ptr<KSBaseTableView> tableView_;
    std::shared_ptr<KNChatMucBottomToolBar> bottomToolBar_;
    std::shared_ptr<ui::GestureRecognizerDelegate> tapListener_;
    std::shared_ptr<ui::AlertViewDelegate> forwardListener_;
    std::shared_ptr<ui::AlertViewDelegate> cardListener_;
    std::shared_ptr<PicwellManagerDelegate> pictureAsker_;
    std::map<std::string, std::shared_ptr<KNGifImage>> gifImageViewCache_;
    std::shared_ptr<KSAudioElement> playingAudioElement_;
    base::Timer audioPlayTimer_;
    std::shared_ptr<ui::ActionSheetDelegate> phoneListener_;
    std::optional<KCFriendItem> curFriendItem_;
    ui::ButtonPtr settingButton_;
    ui::ButtonPtr bellButton_;
    std::vector<base::ObserverToken> tokens_;
    gfx::Point tableViewContentOffset_;
    double tableviewOffsetY_ = 0;
    bool isFirstShow_ = true;
    bool isPushOn_ = true;
    bool isTopmost_ = false;
    bool hasSentMessages_ = false;
    bool shouldShowNameLabel_ = false;
    bool registeredWithController_ = false;
    std::shared_ptr<KSChatDialogueStrangerNotice> strangerNotice_;
    void updatePrivatePictureLocks();
    void sendPrivatePhotoReport(uint32_t state, const KSChatMessage& message, const KSPrivatePhotoElement& element);
    std::shared_ptr<KSPrivatePictureView> privatePictureView_;
    std::vector<std::shared_ptr<KCPrivateMsgRequest>> privateRequests_;
    std::shared_ptr<ui::GestureRecognizer> longPress_;
    bool shouldForbidShowUserHome_ = false;
    std::shared_ptr<KSChatMucDialogueTopHintView> topHintView_;
    KSChatDialogueGroupProfilePtr aGroupItem_;
    bool hasShowImageHeadTip_ = false;
    int messageCounter_ = 0;
    int64_t unreadAtAppearance_ = 0;
    std::optional<double> lastCheckpointTime_;
    int receiveSoundsPlayed_ = 0;
};
