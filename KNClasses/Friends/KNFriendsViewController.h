#pragma once
// The friends lists. The signed-in member's own list (kind 0, the screen "friends" of the menu's "好友"): the
// stored friends in pinyin letter sections with their surname bars and index, reloaded from the server on a
// pull; the title menu switches between all friends, those on line and the special focus, and the title
// counts them. A row's head opens the friend's home, its chat button a conversation. Another member's friends
// (kind 1, "friends/getFriends") or the friends the signed-in member shares with them (kind 2,
// "friends/getSharedFriends") show as a plain list of heads, names and networks, titled "<name>的好友" or
// "共同好友"; a tapped row opens that friend's home.
//
// Main thread only.

#include "KNClasses/Friends/KNFriendsTableItemCell.h"
#include "KNClasses/Friends/Shared/KNFriendsModel.h"
#include "KNClasses/Friends/Shared/KNFriendsSectionView.h"

#include "KNClasses/Shell/Lists/KNModelDelegate.h"
#include "KNClasses/Shell/Screens/KNNavigationViewController.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Value.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNFriendsViewController : public KNNavigationViewController,
                                public ui::TableViewDataSource,
                                public KNModelDelegate,
                                public KNFriendsSectionDelegate,
                                public FriendsTableItemCellDelegate {
public:
    static constexpr std::string_view kClassName = "KNFriendsViewController";
    static constexpr std::string_view kEmptyText = "当前无任何好友，快去加好友吧";
    static constexpr int32_t kOwnFriends = 0;
    static constexpr int32_t kFriends = 1;
    static constexpr int32_t kSharedFriends = 2;
    static constexpr double kRowHeight = 61;

    KNFriendsViewController();
    ~KNFriendsViewController() override;

    // The screen class behind the name "friends" (the own list).
    static void registerClass();

    void initWithUid(int64_t uid, int32_t friendsType);
    // The listed member's name, for the title of a friends list.
    void setUserNameForFriend(std::string name);
    int64_t userIdForFriend() const { return uid_; }
    int32_t friendsType() const { return friendsType_; }
    const std::string& userNameForFriend() const { return userName_; }

    void loadView() override;
    void viewDidLoad() override;

    const base::Array& friends() const { return friends_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

    // The own list's model; nothing for the other kinds.
    const std::shared_ptr<KNFriendsModel>& friendsModel() const { return model_; }
    // The menu's choice: all, on line or special focus (item ids 600, 601, 602).
    void chooseFriendsType(int32_t type);
    // The bar's "同步通讯录": closes an open menu, else opens the sync's intro when the book may be read.
    void syncContactsAction();
    // "全部好友(12)": the chosen item's title and the count, at most 9999.
    void refreshTitle();
    void navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu, uint32_t index) override;

    // --- The own list's model and rows
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void chatButtonAction(const KCFriendItem& item) override;
    void profileButtonAction(const KCFriendItem& item) override;
    void sectionHeaderViewWithActionByExtendButton(KNFriendsSectionView& view, KNFriendsSectionButton& button) override;
    void sectionHeaderViewWithActionByTitleButton(KNFriendsSectionView& view, KNFriendsSectionButton& button) override;

    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView& tableView) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void load();
    bool isOwnList() const { return friendsType_ == kOwnFriends; }
    ui::TableViewCellPtr friendCell(ui::TableView& tableView, const base::Value& person);
    // The person of a row of the own list; nothing for a head row or past the end.
    const base::Value* personAt(const ui::IndexPath& indexPath) const;
    void openHome(int64_t uid, const std::string& name, const std::string& headURL);
    void changeEmptyShow();

    std::shared_ptr<KNFriendsModel> model_;
    // The menu's type last chosen.
    int32_t fType_ = KNFriendsModel::kAllFriends;

    int64_t uid_ = 0;
    int32_t friendsType_ = kOwnFriends;
    std::string userName_;
    std::shared_ptr<KCBaseRequest> request_;
    std::shared_ptr<ui::TableView> tableView_;
    base::Array friends_;
};
