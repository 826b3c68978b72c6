#pragma once
// "通讯录找好友" for the contacts who have no account yet: after an address-book match, the contacts of the
// upload that belong to no member, 20 a page from "contact/getFriends", each row with "邀请", which asks the
// server to invite the number through the send queue (the row sends it; every tap is one request). A count line
// heads the list; with nobody left to invite the list says so. "确定" goes back to where the finders started.
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Floors/FriendsShared/KNFriendForFindCell.h"
#include "KNClasses/Floors/FriendsShared/KNRecommendFriendsItem.h"
#include "KNClasses/Floors/Lists/KNModel.h"
#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Friends/KNFriendsForFindModel.h"
#include "KNClasses/Friends/KNRmdFriendsHeaderView.h"

#include "platform/ui/Label.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The contacts of the last upload that belong to no member ("friend_type_switch" 2); a first page starts the list
// again.
class KNFindPeopleForInviteModel final : public KNFriendsForFindModel {
public:
    KNFindPeopleForInviteModel();
    void didFinishLoad(const base::Value& reply) override;
    const std::vector<std::shared_ptr<KNRecommendFriendsItem>>& contacts() const { return people(); }
};

// A contact's row: "邀请" queues the invitation in the background send queue, titled with the contact's name, and
// stays as it is for another tap.
class KNRmdFriendsForInviteCell final : public KNFriendForFindCell {
public:
    static std::shared_ptr<KNRmdFriendsForInviteCell> create(const std::string& reuseIdentifier);
    using KNFriendForFindCell::KNFriendForFindCell;
    void setInviteDelegate(std::weak_ptr<KNFriendForFindCellDelegate> delegate) {
        inviteDelegate_ = std::move(delegate);
    }
    void addFriendAction() override;

private:
    std::weak_ptr<KNFriendForFindCellDelegate> inviteDelegate_;
};

class KNRmdFriendsForInviteController final : public KNNavigationTableViewController,
                                              public KNFriendForFindCellDelegate {
public:
    static constexpr std::string_view kTitle = "通讯录找好友";
    static constexpr std::string_view kCountFormat = "%d个通讯录好友还没加入凯沃网，赶快邀请他们吧！";
    static constexpr std::string_view kEveryoneJoined = "您的通讯录好友都已加入凯沃网！";
    static constexpr double kRowHeight = 55;
    static constexpr double kHeaderHeight = 56;

    void createModel() override;
    void loadView() override;
    void viewDidLoad() override;
    void modelDidFinishLoad(KNModel& model) override;
    // A failed page: the error state with nothing listed, else a heads-up over the list.
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    // A row's invitation was queued.
    void showSMSPicker(const std::shared_ptr<KNRecommendFriendsItem>& item) override;
    // A personal invitation by text message (no button of the list opens it; the row's invitation goes through
    // the server).
    void displaySMSComposerSheet(const std::shared_ptr<KNRecommendFriendsItem>& item);
    static std::string invitationBody(const std::string& memberName);

    // The list and its text composer stay upright whatever the navigation below allows.
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return orientation == ui::InterfaceOrientation::Portrait;
    }
    unsigned supportedInterfaceOrientations() const override { return ui::InterfaceOrientationMaskPortrait; }
    ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
        return ui::InterfaceOrientation::Portrait;
    }
    bool shouldAutorotate() const override { return false; }

    KNFindPeopleForInviteModel& inviteModel() const { return static_cast<KNFindPeopleForInviteModel&>(*model()); }
    const std::shared_ptr<KNRmdFriendsHeaderView>& headerView() const { return headerView_; }
    void navBarRightBtnAction();

private:
    std::shared_ptr<KNRmdFriendsHeaderView> headerView_;
};
