#pragma once
// What the search bar of a member's friends list finds among the people the list has loaded: the friends
// search's results with the home list's rows, which offer "加为好友" (a friend-request note) to whoever is not
// the member's friend; listing the friends the member shares with somebody, every row is a friend. The last row
// hands the typed text to the online people search. It never asks the server to search.
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Friends/KNFriendsSearchViewController.h"

class KNHomePageFriendsSearchController : public KNFriendsSearchViewController {
public:
    static constexpr double kResultsHeaderHeight = 32;

    bool isMutualFriend() const { return isMutualFriend_; }
    void setIsMutualFriend(bool mutual);

    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void addFriendButtonAction(const KCFriendItem& item) override;

private:
    bool isMutualFriend_ = false;
};
