#pragma once
// The search results of the chat friend pickers: the friends that match the typed text in one section
// "搜索结果", each with a check box kept in step with the group picker's selection strip, or one row
// "没有你要找的好友:<text>" when nothing matches. Its model never loads: the picker hands it every loaded list.
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Floors/FriendsShared/KNFriendsModel.h"
#include "KNClasses/Floors/Heads/KNChatMucSelectedFriendsView.h"

#include "KNClasses/Floors/Lists/KNSearchResultsViewController.h"

#include "platform/base/NotificationCenter.h"

#include <cstdint>
#include <map>
#include <memory>

class KSChatMessage;
class KNChatMucFriendsTableItemCell;

class KNChatFriendsSearchViewControllerDelegate {
public:
    virtual ~KNChatFriendsSearchViewControllerDelegate() = default;
    // Before every change of a check mark.
    virtual void cellclick() = 0;
};

class KNChatFriendsSearchViewController : public KNSearchResultsViewController, public KNFriendsSearchObserver {
public:
    static constexpr std::string_view kNoResultFormat = "没有你要找的好友:";
    static constexpr double kMatchRowHeight = 59;
    static constexpr double kNoResultRowHeight = 40;

    KNChatFriendsSearchViewController() = default;
    ~KNChatFriendsSearchViewController() override;

    void createModel() override;
    void setTableViewDelegate(bool attached) override { attachResultsTable(attached); }
    void modelDidFinishLoad(KNModel& model) override;

    KNFriendsModel& searchModel() const { return static_cast<KNFriendsModel&>(*model()); }
    // Also follows the strip's tile taps.
    void setSelectedFriendsView(std::shared_ptr<KNChatMucSelectedFriendsView> strip);
    void setDelegate(std::weak_ptr<KNChatFriendsSearchViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    void setForwardMsg(std::shared_ptr<KSChatMessage> message) { forwardMsg_ = std::move(message); }
    const std::map<int64_t, bool>& checkedFriends() const { return checkedFriends_; }

    // --- Results table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    void checkCell(const ui::IndexPath& indexPath);
    // Unticks a ticked row and takes it from the strip, or ticks it when the strip (if any) takes it.
    static void toggleCheck(const std::shared_ptr<KNChatMucFriendsTableItemCell>& cell, std::map<int64_t, bool>& marks,
                            KNChatMucSelectedFriendsView* strip);
    void selectItemChange(const KNChatMucSelectedFriendItemPtr& item);
    // The view of the "nothing found" row.
    ui::ViewPtr createSearchCell();

protected:
    // The matching friends; empty for none.
    const base::Array& matches() const;
    // Whether the picker behind ticks its matches (the group picker does, the name-card picker does not).
    virtual bool ticksMatches() const { return true; }
    virtual void didSelectMatch(const base::Value& person, const ui::IndexPath& indexPath);
    // Points kept free under the results (the group picker's strip).
    virtual double bottomReserve() const { return KNChatMucSelectedFriendsView::kHeight; }
    void resultsTableChanged() override { resetCheckedFromStrip(); }
    void layoutResultsTable(ui::TableView& table) override;

private:
    void resetCheckedFromStrip();

    std::shared_ptr<KNChatMucSelectedFriendsView> strip_;
    std::weak_ptr<KNChatFriendsSearchViewControllerDelegate> delegate_;
    std::map<int64_t, bool> checkedFriends_;
    std::shared_ptr<KSChatMessage> forwardMsg_;
    base::ObserverToken selectItemObservation_;
};
