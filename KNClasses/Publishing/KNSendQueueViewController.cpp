/*
 * Lists queued posts and photo upload queues in one table and lets the user retry, delete or clear
 * them. KNSendQueueDataSource holds the rows; while the screen is showing, a status notice leads
 * to updateCellItems, which refreshes that source, reloads the table and switches the empty
 * overlay and the clear button. Row actions go from the cells to the two managers, whose changes
 * come back through the notice. One tap recognizer on the table handles delete and retry by hit
 * testing, and pans reported by cells are passed to the navigation controller. The table and
 * source can be null before loading and after unloading.
 */
#include "KNClasses/Publishing/KNSendQueueViewController.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KLBaseLibs/KLUtility.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Components/Table/KNNNewsFeedBlankCell.h"
#include "KNClasses/Floors/Components/Widgets/HUDShortcuts.h"
#include "KNClasses/Floors/PhotosShared/KNPhotosUploadManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"

KNSendQueueViewController::KNSendQueueViewController() {
    setTitle(std::string(kTitle));
}

void KNSendQueueViewController::loadView() {
    KNNavigationViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    // The view leaves 20 points of the screen height free and the table starts below the 44-point
    // bar. On a screen 480 high the view is 460 and the table 416, so both end at the same edge.
    view()->setFrame({0, 0, screen.width, screen.height - 20});

    const auto& bar = navBar();
    bar->setRightButtonEnable(true);
    const auto& clear = bar->rightButton();
    clear->setFrame({clear->frame().x(), clear->frame().y(), 45, 44});
    clear->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"));
    clear->setTitle(std::string("清空"));
    KCResManager::sharedInstance()->setButton(clear.get(), "3NavigationBarTitleButton", false);
    clear->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNSendQueueViewController& self, ui::Control&) { self.onDeleteAllMessage(); }));
    bar->layoutIfNeeded();

    contentTableView_ = ui::TableView::create({0, 44, screen.width, screen.height - 20 - 44});
    contentTableView_->setBackgroundColor(gfx::Color::whiteColor());
    contentTableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    // The table and the recognizer get weak references to the screen, which owns them. The screen
    // must already be owned by a shared_ptr when its view loads.
    const auto self = std::static_pointer_cast<KNSendQueueViewController>(shared_from_this());
    contentTableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    contentTableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(contentTableView_);
    if (const auto& overlay = overlayView()) {
        overlay->setEmptyText(std::string(kEmptyText));
    }

    if (!navigationController()) {
        // Presented on its own: the back button closes it.
        bar->setBackButtonEnable(true);
        bar->clearBackBtn();
        const auto skin = KCResManager::sharedInstance();
        bar->backButton()->setImage(skin->imageForKey("navigationbar_btn_back"));
        bar->backButton()->setImage(skin->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
        bar->backButton()->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNSendQueueViewController& screen, ui::Control&) { screen.mBackAction(); }));
    }

    singleFingerOne_ = ui::TapGestureRecognizer::create(
        base::bindWeak(this, [](KNSendQueueViewController& screen, ui::TapGestureRecognizer& tap) {
            screen.handleSingleFingerEvent(tap);
        }));
    singleFingerOne_->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self));
    contentTableView_->addGestureRecognizer(singleFingerOne_);
}

void KNSendQueueViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    // The table was connected in loadView before this source existed, so the table methods answer
    // with zero rows while itemList_ is null.
    itemList_ = std::make_shared<KNSendQueueDataSource>();
    itemList_->refresh();
    if (itemList_->numberOfRowsInSection(0) == 0) {
        showEmpty();
    } else {
        setOverlayStatus(KNOverlayView::kStatusNone);
    }
    contentTableView_->reloadData();
}

// Also turns the clear button off, as there is nothing to clear; updateCellItems turns it on again
// when rows arrive.
void KNSendQueueViewController::showEmpty() {
    if (const auto& overlay = overlayView()) {
        overlay->setEmptyText(std::string(kEmptyText));
    }
    setOverlayStatus(KNOverlayView::kStatusEmpty);
    navBar()->rightButton()->setEnabled(false);
}

void KNSendQueueViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    // Observed from appearing to disappearing, and delivered on the main queue because the handler
    // changes views.
    statusObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kMainSendQueueStatusChanged, base::mainQueue(),
        base::bindWeak(this,
                       [](KNSendQueueViewController& screen, const base::Notification&) { screen.updateCellItems(); }));
}

