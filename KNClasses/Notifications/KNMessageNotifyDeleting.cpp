/*
 * Deletes message centre rows one at a time, clears a whole tab at once, and tracks which visible
 * cell has its delete button open. Cells set isDeleting_ through the delegate; while it is true
 * the tap recognizer receives touches, and a tap either presses the open button or closes it. The
 * server is asked first: stored requests and replies change in the completion, and the host then
 * redraws from the stores. attach must run before the tap can work, and completions reach the
 * screen through weak callbacks.
 */
#include "KNClasses/Notifications/KNMessageNotifyDeleting.h"

#include "KNClasses/Notifications/KCReadNewsRequest.h"
#include "KNClasses/Notifications/KNMessageNotifyServer.h"
#include "KNClasses/Notifications/KNNoticeText.h"

#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNotifyTypeManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/DataPersistence/KCNoticeRecord.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KLBaseLibs/KLUtility.h"

#include "platform/base/MainThread.h"
#include "platform/base/WeakCallback.h"

namespace {

using Store = KCDataPersistenceAssistant;
using kn_notices::valueText;
constexpr int kNoNetworkCode = 40002;
constexpr int32_t kFriends = KNMessageNotifyHost::kFriends;
constexpr int32_t kNotices = KNMessageNotifyHost::kNotices;

} // namespace

// The delegate is taken from weak_from_this, so this object must already be owned by a shared_ptr
// when attach runs. With an empty pointer shouldReceiveTouch could not limit the recognizer to the
// time a delete button is open.
void KNMessageNotifyDeleting::attach(ui::View& view) {
    base::assertMainThread();
    singleFingerOne_ = ui::TapGestureRecognizer::create(base::bindWeak(
        this, [](KNMessageNotifyDeleting& self, ui::TapGestureRecognizer& tap) { self.handleSingleFingerEvent(tap); }));
    singleFingerOne_->setDelegate(weak_from_this());
    view.addGestureRecognizer(singleFingerOne_);
    isDeleting_ = false;
}

void KNMessageNotifyDeleting::detach() {
    base::assertMainThread();
    singleFingerOne_.reset();
}

void KNMessageNotifyDeleting::confirmFriendsRequest(int action, KNMessageNotifyTableItemCell& cell) {
    base::assertMainThread();
    requests_.confirmFriendsRequest(action, cell);
}

// Returns owning pointers in a separate vector, so callers can close buttons while they loop
// without depending on the table's own list. Cells of other classes are skipped, and without a
// table the result is empty.
std::vector<std::shared_ptr<KNMessageNotifyTableItemCell>> KNMessageNotifyDeleting::visibleItemCells() const {
    std::vector<std::shared_ptr<KNMessageNotifyTableItemCell>> cells;
    if (const auto& table = host_.table()) {
        for (const auto& cell : table->visibleCells()) {
            if (auto itemCell = std::dynamic_pointer_cast<KNMessageNotifyTableItemCell>(cell)) {
                cells.push_back(std::move(itemCell));
            }
        }
    }
    return cells;
}

void KNMessageNotifyDeleting::delCellDidAppear(KNMessageNotifyTableItemCell& shown) {
    base::assertMainThread();
    for (const auto& cell : visibleItemCells()) {
        // The cell that just opened is excluded twice, by address and by index path, so another
        // cell object for the same row stays open too. Cells without an item cannot be compared
        // and are left alone.
        if (cell.get() != &shown && cell->isShowingDelete() && cell->itemData() && shown.itemData() &&
            !(cell->itemData()->indexPath == shown.itemData()->indexPath)) {
            cell->dismisslDelete();
        }
    }
}

void KNMessageNotifyDeleting::delAllDelbuttons() {
    base::assertMainThread();
    for (const auto& cell : visibleItemCells()) {
        // The revealing state is reset on each visible item cell, even one whose button is not
        // fully shown; only open buttons need dismissing.
        cell->setRevealing(false);
        if (cell->isShowingDelete()) {
            cell->dismisslDelete();
        }
    }
}

