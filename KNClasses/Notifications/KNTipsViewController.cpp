/*
 * Lists the stored notices in a table and passes reads, deletions and clearing on to the store or
 * the server. The constructor hands the stored list to model_ and queues the marking of unread
 * records; from then on the table callbacks work from the model. Each cell's item carries its
 * index path, which is how a swipe delete finds its record again. Clearing sends the batch of
 * reads first and empties store and model only once that succeeds. The screen must be owned by a
 * shared_ptr before loadView, which takes weak pointers from shared_from_this.
 */
#include "KNClasses/Notifications/KNTipsViewController.h"

#include "KNClasses/Notifications/KCReadNewsRequest.h"
#include "KNClasses/Notifications/KNMessageNotifyController.h"
#include "KNClasses/Notifications/KNNoticeText.h"

#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNotifyTypeManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/DataPersistence/KCNoticeRecord.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/HUD.h"

namespace {

using Store = KCDataPersistenceAssistant;
using kn_notices::idTexts;
using kn_notices::valueText;

constexpr std::string_view kTipsCellIdentifier = "reuseIdentifier";

} // namespace

void KNTipsViewController::registerClass() {
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNTipsViewController>(std::string(KNMessageNotifyController::kTipsClassName)));
}

std::shared_ptr<KNTipsViewController> KNTipsViewController::create() {
    return KNBaseViewController::make<KNTipsViewController>();
}

KNTipsViewController::KNTipsViewController() : model_(KNMessageNotifyModel::create()) {
    setTitle(std::string(kTitle));
    const base::Value tips = Store::getTipsList();
    if (!tips.isArray() || tips.asArray().empty()) {
        return;
    }
    // The model is filled before the block is queued, so the rows do not wait for the marking. The
    // block holds no pointer to the screen and finishes even if that is closed at once.
    model_->setData(tips);
    // Read on the notices' own queue, so that a fetch filing at the same time is not overwritten.
    kn_notices::filingQueue().async([tips] {
        for (const base::Value& tip : tips.asArray()) {
            if (!KCNoticeRecord::flag(tip["processed"])) {
                setMessageRead(tip);
            }
        }
        Store::sharedInstance()->removeAllRedDotValue(Store::kRedDotTips);
    });
}

// Likes are tested first: a record with likeMsg 1 is read by its source_id whatever its type, a
// tips type by its id, and other records are left alone. The constructor calls this on the filing
// queue, so the server calls hop to the main queue while the store is written in place. What those
// calls need is captured by value, as the record may be gone when they run.
void KNTipsViewController::setMessageRead(const base::Value& record) {
    const int32_t type = static_cast<int32_t>(KCNoticeRecord::integer(record["type"]));
    if (KCNoticeRecord::integer(record["likeMsg"]) == 1) {
        const std::string source = valueText(record["source_id"]);
        base::mainQueue().async([source] {
            KNMessageNotifyController::readNewsRequestBySourceid(source,
                                                                 std::to_string(KNNotifyTypeManager::kLikeParentType));
        });
        Store::setReplyMessageProcessed(KCNoticeRecord::idValue(record["source_id"]).value_or(0), 1, false, type);
    } else if (KNNotifyTypeManager::isTipsMessage(type)) {
        base::mainQueue().async(
            [ids = idTexts(record["id"])] { KNMessageNotifyController::readNewsMessageByMessageIds(ids); });
        KNMessageNotifyController::setTagFriendMessageProcessed(record["id"]);
    }
}

void KNTipsViewController::loadView() {
    KNNavigationViewController::loadView();
    const auto& bar = navBar();
    bar->setRightButtonEnable(true);
    const auto& clear = bar->rightButton();
    clear->setFrame({clear->frame().x(), clear->frame().y(), 90, 44});
    clear->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"));
    clear->setTitle(std::string(kClearAll));
    KCResManager::sharedInstance()->setButton(clear.get(), "3NavigationBarTitleButton", false);
    clear->addTarget(this, ui::ControlEventTouchUpInside,
                     base::bindWeak(this, [](KNTipsViewController& self, ui::Control&) { self.clearAllTips(); }));
    // Follows the model filled in the constructor: with no notices there is nothing to clear and
    // the button stays disabled.
    clear->setEnabled(!model_->data().empty());
    bar->layoutIfNeeded();

    const gfx::Rect bounds = view()->bounds();
    tableView_ = ui::TableView::create({0, 44, bounds.width(), bounds.height() - 44});
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    if (const auto colour = KCResManager::sharedInstance()->colorForKey("38aFriendListBackgroundColor")) {
        tableView_->setBackgroundColor(*colour);
    }
    const auto self = std::static_pointer_cast<KNTipsViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    // The loading cover stays only until the table asks for its row count, where
    // numberOfRowsInSection replaces it with none or the empty text.
    setOverlayStatus(KNOverlayView::kStatusLoading);
}