void KNSendQueueViewController::viewWillDisappear(bool animated) {
    statusObserver_ = {};
    KNNavigationViewController::viewWillDisappear(animated);
}

void KNSendQueueViewController::kelvorViewDidUnload() {
    // With these released, updateCellItems returns at once and the table methods report no rows,
    // so a late call does no harm.
    contentTableView_.reset();
    itemList_.reset();
    singleFingerOne_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

void KNSendQueueViewController::changeSkinAction(KCResManager& manager) {
    KNNavigationViewController::changeSkinAction(manager);
    // The cells look up their status icon in the skin on each fill, so a reload makes the visible
    // rows pick up the new one. The skin can change while the table is unloaded.
    if (contentTableView_) {
        contentTableView_->reloadData();
    }
}

// Compares the row counts from before and after the refresh, so the overlay and the clear button
// change when the list starts or stops being empty.
void KNSendQueueViewController::updateCellItems() {
    if (!itemList_ || !contentTableView_) {
        return;
    }
    const int before = itemList_->numberOfRowsInSection(0);
    const auto delegate = contentTableView_->delegate();
    // The table has no delegate to call while the rows are being replaced. It must be set again
    // before reloadData, which needs the row heights from it.
    contentTableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>());
    itemList_->refresh();
    contentTableView_->setDelegate(delegate);
    const int after = itemList_->numberOfRowsInSection(0);
    contentTableView_->reloadData();
    if (!contentTableView_->visibleCells().empty()) {
        // Going from 0 rows to 2 removes the empty overlay and enables clearing; going from 3 to 2
        // changes neither. With no visible cells and no rows left, the branch below shows the
        // empty state.
        if (before == 0 && after >= 1) {
            setOverlayStatus(KNOverlayView::kStatusNone);
            navBar()->rightButton()->setEnabled(true);
        }
    } else if (after == 0) {
        showEmpty();
    }
}

// --- Table

int KNSendQueueViewController::numberOfSectionsInTableView(ui::TableView&) {
    return itemList_ ? itemList_->numberOfSectionsInTableView() : 0;
}

int KNSendQueueViewController::numberOfRowsInSection(ui::TableView&, int section) {
    return itemList_ ? itemList_->numberOfRowsInSection(section) : 0;
}

ui::TableViewCellPtr KNSendQueueViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                      const ui::IndexPath& indexPath) {
    const auto item = itemList_ ? itemList_->itemForRowAtIndexPath(indexPath) : KNSendQueueDataSource::Item();
    // A missing source or a position without an item gives a blank row. It has its own reuse
    // identifier, so blank and queue cells are not mixed in the reuse pool.
    if (std::holds_alternative<std::monostate>(item)) {
        auto blank = tableView.dequeueReusableCellWithIdentifier(std::string(kBlankIdentifier));
        return blank ? blank
                     : KNNNewsFeedBlankCell::create(ui::TableViewCellStyle::Default, std::string(kBlankIdentifier));
    }
    auto cell = std::dynamic_pointer_cast<KNSendQueueTableCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(kCellIdentifier)));
    if (!cell) {
        cell = KNSendQueueTableCell::create(std::string(kCellIdentifier));
    }
    // Set on each pass and before the fill, for new and reused cells alike; the cell keeps it
    // weakly.
    cell->setDelegate(std::static_pointer_cast<KNSendQueueViewController>(shared_from_this()));
    cell->fillWithDataItem(item);
    return cell;
}

std::optional<double> KNSendQueueViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                         const ui::IndexPath& indexPath) {
    return itemList_ ? itemList_->heightForRowAtIndexPath(indexPath) : 0;
}

std::optional<ui::TableViewCellEditingStyle>
KNSendQueueViewController::editingStyleForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return ui::TableViewCellEditingStyle::Delete;
}

// --- Cells

std::vector<std::shared_ptr<KNSendQueueTableCell>> KNSendQueueViewController::visibleQueueCells() const {
    // Blank rows are filtered out by the cast, and rows scrolled off the screen are not included.
    // Without a table the result is empty, so callers need no check of their own.
    std::vector<std::shared_ptr<KNSendQueueTableCell>> cells;
    if (!contentTableView_) {
        return cells;
    }
    for (const auto& cell : contentTableView_->visibleCells()) {
        if (auto queueCell = std::dynamic_pointer_cast<KNSendQueueTableCell>(cell)) {
            cells.push_back(std::move(queueCell));
        }
    }
    return cells;
}

