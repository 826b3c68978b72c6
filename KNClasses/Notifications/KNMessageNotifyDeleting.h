#pragma once
// The message centre's rows and what deletes: a row's buttons (its request answers go to the requests part),
// the leftward swipe that shows one row's delete button at a time, the tap that presses or closes it, a
// deletion here and at the server, and the bar's button that clears the current tab.
//
// Main thread only.

#include "KNClasses/Notifications/KNMessageNotifyHost.h"
#include "KNClasses/Notifications/KNMessageNotifyRequests.h"
#include "KNClasses/Notifications/KNMessageNotifyTableItemCell.h"

#include "platform/ui/TapGestureRecognizer.h"

#include <memory>
#include <vector>

class KNMessageNotifyDeleting final : public std::enable_shared_from_this<KNMessageNotifyDeleting>,
                                      public KNMessageNotifyTableItemCellDelegate,
                                      public ui::GestureRecognizerDelegate {
public:
    KNMessageNotifyDeleting(KNMessageNotifyHost& host, KNMessageNotifyRequests& requests)
        : host_(host), requests_(requests) {}

    // The tap that closes an open delete button, on the screen's view.
    void attach(ui::View& view);
    void detach();

    // --- The rows
    void confirmFriendsRequest(int action, KNMessageNotifyTableItemCell& cell) override;
    void cellShouldDelete(KNMessageNotifyTableItemCell& cell) override;
    void delCellDidAppear(KNMessageNotifyTableItemCell& cell) override;
    void delAllDelbuttons() override;
    void setIsDeleting(bool deleting) override { isDeleting_ = deleting; }
    void cellShouldNotifyToSuper(ui::PanGestureRecognizer& pan, KNMessageNotifyTableItemCell& cell) override;
    bool isDeleting() const { return isDeleting_; }

    // --- The tap
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;
    void handleSingleFingerEvent(ui::TapGestureRecognizer& tap);

    // --- Clearing the current tab
    void onDeleteAllMessage();
    void onClearAllFinished(bool success);

private:
    std::vector<std::shared_ptr<KNMessageNotifyTableItemCell>> visibleItemCells() const;
    bool noNetwork();

    KNMessageNotifyHost& host_;
    KNMessageNotifyRequests& requests_;
    std::shared_ptr<ui::TapGestureRecognizer> singleFingerOne_;
    bool isDeleting_ = false;
};
