#pragma once
// Another member's friends (kind 1, "friends/getFriends") or the friends the signed-in member shares with them
// (kind 2, "friends/getSharedFriends"), as a list of heads, names and networks, titled "<name>的好友" or
// "共同好友". A tapped row opens that friend's home.
//
// Not for: the signed-in member's own friends list with its sections, menu and address-book sync.
//
// Main thread only.

#include "KNClasses/Shell/Screens/KNNavigationViewController.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Value.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNFriendsViewController : public KNNavigationViewController, public ui::TableViewDataSource {
public:
    static constexpr std::string_view kClassName = "KNFriendsViewController";
    static constexpr int32_t kFriends = 1;
    static constexpr int32_t kSharedFriends = 2;
    static constexpr double kRowHeight = 61;

    KNFriendsViewController();
    ~KNFriendsViewController() override;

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

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void load();

    int64_t uid_ = 0;
    int32_t friendsType_ = kFriends;
    std::string userName_;
    std::shared_ptr<KCBaseRequest> request_;
    std::shared_ptr<ui::TableView> tableView_;
    base::Array friends_;
};
