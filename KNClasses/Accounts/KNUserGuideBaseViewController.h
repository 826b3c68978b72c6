#pragma once
// The base of the new-user guide's grid steps: a grid of marked tiles under the bar, "跳过" on the bar's
// right, and a bottom bar of the step's buttons once there are items. A step acts on the marked tiles, hands
// their positions back (updateWithDealedItems) and, when the grid is empty, goes on to its next step.
//
// Items are the reply entries the step was given (or loaded), read as guide records; each shows as a
// KNUserGuideCell.
//
// Main thread only.

#include "KNClasses/Accounts/KNGuideBottomViews.h"
#include "KNClasses/Accounts/KNUserGuideItem.h"
#include "KNClasses/Floors/Heads/KNMultiSecletViewMarkDelegate.h"
#include "KNClasses/Floors/Heads/KNMultiSelectView.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include <memory>
#include <vector>

class KNUserGuideBaseViewController : public KNNavigationViewController, public KNMultiSecletViewMarkDelegate {
public:
    // Without a result line.
    static constexpr int32_t kNoResultType = 4;

    // initWithFriendItems: the entries, read as pages (KNUserGuidePageItem) or people.
    KNUserGuideBaseViewController(std::vector<base::Value> entries, int32_t type, bool pages = false);

    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    // Makes the step's bottom bar (once); nothing in the base.
    virtual void initBottomView() {}
    // The step after this one; nothing in the base.
    virtual void steptoNextView() {}
    // The skip button.
    void navRightButtonAction() { steptoNextView(); }

    void changeMarkedState(bool noneMarked) override;
    // The grid and the items lose the positions; with none left, the bar hides and the next step follows.
    void updateWithDealedItems(const std::vector<int>& dealed);

    const std::vector<KNUserGuideItem>& friendItems() const { return friendItems_; }
    const std::vector<int>& dealedItems() const { return dealedItems_; }
    const std::shared_ptr<KNMultiSelectView>& contentView() const { return contentView_; }
    const std::shared_ptr<KNBottomBaseView>& bottomView() const { return bottomView_; }
    int32_t type() const { return type_; }

protected:
    // Fills the grid again with the entries, every tile marked.
    void resetEntries(std::vector<base::Value> entries);
    // The grid's marked positions, kept as dealedItems, with their records.
    std::vector<KNUserGuideItem> takeMarkedItems();
    // Adds the bar (made by the step) over the view's bottom.
    void setBottomView(std::shared_ptr<KNBottomBaseView> bar);
    // Pushes the next step on this screen's navigation controller, animated.
    void pushNext(std::shared_ptr<ui::ViewController> next);

private:
    void fillGrid();

    std::vector<KNUserGuideItem> friendItems_;
    std::vector<int> dealedItems_;
    std::shared_ptr<KNMultiSelectView> contentView_;
    std::shared_ptr<KNBottomBaseView> bottomView_;
    const int32_t type_;
    const bool pages_;
};