void KNTipsViewController::kelvorViewDidUnload() {
    tableView_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

// Also decides the cover, so a reloadData brings the empty text up or takes it away without
// separate code in the delete and clear paths.
int KNTipsViewController::numberOfRowsInSection(ui::TableView&, int) {
    if (model_->data().empty()) {
        if (const auto& overlay = overlayView()) {
            overlay->setEmptyText(std::string(kEmptyText));
        }
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    } else {
        setOverlayStatus(KNOverlayView::kStatusNone);
    }
    return static_cast<int>(model_->data().size());
}

ui::TableViewCellPtr KNTipsViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                 const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KNMessageNotifyTableItemCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(kTipsCellIdentifier)));
    if (!cell) {
        cell = KNMessageNotifyTableItemCell::create(std::string(kTipsCellIdentifier));
        cell->setDirection(1);
    }
    cell->setDelegate(std::static_pointer_cast<KNTipsViewController>(shared_from_this()));
    auto item = KNMessageNotifyController::getMessageReplyItem(model_->data()[static_cast<size_t>(indexPath.row)]);
    // cellShouldDelete later looks the record up by this row, so it must match the row being
    // shown. Deleting reloads the table, which gives the rows below their new numbers.
    item->indexPath = indexPath;
    cell->setFrame({0, 0, tableView.frame().width(), heightForRowAtIndexPath(tableView, indexPath).value_or(59)});
    cell->setData(item);
    return cell;
}

std::optional<double> KNTipsViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    const auto item =
        KNMessageNotifyController::getMessageReplyItem(model_->data()[static_cast<size_t>(indexPath.row)]);
    return KNMessageNotifyTableItemCell::isLongMessage(item->message) ? 73 : 59;
}

void KNTipsViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    base::Value& record = model_->data()[static_cast<size_t>(indexPath.row)];
    // The record is a reference into the model, so the flag is in place when reloadData below
    // rebuilds the items; the store is not written here.
    record.set("processed", base::Value(true));
    const int64_t type = KCNoticeRecord::integer(record["type"]);
    if (type == 651 || type == 657) {
        KNTesWebViewController::presentOverProgram(valueText(record["url_3g"]));
    } else {
        NewsFeedRoutes::kCommentList.pushOver(*this, NewsFeedRoutes::CommentList::ofNotice(record));
    }
    tableView.reloadData();
}

void KNTipsViewController::cellShouldDelete(KNMessageNotifyTableItemCell& cell) {
    const auto item = cell.itemData();
    // A row below zero turns into a huge size_t in the cast, so this one test refuses both ends,
    // as well as a row left over from a longer list.
    if (!item || static_cast<size_t>(item->indexPath.row) >= model_->data().size()) {
        return;
    }
    KLUtility::showSimpleAlertView("删除中...", view());
    auto& data = model_->data();
    const auto at = data.begin() + item->indexPath.row;
    // The store needs the record itself, so it is told before erase makes the iterator invalid.
    Store::deleteOneReplyMessage(*at, Store::kTipsList);
    data.erase(at);
    tableView_->reloadData();
}

// Keeps one delete button open among the visible cells: when one appears, the others showing
// theirs close it. Cells out of sight are not looked at.
void KNTipsViewController::delCellDidAppear(KNMessageNotifyTableItemCell& shown) {
    for (const auto& visible : tableView_->visibleCells()) {
        const auto cell = std::dynamic_pointer_cast<KNMessageNotifyTableItemCell>(visible);
        if (cell && cell.get() != &shown && cell->isShowingDelete()) {
            cell->dismisslDelete();
        }
    }
}

void KNTipsViewController::delAllDelbuttons() {
    for (const auto& visible : tableView_->visibleCells()) {
        if (const auto cell = std::dynamic_pointer_cast<KNMessageNotifyTableItemCell>(visible)) {
            cell->setRevealing(false);
            cell->dismisslDelete();
        }
    }
}

void KNTipsViewController::clearAllTips() {
    if (KCMainSendQueue::sharedMainQueue()->reachabilityStatus() == 0) {
        KLUtility::showSimpleAlertView(KCError::errorWithCode(40002, std::nullopt).titleForError(), view());
        return;
    }
    const base::Value stored = Store::getTipsList();
    if (!stored.isArray() || stored.asArray().empty()) {
        return;
    }
    auto hud = ui::HUD::create(*view());
    hud->setLabelText("正在清空");
    hud->setMargin(10);
    hud->setRemoveFromSuperViewOnHide(true);
    view()->addSubview(hud);
    hud->show(true);
    // Both outcomes end here. The weak binding drops the call if the screen has gone, so the
    // spinner and the alerts touch only a live view.
    auto finished = base::bindWeak(this, [](KNTipsViewController& self, bool success) {
        ui::HUD::hideHUDForView(*self.view(), true);
        self.onClearAllFinished(success);
    });
    auto batch = KCReadNewsRequest::create();
    batch->setOnCompletion([finished, stored](const base::Value&) {
        // The store is emptied and the removal messages are sent even if the screen closed
        // meanwhile, since both need only the captured copy. A failed request leaves the stored
        // list as it was.
        Store::saveTipsList(base::Value(base::Array{}));
        finished(true);
        sendRemoveMessage(stored.asArray());
    });
    batch->setOnError([finished](const KCError&) { finished(false); });
    batch->readNewsBatchRequestWithDataArray(stored.asArray());
}

void KNTipsViewController::onClearAllFinished(bool success) {
    if (!success) {
        KLUtility::showSimpleAlertView("清空失败！", view());
        return;
    }
    model_->setData(base::Value(base::Array{}));
    tableView_->reloadData();
    KLUtility::showSimpleAlertView("清空成功！", view());
    navBar()->rightButton()->setEnabled(false);
}

// Type 543 is finished by a read of its ids; other records get a removal message each, so a list
// of three likes and one 543 makes three removals and one read.
void KNTipsViewController::sendRemoveMessage(base::ArrayView records) {
    for (const base::Value& record : records) {
        if (KCNoticeRecord::integer(record["type"]) == 543) {
            KNMessageNotifyController::readNewsMessageByMessageIds(idTexts(record["id"]));
        } else {
            KNMessageNotifyController::sendNotifyRemoveMsg(record);
        }
    }
}
