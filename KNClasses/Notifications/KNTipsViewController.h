#pragma once
// The notices screen "通知": every stored notice (the 543, 651 and 657 notices and the likes), the unread
// ones marked read as it opens (here and on the server), a row opening its page or its object, a leftward
// swipe deleting one, and "全部清空" clearing the list after the server took the batch of reads.
//
// Make it with create(). Main thread only.

#include "KNClasses/Notifications/KNMessageNotifyModel.h"
#include "KNClasses/Notifications/KNMessageNotifyTableItemCell.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "platform/ui/TableView.h"

#include <memory>

class KNTipsViewController : public KNNavigationViewController,
                             public ui::TableViewDataSource,
                             public KNMessageNotifyTableItemCellDelegate {
public:
    static constexpr std::string_view kTitle = "通知";
    static constexpr std::string_view kClearAll = "全部清空";
    static constexpr std::string_view kEmptyText = "当前无通知";

    // Under KNMessageNotifyController::kTipsClassName, which the message centre opens.
    static void registerClass();
    static std::shared_ptr<KNTipsViewController> create();
    KNTipsViewController();

    void loadView() override;
    void kelvorViewDidUnload() override;

    // Marks a notice read on the server and in the stores (likes by source, the rest by id).
    static void setMessageRead(const base::Value& record);
    void clearAllTips();
    void onClearAllFinished(bool success);
    static void sendRemoveMessage(base::ArrayView records);

    int numberOfSectionsInTableView(ui::TableView& tableView) override { return (void)tableView, 1; }
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    void cellShouldDelete(KNMessageNotifyTableItemCell& cell) override;
    void delCellDidAppear(KNMessageNotifyTableItemCell& cell) override;
    void delAllDelbuttons() override;

    const std::shared_ptr<KNMessageNotifyModel>& messageNotifyModel() const { return model_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

private:
    std::shared_ptr<KNMessageNotifyModel> model_;
    std::shared_ptr<ui::TableView> tableView_;
};
