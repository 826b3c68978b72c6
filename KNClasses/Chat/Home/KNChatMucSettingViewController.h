#pragma once
// The chat information of a conversation ("聊天信息"), opened by name from the conversation's settings
// button. A discussion group shows its member tiles (with the add tile, and for its creator the delete tile
// that switches to kick mode), its name (opening the name editor), saving to the contact list, the push and
// name-display switches and delete-and-quit; a one-to-one chat shows the partner's tile with the add tile,
// which turns the chat into a group, and the push switch. Every group change goes through the room service,
// whose replies arrive as notifications; a handler acts for this room only, unless it says otherwise.
//
// Main thread only.

#include "KCCommon/SocketCenter/KCMessagePushRequests.h"
#include "KNClasses/Chat/Home/KNChatMemberInfoView.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <memory>
#include <string>
#include <vector>

class KNChatMucSettingViewController : public KNNavigationViewController,
                                       public KNNavigationViewControllerDelegate,
                                       public KNMemberInfoViewDelegate,
                                       public ui::TableViewDataSource {
public:
    static constexpr std::string_view kClassName = "KNChatMucSettingViewController";
    static constexpr std::string_view kTitle = "聊天信息";
    static constexpr std::string_view kWaitText = "请求发送中，请稍候...";
    static constexpr std::string_view kSaveText = "保存到好友";
    static constexpr std::string_view kSavedText = "已保存到好友";
    static constexpr std::string_view kQuitTitle = "删除并退出讨论组";
    static constexpr std::string_view kQuitQuestion = "删除并退出后，将不再收到此讨论组消息";
    static constexpr std::string_view kPushFailedText = "网络不给力，请稍后再试";
    static constexpr std::string_view kDeleteRoomNotification = "chatSettingDeleteRoomFromFriendsNotification";
    static constexpr std::string_view kNewMemberNotification = "kChatSettingNewNumberJoinNotification";
    static constexpr size_t kFullCount = 100;
    static constexpr double kNameLabelMaxWidth = 90;

    static void registerClass();
    void initWithParams(const base::Value& params) override;

    // --- Tiles and kick mode
    void addItem();
    void hideItems(bool hidden);
    void pressAction(const gfx::Point& pointInView);
    void updateMembersView();
    void selectGroupChatContact() override;
    void hideImageCloseBt(const KNChatMucMemberPtr& member) override;
    void deleteBtnClickAction() override;

    // --- Actions
    void switchAction(ui::Switch& sender);
    void quitGroup();

    // --- Screen
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void kelvorViewDidUnload() override;

    // --- Table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForFooterInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForFooterInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    const std::string& currentUserId() const { return currentUserId_; }
    const std::string& currentUserName() const { return currentUserName_; }
    bool fromGroupChat() const { return fromGroupChat_; }
    bool itemsHidden() const { return itemsHidden_; }
    bool isFull() const { return isFull_; }
    bool isPushOn() const { return isPushOn_; }
    const std::vector<std::shared_ptr<KNChatMemberInfoView>>& cellItemArray() const { return cellItemArray_; }
    const std::shared_ptr<KNChatMembersView>& mbView() const { return mbView_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return mytableView_; }
    const std::shared_ptr<ui::Switch>& msgNotifySwitch();
    const std::shared_ptr<ui::Switch>& nameDisplaySwitch();
    const std::shared_ptr<ui::Button>& deleteGroupButton();
    const std::shared_ptr<ui::Label>& groupNameLabel();
    const std::shared_ptr<ui::HUD>& progressHD() const { return progressHD_; }

private:
    using Handler = void (KNChatMucSettingViewController::*)(const base::Value& result, const base::Notification&);
    void observe(std::string_view name, Handler handler);
    void onQueryMemberFinish(const base::Value& result, const base::Notification&);
    void onQueryNameFinish(const base::Value& result, const base::Notification&);
    void chatMucDidQuit(const base::Value& result, const base::Notification&);
    void updateView(const base::Value& result, const base::Notification& notification);
    void onSetRoomConfig(const base::Value& result, const base::Notification&);
    void onGetRoomConfig(const base::Value& result, const base::Notification&);
    void onKickMemberFinish(const base::Value& result, const base::Notification&);
    void onMemberQuit(const base::Value& result, const base::Notification&);
    bool isThisRoom(const base::Value& result) const;
    void reloadRoom();
    void rebuildGrid();
    void titleWithCount();
    void readStoredPush();
    void showWaitView();
    void cancelWaitView();
    void showAlertView(const std::string& text);
    void reloadRows(std::vector<ui::IndexPath> rows);
    ui::TableViewCellPtr settingCell(int position) const;

    std::string currentUserId_;
    std::string currentUserName_;
    bool fromGroupChat_ = false;
    std::shared_ptr<KNChatMembersView> mbView_;
    std::vector<std::shared_ptr<KNChatMemberInfoView>> cellItemArray_;
    std::shared_ptr<ui::TableView> mytableView_;
    std::shared_ptr<ui::Switch> msgNotifySwitch_;
    std::shared_ptr<ui::Switch> nameDisplaySwitch_;
    std::shared_ptr<ui::Button> deleteGroupButton_;
    std::shared_ptr<ui::Label> groupNameLabel_;
    KNChatMucRoomPtr currentRoom_;
    std::vector<KNChatMucMemberPtr> roomMembers_;
    bool isPushOn_ = true;
    bool isDisplayName_ = false;
    std::shared_ptr<ui::HUD> progressHD_;
    std::shared_ptr<KCMessagePushGetRequest> pushGetRequest_ = std::make_shared<KCMessagePushGetRequest>();
    std::shared_ptr<KCMessagePushSetRequest> pushSetRequest_ = std::make_shared<KCMessagePushSetRequest>();
    std::shared_ptr<ui::TapGestureRecognizer> pressRecognizer_;
    bool itemsHidden_ = false;
    bool hudQuery_ = false;
    bool hudQuit_ = false;
    bool isFull_ = false;
    bool hasSetted_ = false;
    // A change is on its way: the push query's answer must not flip the switch back under the member's finger.
    bool pushSetPending_ = false;
    std::vector<base::ObserverToken> observers_;
};