void KNMessageNotifyDeleting::cellShouldNotifyToSuper(ui::PanGestureRecognizer& pan,
                                                      KNMessageNotifyTableItemCell& cell) {
    base::assertMainThread();
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(host_.navigation())) {
        navigation->handlePanGesture(pan, &cell);
    }
}

bool KNMessageNotifyDeleting::shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch&) {
    base::assertMainThread();
    // Outside delete mode the tap is refused, so it does not compete with ordinary row selection.
    // Other recognizers are not restricted.
    return &recognizer == singleFingerOne_.get() ? isDeleting_ : true;
}

void KNMessageNotifyDeleting::handleSingleFingerEvent(ui::TapGestureRecognizer& tap) {
    base::assertMainThread();
    const auto& table = host_.table();
    if (!table) {
        return;
    }
    for (const auto& cell : visibleItemCells()) {
        if (!cell->isShowingDelete()) {
            continue;
        }
        // The tap and the button are both converted to the table's coordinates before they are
        // compared. With a button at x 260, y 120, 60 wide and 40 high, a tap at (280, 130)
        // deletes and one at (100, 130) closes the button.
        const gfx::Point point = tap.locationInView(table.get());
        const gfx::Rect button = cell->deleteButton()->convertRectTo(cell->deleteButton()->bounds(), table.get());
        if (button.contains(point)) {
            cell->computeDelete();
        } else {
            cell->dismisslDelete();
        }
        // One tap handles only the first open cell; delCellDidAppear closes the others when a new
        // one opens.
        return;
    }
}

bool KNMessageNotifyDeleting::noNetwork() {
    // Status 0 counts as no network. The alert is shown here, so callers only have to return when
    // the result is true.
    if (KCMainSendQueue::sharedMainQueue()->reachabilityStatus() != 0) {
        return false;
    }
    KLUtility::showSimpleAlertView(KCError::errorWithCode(kNoNetworkCode, std::nullopt).titleForError(),
                                   host_.hostView());
    return true;
}

void KNMessageNotifyDeleting::cellShouldDelete(KNMessageNotifyTableItemCell& cell) {
    base::assertMainThread();
    const auto item = cell.itemData();
    if (!item || noNetwork()) {
        return;
    }
    host_.showLoadingView("删除中...");
    // The record is taken before the request is sent and captured by value, because the row number
    // may mean another record by the time the server answers.
    const base::Value request = host_.recordAt(item->indexPath.row);
    // calculateUnReadMessageCount keeps a count above zero, so the count must be zeroed here for
    // the next pass to count the remaining rows.
    host_.notices().setUnReadMessageCount(0);
    KNMessageNotifyServer::removeRedDot(request["source_id"], Store::kRedDotReplyMessage);
    const int32_t type = KNMessageNotifyServer::typeOf(request);
    auto deleted = base::bindWeak(this, [](KNMessageNotifyDeleting& self) {
        self.host_.refreshData();
        KLUtility::showSimpleAlertView("删除成功！", self.host_.hostView());
    });
    auto failed = base::bindWeak(this, [](KNMessageNotifyDeleting& self, const KCError& error) {
        self.host_.hideLoadingView();
        KLUtility::showSimpleAlertView(error.titleForError(), self.host_.hostView());
    });
    if (KNNotifyTypeManager::isSupportFriendsRequestMessage(type)) {
        auto reload = base::bindWeak(this, [](KNMessageNotifyDeleting& self) { self.host_.refreshData(); });
        KNMessageNotifyServer::send(
            base::Dictionary{{"user_id", base::Value(std::to_string(item->uid))}}, "friends/deny",
            [request, deleted](const base::Value& reply) {
                // The server's notice is removed on any completion, but the stored request goes
                // only when the reply has a value. The refresh in deleted comes last so that it
                // reads the changed store.
                KNMessageNotifyServer::sendNewsRemoveMsg(request);
                if (!reply.isNull()) {
                    Store::deleteOneFriendRequest(request);
                }
                deleted();
            },
            [failed, reload](const KCError& error) {
                // A failed denial also reloads the tab, after the loading view is hidden and the
                // error shown; a failed notice deletion below only reports the error.
                failed(error);
                reload();
            });
    } else if (KNNotifyTypeManager::isSupportMessage(type)) {
        KNMessageNotifyServer::send(
            base::Dictionary{{"type", base::Value(KNMessageNotifyServer::typeText(request))},
                             {"source_id", base::Value(valueText(request["source_id"]))}},
            "news/readNewsBySourceId",
            [request, deleted](const base::Value& reply) {
                if (!reply.isNull()) {
                    // For a notice, both the stored message and the server's notice stay when the
                    // reply is null.
                    Store::deleteOneReplyMessage(request, 0);
                    KNMessageNotifyServer::sendNotifyRemoveMsg(request);
                }
                deleted();
            },
            failed);
    } else {
        // No request is sent for other types, so no completion would take the loading view down.
        host_.hideLoadingView();
    }
}