void KNSendQueueViewController::cellShouldNotifyToSuper(KNSendQueueTableCell& cell, ui::PanGestureRecognizer& pan) {
    // The pan is dropped when the screen was presented on its own or sits in another kind of
    // navigation controller.
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(navigationController())) {
        navigation->handlePanGesture(pan, &cell);
    }
}

void KNSendQueueViewController::delCellDidAppear(KNSendQueueTableCell& shown) {
    for (const auto& cell : visibleQueueCells()) {
        // Rows are told apart by identifier, so the row being swiped keeps its own button while
        // the other visible ones close theirs.
        if (cell->uid() != shown.uid()) {
            cell->deleteButton()->setHidden(true);
        }
    }
}

void KNSendQueueViewController::delAllDelbuttons() {
    for (const auto& cell : visibleQueueCells()) {
        cell->deleteButton()->setHidden(true);
    }
}

bool KNSendQueueViewController::shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch&) {
    // The tap recognizer is the one recognizer allowed to receive touches through this delegate.
    return &recognizer == singleFingerOne_.get();
}

// An open delete button takes precedence: the first tap either deletes that row or just closes the
// button. With none open, the tap is tested against the retry buttons.
void KNSendQueueViewController::handleSingleFingerEvent(ui::TapGestureRecognizer& tap) {
    const auto cells = visibleQueueCells();
    const gfx::Point point = tap.locationInView(contentTableView_.get());
    for (const auto& cell : cells) {
        if (cell->deleteButton()->isHidden()) {
            continue;
        }
        delAllDelbuttons();
        const auto& button = cell->deleteButton();
        // Both sides are in the table's coordinates, so the test holds at any scroll position.
        // Hiding the button just before does not change its frame.
        if (button->convertRectTo(button->bounds(), contentTableView_.get()).contains(point)) {
            cell->delCell();
        }
        // Ends here even if the tap missed the button, so a tap meant to close it cannot also
        // start a retry in some row.
        return;
    }
    delAllDelbuttons();
    for (const auto& cell : cells) {
        const auto& retry = cell->sendPostBtn();
        // A hidden or disabled button ignores the tap. retrySend disables the button, so a further
        // tap on the same row has no effect until a fill enables it.
        if (!retry->isHidden() && retry->isEnabled() &&
            retry->convertRectTo(retry->bounds(), contentTableView_.get()).contains(point)) {
            cell->retrySend();
            return;
        }
    }
}

// --- Clear all

void KNSendQueueViewController::onDeleteAllMessage() {
    // The member keeps the alert referenced while it is shown. Clearing starts from the confirming
    // button; the other one does nothing.
    alertView_ = KVAlertView::alertViewWith(
        std::nullopt, std::string("是否清空？"), "是",
        base::bindWeak(this, [](KNSendQueueViewController& screen) { screen.commonAlertViewDone(); }), "否", [] {});
    alertView_->show();
}

// Empties both managers, because the list mixes rows from the two. The progress display is shown
// and hidden without animation around these calls.
void KNSendQueueViewController::commonAlertViewDone() {
    auto hud = HUDShortcuts::makeHUDWithFrame(view()->bounds(), view(), ui::HUD::Mode::Indeterminate);
    hud->setLabelText("正在清空");
    hud->setMargin(10);
    hud->show(false);
    KNPhotosUploadManager::sharedInstance()->deleteAllQueues();
    KCMainSendQueue::sharedMainQueue()->removeAllPost();
    hud->hide(false);
    onClearAllFinished(true);
    updateCellItems();
}

void KNSendQueueViewController::onClearAllFinished(bool success) {
    KLUtility::showSimpleAlertView(success ? "清空成功！" : "清空失败！", view());
    // Success refreshes the list at once instead of waiting for a status notice; a failure shows
    // its message and leaves the rows alone.
    if (success) {
        updateCellItems();
    }
}

// With two or more screens on the stack this one is popped. As the root of a stack, or with no
// navigation controller, there is nothing to pop back to, so the modal presentation is closed
// instead.
void KNSendQueueViewController::mBackAction() {
    if (const auto navigation = navigationController(); navigation && navigation->viewControllers().size() > 1) {
        navigation->popViewControllerAnimated(true);
        return;
    }
    dismissModalViewControllerAnimated(true);
}
