/*
 * Builds the menu's view, fills its table from the data source, and passes row choices and handle
 * gestures to the delegate. loadView creates the table, the handle and both recognizers, and
 * kelvorViewDidUnload drops them together. A touch first passes MenuView's hit test, then
 * shouldReceiveTouch by way of the listener, and only then can it reach pullBlock or tapPullBlock.
 * Data source and delegate are held weakly and looked up again in each call, so either may
 * disappear while the menu lives.
 */
#include "KNClasses/Floors/Shell/Screens/KNNavigationExtendViewController.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "KLBaseLibs/KLTelemetry.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/Touch.h"

namespace {

// Equals KNNavigationExtendCell::kRowHeight; the two have to change together, or the table's rows
// and the cells disagree.
constexpr double kRowHeight = 54;

// The pull handle hangs below the menu's bottom edge; the menu's view takes touches there too, or the handle
// could be neither tapped nor dragged.
class MenuView : public ui::View {
public:
    explicit MenuView(const gfx::Rect& frame) : ui::View(frame) {}
    void setHandle(std::weak_ptr<ui::View> handle) { handle_ = std::move(handle); }
    // The handle is a direct subview, so its frame is already in this view's coordinates and the
    // point needs no conversion. A hidden or released handle adds no touch area.
    bool pointInside(gfx::Point point, const ui::Event* event) const override {
        if (ui::View::pointInside(point, event)) {
            return true;
        }
        const auto handle = handle_.lock();
        return handle && !handle->isHidden() && handle->frame().contains(point);
    }

private:
    std::weak_ptr<ui::View> handle_;
};

} // namespace

// The handle's gestures and the rows' timers, handed to the menu while it lives.
class KNNavigationExtendListener final : public ui::GestureRecognizerDelegate, public KNNavigationExtendCellDelegate {
public:
    explicit KNNavigationExtendListener(std::weak_ptr<KNNavigationExtendViewController> menu)
        : menu_(std::move(menu)) {}
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override {
        const auto menu = menu_.lock();
        return menu && menu->shouldReceiveTouch(recognizer, touch);
    }
    void timeButtonClicked() override {
        if (const auto menu = menu_.lock()) {
            menu->timeButtonClicked();
        }
    }

private:
    // Weak because the menu owns the listener; a strong pointer back would keep both alive for
    // good. Once the menu is gone, touches are refused and clock button calls do nothing.
    std::weak_ptr<KNNavigationExtendViewController> menu_;
};

