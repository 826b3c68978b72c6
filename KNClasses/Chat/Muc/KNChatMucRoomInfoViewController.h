#pragma once
// The read-only page of one discussion group ("KNChatMucRoomInfoViewController" with "roomId" and "roomName"):
// a grid of the members still in it, the signed-in member first, each with head and name (a tap opens that
// member's home), and "进入聊天", which opens the group's conversation under the name passed in. It shows what
// the store holds at once and asks the chat server for the member list each time it is shown.
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucNotification.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucRoom.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KNChatMucRoomInfoViewController : public KNNavigationViewController,
                                        public KNNavigationViewControllerDelegate,
                                        public ui::TableViewDataSource {
public:
    static constexpr std::string_view kClassName = "KNChatMucRoomInfoViewController";
    static constexpr std::string_view kTitle = "详细资料";
    static constexpr std::string_view kChatTitle = "进入聊天";
    static constexpr int kCardsPerRow = 4;
    static constexpr double kCardRowHeight = 96;
    static constexpr double kButtonRowHeight = 43;

    static void registerClass();

    void initWithParams(const base::Value& params) override;
    void initWithRoomId(std::string roomId, std::string roomName);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void kelvorViewDidUnload() override;

    void goChat();
    void onQueryMemberFinish(const KNChatMucNotification& result);

    const std::string& roomId() const { return roomId_; }
    // The members shown, in the grid's order.
    const std::vector<KNChatMucMemberPtr>& shownMembers() const { return shownMembers_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::Button>& goChatButton() const { return goChatButton_; }
    const std::shared_ptr<ui::View>& membersView() const { return membersView_; }

    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForFooterInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;

private:
    // The member cards and their grid again from the store.
    void addItem();
    ui::ViewPtr memberCard(const KNChatMucMemberPtr& member) const;

    std::string roomId_;
    std::string roomName_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::Button> goChatButton_;
    std::shared_ptr<ui::View> membersView_;
    std::vector<KNChatMucMemberPtr> shownMembers_;
    KNChatMucRoomPtr currentRoom_;
    base::ObserverToken memberObservation_;
};
