#pragma once
// The blacklist ("黑名单", the settings' row of that name): the people the member blocked, 20 a page from
// "friends/getBlocklist", each row with "移除", which takes the person off ("friends/delFromBlocklist").
// Ids are 64-bit.
//
// Opened by route (FriendsRoutes::kBlackList). Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"
#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Friends/KNRelationPersonCell.h"

#include "platform/base/Value.h"

#include <memory>
#include <string_view>

// Rows are the reply's dictionaries (base::Value) as they came.
class KNBlackListModel final : public KNModel {
public:
    static constexpr int32_t kPageSize = 20;

    KNBlackListModel();
    // The first page again, or the page after the records held.
    void load(bool more) override;
    void didFinishLoad(const base::Value& reply) override;
};

class KNBlackListCellDelegate {
public:
    virtual ~KNBlackListCellDelegate() = default;
    virtual void removeFromBlockList(const base::Value& record) = 0;
};

class KNBlackListViewCell final : public KNRelationPersonCell {
public:
    static constexpr std::string_view kIdentifier = "blacknamelist";
    static constexpr std::string_view kButtonTitle = "移除";

    KNBlackListViewCell();
    void setObject(const base::Value& record);
    void setDelegate(std::weak_ptr<KNBlackListCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const base::Value& userDic() const { return userDic_; }

private:
    void buttonClicked() override;

    base::Value userDic_;
    std::weak_ptr<KNBlackListCellDelegate> delegate_;
};

class KNBlackListViewController final : public KNNavigationTableViewController,
                                        public KNBlackListCellDelegate,
                                        public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kTitle = "黑名单";
    static constexpr std::string_view kEmptyText = "当前黑名单为空";
    static constexpr std::string_view kRemovedText = "移除成功";
    static constexpr std::string_view kRemoveFailedText = "移除失败";

    static void registerClass();
    void initWithParams(const base::Value&) override {}
    void createModel() override;
    void loadView() override;
    void viewDidLoad() override;
    void changeSkinAction(KCResManager& manager) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void modelDidFinishLoad(KNModel& model) override;
    void modelDidFailLoadWithError(KNModel& model, const KCError& error) override;
    void removeFromBlockList(const base::Value& record) override;

    const ui::HUDPtr& hud() const { return hud_; }

private:
    void setOverlayViewEmpty();

    ui::HUDPtr hud_;
};
