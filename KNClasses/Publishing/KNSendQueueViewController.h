#pragma once
// The screen "发送队列": every visible queued post and every photo upload queue, newest first, each with its
// progress, error and retry button; a leftward swipe shows a row's delete button and "清空" in the bar clears
// everything after asking. It follows the queue's changes while it shows.
//
// The table's tap recogniser takes every tap on the rows, so the screen finds the row buttons under a tap
// itself.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Publishing/KNSendQueueDataSource.h"
#include "KNClasses/Publishing/KNSendQueueTableCell.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <memory>
#include <optional>
#include <string_view>

class KVAlertView;

class KNSendQueueViewController : public KNNavigationViewController,
                                  public ui::TableViewDataSource,
                                  public KNKNSendQueueTableCellDelegate,
                                  public ui::GestureRecognizerDelegate {
public:
    static constexpr std::string_view kTitle = "发送队列";
    static constexpr std::string_view kEmptyText = "当前无任何发送内容";
    static constexpr std::string_view kCellIdentifier = "MainSendQueueCell";
    static constexpr std::string_view kBlankIdentifier = "blankCell";

    static std::shared_ptr<KNSendQueueViewController> create() { return make<KNSendQueueViewController>(); }
    KNSendQueueViewController();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void kelvorViewDidUnload() override;
    void changeSkinAction(KCResManager& manager) override;

    // Rows again from the queue and the photo uploads.
    void updateCellItems();

    // --- Table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<ui::TableViewCellEditingStyle> editingStyleForRowAtIndexPath(ui::TableView& tableView,
                                                                               const ui::IndexPath& indexPath) override;

    // --- Cells
    void cellShouldNotifyToSuper(KNSendQueueTableCell& cell, ui::PanGestureRecognizer& pan) override;
    void delCellDidAppear(KNSendQueueTableCell& cell) override;
    void delAllDelbuttons() override;

    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;
    void handleSingleFingerEvent(ui::TapGestureRecognizer& tap);

    // --- Clear all
    void onDeleteAllMessage();
    void commonAlertViewDone();
    void onClearAllFinished(bool success);
    void mBackAction();

    const std::shared_ptr<ui::TableView>& contentTableView() const { return contentTableView_; }
    const std::shared_ptr<KNSendQueueDataSource>& itemList() const { return itemList_; }
    const std::shared_ptr<KVAlertView>& alertView() const { return alertView_; }

private:
    std::vector<std::shared_ptr<KNSendQueueTableCell>> visibleQueueCells() const;
    void showEmpty();

    std::shared_ptr<ui::TableView> contentTableView_;
    std::shared_ptr<KNSendQueueDataSource> itemList_;
    std::shared_ptr<ui::TapGestureRecognizer> singleFingerOne_;
    std::shared_ptr<KVAlertView> alertView_;
    base::ObserverToken statusObserver_;
};
