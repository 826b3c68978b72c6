#pragma once
// What the lists of people an address book found have in common (the recommendations after a sync, the match
// results from find-people): a KNFriendsForFindModel shown one person a row with the add or invite button, a
// load-more row while more are reported, a count header made once the count is known, the empty text when
// nobody was found, and failures shown as the error state with nothing listed or as a heads-up over the list.
//
// Main thread only.

#include "KNClasses/Friends/KNFriendsForFindModel.h"
#include "KNClasses/Friends/KNRmdFriendsHeaderView.h"
#include "KNClasses/Floors/FriendsShared/KNFriendForFindCell.h"
#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"

#include <memory>
#include <string_view>

class KNFoundPeopleListController : public KNNavigationTableViewController {
public:
    static constexpr std::string_view kEmptyText = "很遗憾，暂时没有好友为您推荐";
    static constexpr std::string_view kHeaderText = "找到了%d个还未在凯沃网中结识的朋友，赶快加为好友，让你们更加熟悉吧！";

    std::shared_ptr<KNFriendsForFindModel> findModel() const;
    const std::shared_ptr<KNRmdFriendsHeaderView>& headerView() const { return headerView_; }

    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;

    int numberOfSectionsInTableView(ui::TableView&) override { return 1; }
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    // The header of this list, made the first time a count above 0 arrives.
    virtual std::shared_ptr<KNRmdFriendsHeaderView> makeHeaderView() = 0;
    virtual double rowHeight() const = 0;
    // Each row's cell, before it shows its person (a delegate, say).
    virtual void prepareCell(KNFriendForFindCell& cell) { (void)cell; }
    // Shows what the model holds: the header with its count, or the empty state.
    void showPeople();

private:
    std::shared_ptr<KNRmdFriendsHeaderView> headerView_;
};