// --- Clearing a tab

void KNMessageNotifyDeleting::onDeleteAllMessage() {
    base::assertMainThread();
    if (noNetwork()) {
        return;
    }
    host_.showLoadingView("正在处理");
    // Tips are marked read whichever tab is being cleared, and only those not yet processed cost a
    // server call.
    const base::Value tips = Store::getTipsList();
    if (tips.isArray()) {
        for (const base::Value& tip : tips.asArray()) {
            if (!KCNoticeRecord::flag(tip["processed"])) {
                KNMessageNotifyServer::setTipsRead(tip);
            }
        }
    }
    const base::Value replies = Store::getReplyMessageList();
    // The time of the first stored reply is saved as the last message time; an empty list leaves
    // the saved time as it was.
    if (replies.isArray() && !replies.asArray().empty()) {
        Store::saveLastMessageTimestamp(replies.asArray().front()["time"]);
    }
    auto finished = base::bindWeak(this, [](KNMessageNotifyDeleting& self, bool success) {
        self.host_.hideLoadingView();
        self.onClearAllFinished(success);
    });
    auto failed = [finished](const KCError&) { finished(false); };
    if (host_.notices().type() == kFriends) {
        // The user may switch tabs while the request runs, so the tab is checked again when the
        // answer arrives. The weak binding also drops this step when the part is gone.
        auto removeIfStill = base::bindWeak(this, [](KNMessageNotifyDeleting& self, const base::Array& cleared) {
            if (self.host_.notices().type() == kFriends) {
                KNMessageNotifyServer::sendNewsRemoveMsgs(cleared);
            }
        });
        // The rows are copied into the completion now, because finished shows the emptied tab
        // before removeIfStill needs the old records.
        KNMessageNotifyServer::send(
            base::Dictionary{}, "friends/denyAll",
            [finished, removeIfStill, cleared = host_.notices().data()](const base::Value&) {
                Store::saveFriendRequestList(base::Value(base::Array{}));
                finished(true);
                removeIfStill(cleared);
            },
            failed);
    } else if (host_.notices().type() == kNotices) {
        auto batch = KCReadNewsRequest::create();
        batch->setOnCompletion([finished](const base::Value&) {
            // The stored replies are marked before finished runs, since the tab it shows again is
            // built from the stores.
            Store::setAllReplyMessageProcessed();
            finished(true);
            Store::sharedInstance()->removeAllRedDotValue(Store::kRedDotReplyMessage);
        });
        batch->setOnError(failed);
        const base::Value stored = Store::getReplyMessageList();
        batch->readNewsBatchRequestWithDataArray(stored.asArray());
    } else {
        host_.hideLoadingView();
    }
}

void KNMessageNotifyDeleting::onClearAllFinished(bool success) {
    base::assertMainThread();
    if (success) {
        // The tab is applied again only after success; a failure leaves the rows as they are.
        host_.showCurrentTab();
        KLUtility::showSimpleAlertView("操作成功！", host_.hostView());
    } else {
        KLUtility::showSimpleAlertView("操作失败！", host_.hostView());
    }
}