// The view is swapped before anything is added, because the table, the handle and the recognizers
// must all end up on the MenuView. The menu must already be owned by a shared_ptr, since the
// listener and the table receive pointers taken from sharedFromThis.
void KNNavigationExtendViewController::loadView() {
    KNBaseViewController::loadView();
    // The base view gives way to one that also answers for the handle; the overlay moves along.
    const auto menuView = std::make_shared<MenuView>(view()->frame());
    menuView->setAutoresizingMask(view()->autoresizingMask());
    setView(menuView);
    if (overlayView()) {
        menuView->addSubview(overlayView());
    }
    const auto manager = KCResManager::sharedInstance();
    const double width = UIDeviceIdentifierAddition::screenWidth();
    const double height = UIDeviceIdentifierAddition::screenHeight();
    const gfx::ImagePtr pull = manager->imageForKey(kPullPicture);
    // A skin without the picture gives a zero size: the handle gets an empty frame and the table
    // takes up the height it would have used.
    const gfx::Size pullSize = pull ? pull->size() : gfx::Size{};
    const std::optional<gfx::Color> background = manager->colorForKey(kBackgroundColor);

    const auto& root = view();
    root->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    root->setBackgroundColor(background);

    const auto self = std::dynamic_pointer_cast<KNNavigationExtendViewController>(sharedFromThis());
    // The listener survives an unload, so a later loadView reuses it.
    if (!listener_) {
        listener_ = std::make_shared<KNNavigationExtendListener>(self);
    }
    // With a screen height of 568 and a picture 20 high, the table ends at 510 and the handle
    // spans 499 to 519. The handle thus starts 11 points above the table's end, and is added after
    // the table so that it lies on top.
    tableView_ = ui::TableView::create({0, 0, width, height - 38 - pullSize.height}, ui::TableViewStyle::Plain);
    tableView_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    tableView_->setBackgroundColor(background);
    tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView_->setScrollsToTop(false);
    root->addSubview(tableView_);

    pullBlock_ = ui::ImageView::create(
        gfx::Rect{(width - pullSize.width) / 2, height - 49 - pullSize.height, pullSize.width, pullSize.height});
    pullBlock_->setImage(pull);
    root->addSubview(pullBlock_);
    menuView->setHandle(pullBlock_);

    // The recognizers belong to the menu, so a strong capture in their callbacks would form a
    // cycle.
    const std::weak_ptr<KNNavigationExtendViewController> weak = self;
    pan_ = ui::PanGestureRecognizer::create(
        base::bindWeak(weak, [](KNNavigationExtendViewController& menu, ui::PanGestureRecognizer& recognizer) {
            menu.pullBlock(recognizer);
        }));
    pan_->setMaximumNumberOfTouches(1);
    // The recognizers sit on the whole root view; the listener's shouldReceiveTouch is what
    // confines them to the handle's area and leaves the rows to the table.
    pan_->setDelegate(listener_);
    root->addGestureRecognizer(pan_);
    tap_ = ui::TapGestureRecognizer::create(
        base::bindWeak(weak, [](KNNavigationExtendViewController& menu, ui::TapGestureRecognizer& recognizer) {
            menu.tapPullBlock(recognizer);
        }));
    tap_->setDelegate(listener_);
    root->addGestureRecognizer(tap_);
}

void KNNavigationExtendViewController::kelvorViewDidUnload() {
    tableView_.reset();
    pullBlock_.reset();
    // The recognizers are taken off the view before their pointers are dropped and before the base
    // class unloads.
    if (isViewLoaded()) {
        view()->removeGestureRecognizer(pan_);
        view()->removeGestureRecognizer(tap_);
    }
    pan_.reset();
    tap_.reset();
    KNBaseViewController::kelvorViewDidUnload();
}

// --- Table

int KNNavigationExtendViewController::numberOfRowsInSection(ui::TableView&, int) {
    const auto dataSource = extendDataSource();
    return dataSource ? dataSource->numberOfExtendItems(*this) : 0;
}

ui::TableViewCellPtr KNNavigationExtendViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                             const ui::IndexPath& indexPath) {
    const auto dataSource = extendDataSource();
    if (!dataSource) {
        return nullptr;
    }
    auto cell = std::dynamic_pointer_cast<KNNavigationExtendCell>(
        tableView.dequeueReusableCellWithIdentifier(std::string(kCellIdentifier)));
    if (!cell) {
        cell = KNNavigationExtendCell::create(std::string(kCellIdentifier));
        // Set only on creation: the listener stays the same for the menu's life, so a reused cell
        // already has it.
        cell->setDelegate(listener_);
    }
    const auto row = static_cast<uint32_t>(indexPath.row);
    cell->setObject(dataSource->navigationExtendViewController(*this, row));
    // Set both ways on each pass, since a reused cell may still show the check mark of the row it
    // served before.
    cell->checkView()->setHidden(row != dataSource->currentSelectIndexOfExtendViewController(*this));
    return cell;
}

std::optional<double> KNNavigationExtendViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}

std::optional<ui::IndexPath>
KNNavigationExtendViewController::willSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // The delegate hears first and the reload follows, so that cellForRowAtIndexPath asks for the
    // current index afterwards. If the delegate moved the choice from row 0 to row 2, the check
    // mark moves with it.
    if (const auto delegate = extendDelegate()) {
        delegate->navigationExtendViewControllerWillSelectIndex(*this, static_cast<uint32_t>(indexPath.row));
        tableView.reloadData();
    }
    return indexPath;
}

void KNNavigationExtendViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    const auto row = static_cast<uint32_t>(indexPath.row);
    if (const auto dataSource = extendDataSource()) {
        if (const auto item = dataSource->navigationExtendViewController(*this, row)) {
            // The item is shared, not copied, so the count is cleared on the very object the data
            // source handed out, and before the delegate reacts to the choice.
            item->badgeNumber = 0;
            if (!item->htf.empty()) {
                KLTelemetry::addAction(item->htf);
            }
        }
    }
    if (const auto delegate = extendDelegate()) {
        delegate->navigationExtendViewControllerDidSelectIndex(*this, row);
    }
}

// --- The handle

void KNNavigationExtendViewController::pullBlock(ui::PanGestureRecognizer& recognizer) {
    const auto delegate = extendDelegate();
    if (!delegate) {
        return;
    }
    const ui::View* root = view().get();
    const double translation = recognizer.translationInView(root).y;
    const double velocity = recognizer.velocityInView(root).y;
    const auto state = recognizer.state();
    // The end of a drag goes out as StopMove alone, carrying the movement left since the last
    // reset.
    if (state == ui::GestureRecognizerState::Ended) {
        delegate->navigationExtendViewControllerStopMove(*this, translation, velocity);
        return;
    }
    // The first call sends BeginMove and then Moving with the same translation, so a delegate
    // should apply that distance in only one of them. If the finger is 10 points down at the first
    // call and 25 at the next, the delegate gets 10, then 15.
    if (state == ui::GestureRecognizerState::Began) {
        delegate->navigationExtendViewControllerBeginMove(*this, translation, velocity);
    }
    delegate->navigationExtendViewControllerMoving(*this, translation, velocity);
    // Every call carries the movement since the previous one.
    recognizer.setTranslation({0, 0}, root);
}

void KNNavigationExtendViewController::tapPullBlock(ui::TapGestureRecognizer& recognizer) {
    const auto delegate = extendDelegate();
    if (delegate && recognizer.state() == ui::GestureRecognizerState::Ended) {
        delegate->navigationExtendViewControllerDidTapPullBlock(*this);
    }
}

// Only the vertical position counts, and edges are excluded. With a handle from 499 to 519, a
// touch at 510 suits both recognizers, one at 530 only the drag, and one at 499 neither. Touches
// higher up are refused, which leaves them to the table's scrolling and selection. After an unload
// there is no handle, so everything is refused.
bool KNNavigationExtendViewController::shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) {
    if (!pullBlock_) {
        return false;
    }
    const double y = touch.locationInView(view().get()).y;
    const gfx::Rect handle = pullBlock_->frame();
    if (&recognizer == pan_.get()) {
        return y > handle.minY();
    }
    if (&recognizer == tap_.get()) {
        return y > handle.minY() && y < handle.maxY();
    }
    return false;
}

void KNNavigationExtendViewController::timeButtonClicked() {
    // The listener can outlive the table, so a call after an unload is ignored.
    if (tableView_) {
        tableView_->reloadData();
    }
}

void KNNavigationExtendViewController::changeSkinAction(KCResManager& manager) {
    // Without a loaded view there is nothing to repaint, as loadView reads the colour and picture
    // itself. Checking the table covers the handle too, since both are created and dropped
    // together.
    if (!isViewLoaded() || !tableView_) {
        return;
    }
    const std::optional<gfx::Color> background = manager.colorForKey(kBackgroundColor);
    view()->setBackgroundColor(background);
    tableView_->setBackgroundColor(background);
    pullBlock_->setImage(manager.imageForKey(kPullPicture));
    // Comes last so the rows are filled again after the new background is in place.
    tableView_->reloadData();
}
