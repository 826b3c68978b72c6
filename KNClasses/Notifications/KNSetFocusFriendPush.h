#pragma once
// The screen "特别关注新鲜事提醒": a master switch for the reminders of the specially followed friends' new
// feed items and, while it is on, one switch per such friend (fetched once, the first time the master switch
// is on). Nothing is sent until the member leaves with the back button: the master switch when it changed
// ("push/set", tag 1; stored and announced once the server took it) and the friends still reminded.
//
// Made by its class name, which the settings screen opens. Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

struct KNFocusFriendPushItem {
    bool isFocusStatusON = false;
    std::string userName;
    std::string uid;
};

class KNSetFocusPushDelegete {
public:
    virtual ~KNSetFocusPushDelegete() = default;
    virtual void focusPushSwith(const KNFocusFriendPushItem& item, bool on) = 0;
};

class KNFocusFriendPushCell : public ui::TableViewCell {
public:
    KNFocusFriendPushCell();
    void setObject(const KNFocusFriendPushItem& item);
    void setNewsfeedRemind();
    void setDelegate(std::weak_ptr<KNSetFocusPushDelegete> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ui::Switch>& focusSwitch() const { return focusSwitch_; }

private:
    KNFocusFriendPushItem item_;
    std::weak_ptr<KNSetFocusPushDelegete> delegate_;
    std::shared_ptr<ui::Switch> focusSwitch_;
};

class KNSetFocusFriendPush : public KNNavigationViewController,
                             public KNNavigationViewControllerDelegate,
                             public ui::TableViewDataSource,
                             public KNSetFocusPushDelegete {
public:
    static constexpr std::string_view kClassName = "KNSetFocusFriendPush";
    static constexpr std::string_view kTitle = "特别关注新鲜事提醒";
    static constexpr std::string_view kMasterUid = "mefocusfriend";

    static void registerClass();
    // The "user_id" of "push/setFocusFriendPush": the reminded friends' ids each followed by ",", or ",".
    static std::string remindedIds(const std::vector<KNFocusFriendPushItem>& items);

    void initWithParams(const base::Value& params) override { (void)params; }
    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    void sendRemindDataRequest();
    // Saves, then pops the screen.
    void backButtonAction();
    void saveRemindData();
    void focusPushSwith(const KNFocusFriendPushItem& item, bool on) override;

    int numberOfSectionsInTableView(ui::TableView& tableView) override { return (void)tableView, 2; }
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForFooterInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForFooterInSection(ui::TableView& tableView, int section) override;
    // The footer's text of a section, empty for none.
    std::string footerText(int section) const;

    bool isNewsfeedRemindOn() const { return isNewsfeedRemindOn_; }
    bool hasGetRemindData() const { return hasGetRemindData_; }
    const std::vector<KNFocusFriendPushItem>& settingList() const { return settingList_; }
    const std::shared_ptr<ui::TableView>& tableview() const { return tableview_; }

private:
    void saveMainFocusPushStatus();
    void saveEachFocusPushStatus();

    std::shared_ptr<ui::TableView> tableview_;
    bool isNewsfeedRemindOn_ = false;
    std::vector<KNFocusFriendPushItem> settingList_;
    bool hasGetRemindData_ = false;
    bool fetching_ = false;
};
