#pragma once
// The one conversation screen: a one-to-one chat, a discussion group, a location-based group's room or a
// public account (the wall account too), opened by name as "chatDialogueViewController" with {"uid", "name",
// "domain", "group", "forwardMsg", "kelvorwallActivityID"}. It shows the stored messages in dated groups,
// pages older ones from the store and then the server, follows the chat controller's news while it lives,
// sends what the input bar gives it, and leaves the session's summary and unsent input behind when it goes.
//
// The screen coordinates parts: the conversation's kind, the input bar, emoticons, pictures (private ones
// too), the map, voices, the tip bar and what tapped rows open. Other objects reach it through listeners,
// one per delegate interface, each handing the call on to the screen or to a part.
//
// Main thread; the chat controller's callbacks move here themselves.

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueDataSource.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueEmoticons.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueHints.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueHost.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueInputBar.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueKinds.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueListeners.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueMap.h"
#include "KNClasses/Chat/Dialogue/KSChatDialoguePaging.h"
#include "KNClasses/Chat/Dialogue/KSChatDialoguePictures.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueRowActions.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueVoice.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "KCCommon/SocketCenter/KSChatSession.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KSChatDialogueStrangerNotice;
class KSBaseTableView;

class KSChatMucDialogueViewController : public KNNavigationViewController,
                                        public KNNavigationViewControllerDelegate,
                                        public KSChatDialogueHost {
public:
    static constexpr std::string_view kClassName = "KSChatMucDialogueViewController";
    static constexpr std::string_view kRoute = ChatRoutes::kDialogue.name;
    static constexpr std::string_view kSentMessageNotification = "ChatSentMessageNotification";
    static constexpr std::string_view kForwardQuestion = "确定转发到当前聊天?";
    static constexpr std::string_view kNameCardQuestion = KSChatDialogueInputBar::kNameCardQuestion;
    static constexpr double kPhotoJpegQuality = KSChatDialoguePictures::kPhotoJpegQuality;
    static constexpr int kPhotoMaxLength = KSChatDialoguePictures::kPhotoMaxLength;
    static constexpr std::string_view kPrivatePictureTooLarge = KSChatDialoguePictures::kPrivatePictureTooLarge;
    static constexpr int kPrivatePictureMinSide = KSChatDialoguePictures::kPrivatePictureMinSide;
    static constexpr int kStorePageSize = KSChatDialoguePaging::kStorePageSize;
    static constexpr int kServerPageSize = KSChatDialoguePaging::kServerPageSize;
    static constexpr std::string_view kQuitGroupNotification = "quitGroupNotification";
    static constexpr std::string_view kTransferGroupNotification = "transferGroupNotification";
    static constexpr std::string_view kGroupHeadUpdated = KSChatDialogueHints::kGroupHeadUpdated;
    static constexpr std::string_view kGroupHeadFailed = KSChatDialogueHints::kGroupHeadFailed;
    static constexpr int kBurstMessages = KSChatDialogueHints::kBurstMessages;
    static constexpr double kBurstSeconds = KSChatDialogueHints::kBurstSeconds;

    static void registerClass();
    // A message to forward into the next conversation that opens (messages cannot travel in the route's
    // parameters); the pickers hand it over through their dialogue opener.
    static void setPendingForwardMessage(KSChatMessagePtr message);
    using GroupProfileLoader = KSChatDialogueHints::GroupProfileLoader;
    static void setGroupProfileLoader(GroupProfileLoader loader);

    KSChatMucDialogueViewController();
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
    void resetDataSource(Completion completion);
    bool shouldDisplayMessage(const KSChatMessage& message) const;
    std::vector<KSChatMessagePtr> filterMessage(const KSChatMessagePtr& message, bool rejectDuplicates);
    std::vector<KSChatMessagePtr> filterMessagesForDisplay(const std::vector<KSChatMessagePtr>& messages,
                                                           bool rejectDuplicates);
    void addChatMessage(const KSChatMessagePtr& message, bool isSending, bool animated, bool isNewMessage,
                        const Completion& completion);
    void addChatMessages(const std::vector<KSChatMessagePtr>& messages, const Completion& completion);
    void addChatMessagesWithChatDialogObjects(const std::vector<KSChatMessagePtr>& messages, bool isSending,
                                              bool animated, bool isNewMessage, const Completion& completion);
    bool shouldTableViewScrollToBottomAfterAddingItem();
    void receivedNewMessages(const std::vector<KSChatMessagePtr>& messages, bool isRequested);
    std::string getHeadUrlForUserId(std::string_view userId) const;
    void msgKeyUpdated(const std::string& key, double timeStamp, uint64_t localId);

    // --- The chat controller's news of this conversation, on the main queue
    void newMessageArrived(const KSChatMessagePtr& message);
    void sendStarted(const KSChatMessagePtr& message);
    void sendSucceeded(uint64_t localId);
    void sendFailed(uint64_t localId);
    void playReceivingSound(bool voice);

    // --- Table and scrolling
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void didSelectObject(const KSObjectPtr& object, const ui::IndexPath& indexPath);

    // --- What the parts ask of the screen
    const std::string& targetUserID() const override { return targetUserID_; }
    const std::string& targetUserName() const override { return targetUserName_; }
    const KSChatSessionPtr& currentSession() const override { return currentSession_; }
    bool isGroupChat() const override { return isGroupChat_; }
    bool isPushOn() const override { return isPushOn_; }
    const std::shared_ptr<KNChatMucRoom>& chatRoom() const override { return kind_->room(); }
    const std::shared_ptr<KSChatDialogueDataSource>& dataSource() const override { return dataSource_; }
    const std::shared_ptr<KSBaseTableView>& tableView() const override { return tableView_; }
    const std::shared_ptr<KNChatMucBottomToolBar>& bottomToolBar() const override { return bottomToolBar_; }
    // The last listed message with the element's local message id.
    KSChatMessagePtr messageForElement(const KSMessageContentElement& element) const override;
    void updateCellWithMessage(const KSChatMessagePtr& message) override;
    void reloadCellWithMessage(const KSChatMessagePtr& message) override;
    void resetDataSource() override { resetDataSource({}); }
    void scrollToBottom(bool animated) override;
    ui::ViewPtr hostView() override { return view(); }
    std::shared_ptr<ui::NavigationController> navigation() const override { return navigationController(); }
    std::shared_ptr<ui::ViewController> modalPresenter() const override;
    void openSettings() override { settingButtonTouchUp(); }
    void forwardSelectedMessage(const KSChatMessagePtr& message) override;

    // --- The parts
    const KSChatDialogueKind& kind() const { return *kind_; }
    KSChatDialogueInputBar& inputBar() { return *inputBar_; }
    KSChatDialogueEmoticons& emoticons() { return *emoticons_; }
    KSChatDialoguePictures& pictures() { return *pictures_; }
    KSChatDialogueMap& map() { return *map_; }
    KSChatDialogueVoice& voice() { return *voice_; }
    KSChatDialogueHints& hints() { return *hints_; }
    KSChatDialogueRowActions& rowActions() { return rowActions_; }
    KSChatDialoguePaging& paging() { return paging_; }

    // --- The listeners others call
    KSChatDialogueChatNews& chatNews() { return *chatNews_; }
    KSChatDialogueCells& cells() { return *cells_; }
    KSChatDialogueBarListener& barListener() { return *barListener_; }
    KSChatDialogueCardListener& cardListener() { return *cardListener_; }
    std::weak_ptr<KSChatDialogueCardListener> cardListenerRef() const { return cardListener_; }
    KSChatDialogueHintListener& hintListener() { return *hintListener_; }

    // --- What the screen shows
    const std::string& targetDomain() const { return targetDomain_; }
    const KSChatMessagePtr& forwardedMessage() const { return forwardedMessage_; }
    const ui::ButtonPtr& settingButton() const { return settingButton_; }
    const ui::ButtonPtr& bellButton() const { return bellButton_; }
    const ui::ImageViewPtr& chosenBackground() const { return chosenBackground_; }
    bool hasSentMessages() const { return hasSentMessages_; }
    bool shouldShowNameLabel() const { return shouldShowNameLabel_; }
    // How many times the member's sounds were asked for (the voice sound, the receive sound).
    int receiveSoundsPlayed() const { return receiveSoundsPlayed_; }

private:
    std::shared_ptr<KSChatMucDialogueViewController> self();
    // Takes the conversation off its navigation stack.
    void leaveNavigation();
    // The listeners, made once the screen is shared.
    void makeListeners();
    // Work for the list, moved to the main queue; nothing once the screen is gone.
    void onMain(std::function<void(KSChatMucDialogueViewController&)> work);
    void observe(std::string_view name, std::function<void(const base::Notification&)> handler);
    void writeSessionSummary();
    void askToForward();

    // The parts.
    std::unique_ptr<KSChatDialogueKind> kind_;
    std::shared_ptr<KSChatDialogueInputBar> inputBar_;
    std::shared_ptr<KSChatDialogueEmoticons> emoticons_;
    std::shared_ptr<KSChatDialoguePictures> pictures_;
    std::unique_ptr<KSChatDialogueMap> map_;
    std::shared_ptr<KSChatDialogueVoice> voice_;
    std::shared_ptr<KSChatDialogueHints> hints_;
    KSChatDialogueRowActions rowActions_{*this};
    KSChatDialoguePaging paging_{
        *this, [this](const KSChatDialoguePaging::Messages& page) { return filterMessagesForDisplay(page, true); },
        [this](const KSChatDialoguePaging::Messages& page, Completion done) { addChatMessages(page, done); }};

    // The listeners.
    std::shared_ptr<KSChatDialogueChatNews> chatNews_;
    std::shared_ptr<KSChatDialogueCells> cells_;
    std::shared_ptr<KSChatDialogueBarListener> barListener_;
    std::shared_ptr<KSChatDialogueRecorderListener> recorderListener_;
    std::shared_ptr<KSChatDialogueCardListener> cardListener_;
    std::shared_ptr<KSChatDialogueHintListener> hintListener_;
    std::shared_ptr<KSChatDialogueMapListener> mapListener_;
    std::shared_ptr<KSChatDialoguePhotoViewerListener> photoViewerListener_;
    std::shared_ptr<KSChatDialoguePrivateViewerListener> privateViewerListener_;
    std::shared_ptr<KSChatDialoguePrivateEditorListener> privateEditorListener_;
    std::shared_ptr<ui::GestureRecognizerDelegate> tapListener_;
    std::shared_ptr<ui::AlertViewDelegate> forwardListener_;

    ui::ViewPtr backgroundView_;
    ui::ImageViewPtr chosenBackground_;
    std::string targetUserID_, targetUserName_, targetDomain_;
    bool isGroupChat_ = false;
    KSChatMessagePtr forwardedMessage_;
    KSChatSessionPtr currentSession_;
    std::shared_ptr<KSChatDialogueDataSource> dataSource_;
    std::shared_ptr<KSBaseTableView> tableView_;
    std::shared_ptr<KNChatMucBottomToolBar> bottomToolBar_;
    std::shared_ptr<ui::GestureRecognizer> longPress_;
    ui::ButtonPtr settingButton_;
    ui::ButtonPtr bellButton_;
    std::vector<base::ObserverToken> tokens_;
    double tableviewOffsetY_ = 0;
    bool isFirstShow_ = true;
    bool isPushOn_ = true;
    bool isTopmost_ = false;
    bool hasSentMessages_ = false;
    bool shouldShowNameLabel_ = false;
    bool registeredWithController_ = false;
    std::shared_ptr<KSChatDialogueStrangerNotice> strangerNotice_;
    int receiveSoundsPlayed_ = 0;
};
