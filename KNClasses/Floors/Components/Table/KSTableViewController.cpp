/*
 * Runs a table screen: loading the view makes the table and wires it to this object as delegate
 * and to the current data source, and the table's callbacks then become row objects, heights and
 * requests for more rows. Taps and scroll stops meet in didSelectObject, which ignores them while
 * loadingData_ is set. The loading, error and empty views each have a slot; a view put in its slot
 * goes into an overlay container made on demand above the table, and showing it then moves it onto
 * the screen's own view. refreshTable ends a load by reloading and settling all three.
 */
#include "KNClasses/Floors/Components/Table/KSTableViewController.h"

#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreCell.h"
#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreItem.h"

#include "core/Skin/KCResManager.h"
#include "platform/base/Log.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/Responder.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

KSTableViewController::KSTableViewController(ui::TableViewStyle style) : tableViewStyle_(style) {}

KSTableViewController::~KSTableViewController() {
    // Others may hold the table and let it outlive the screen, so its links back are cut here.
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
    }
}

// The pointer is weak because the screen holds the table strongly; a strong one back would keep
// both alive for good. The screen must already be owned by a shared pointer, so a constructor
// can't call this.
std::weak_ptr<ui::TableViewDelegate> KSTableViewController::selfAsDelegate() {
    return std::static_pointer_cast<ui::TableViewDelegate>(
        std::dynamic_pointer_cast<KSTableViewController>(sharedFromThis()));
}

// ===== The table

const std::shared_ptr<ui::TableView>& KSTableViewController::tableView() {
    // Loading the view makes the table (loadView asks for it), so the view comes first.
    const auto& root = view();
    // view() may have run loadView, which calls back into this method and makes the table. Testing
    // only now keeps the outer call from making a second one.
    if (!tableView_) {
        auto table = KSBaseTableView::create({}, tableViewStyle_);
        table->setFrame(root->bounds());
        table->setBackgroundColor(gfx::Color::clearColor());
        table->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        table->setShowsVerticalScrollIndicator(false);
        table->setShowsHorizontalScrollIndicator(false);
        tableView_ = table;
        root->addSubview(table);
    }
    return tableView_;
}

void KSTableViewController::setTableView(std::shared_ptr<ui::TableView> tableView) {
    if (tableView == tableView_) {
        return;
    }
    if (tableView_) {
        tableView_->removeFromSuperview();
    }
    tableView_ = std::move(tableView);
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDelegate(selfAsDelegate());
        tableView_->setDataSource(dataSource_);
        if (!tableView_->superview()) {
            view()->addSubview(tableView_);
        }
    } else {
        setTableOverlayView(nullptr, false);
    }
}

void KSTableViewController::setDataSource(std::shared_ptr<KSTableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    if (tableView_) {
        tableView_->setDataSource(dataSource_);
    }
}

void KSTableViewController::refreshTable() {
    tableView()->reloadData();
    showLoading(false);
    showError(false);
    // With no data source the list counts as empty, but showEmpty then finds no text or picture
    // and drops the view instead of showing it.
    showEmpty(dataSource_ ? dataSource_->empty() : true);
}

void KSTableViewController::setEditing(bool editing, bool animated) {
    tableView()->setEditing(editing, animated);
}

// ===== Screen

void KSTableViewController::loadView() {
    KNNavigationViewController::loadView();
    const auto& table = tableView();
    table->setDelegate(selfAsDelegate());
    table->setDataSource(dataSource_);
}

void KSTableViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    tableView()->setBackgroundView(nullptr);
}

void KSTableViewController::kelvorViewDidUnload() {
    // The data source and the error stay, so the next loadView wires a new table to the same
    // source. That table is again a KSBaseTableView, even if setTableView had put another kind
    // here.
    if (tableView_) {
        tableView_->setDelegate({});
        tableView_->setDataSource({});
        tableView_->removeFromSuperview();
        tableView_.reset();
    }
    // State views may sit in the container or directly on the screen's view, so each is taken out
    // on its own.
    for (auto* slot : {&tableOverlayView_, &loadingView_, &errorView_, &emptyView_}) {
        if (*slot) {
            (*slot)->removeFromSuperview();
            slot->reset();
        }
    }
    KNNavigationViewController::kelvorViewDidUnload();
}

void KSTableViewController::viewWillAppear(bool animated) {
    KNNavigationViewController::viewWillAppear(animated);
    const auto& table = tableView();
    const int orientation = static_cast<int>(interfaceOrientation());
    // The field starts at 0, so the first appearance reloads too unless the orientation's value is
    // 0; later ones reload only if the orientation changed since the last appearance.
    if (orientation != lastInterfaceOrientation_) {
        lastInterfaceOrientation_ = orientation;
        table->reloadData();
    }
    // Also on the first appearance, so that a screen that asks for shadows has them from the start.
    if (auto base = std::dynamic_pointer_cast<KSBaseTableView>(table)) {
        // A table given to setTableView may be of another class, which has no such setting and is
        // left as it is.
        base->setShowShadows(showTableShadows_);
    }
    if (const auto selected = table->indexPathForSelectedRow()) {
        table->deselectRowAtIndexPath(*selected, animated);
    }
}

// ===== Overlay container and state views

const ui::ViewPtr& KSTableViewController::ensureOverlayView() {
    // The container is inserted only at the moment it is made, so the table should be in a
    // superview by then. Later calls return the same container without placing it again.
    if (!tableOverlayView_) {
        tableOverlayView_ = ui::View::create(view()->bounds());
        tableOverlayView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        if (tableView_ && tableView_->superview()) {
            tableView_->superview()->insertSubviewAbove(tableOverlayView_, tableView_);
        }
    }
    return tableOverlayView_;
}

void KSTableViewController::addToOverlayView(const ui::ViewPtr& view) {
    const auto& container = ensureOverlayView();
    view->setFrame(container->bounds());
    view->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    container->addSubview(view);
}

void KSTableViewController::resetOverlayView() {
    // Another state view may still be inside, in which case the container stays.
    if (tableOverlayView_ && tableOverlayView_->subviews().empty()) {
        tableOverlayView_->removeFromSuperview();
        tableOverlayView_.reset();
    }
}

void KSTableViewController::addSubviewOverTableView(const ui::ViewPtr& view) {
    if (tableView_ && tableView_->superview()) {
        tableView_->superview()->insertSubviewAbove(view, tableView_);
    }
}

void KSTableViewController::layoutOverlayView() {
    if (tableOverlayView_) {
        tableOverlayView_->setFrame(rectForOverlayView());
    }
}

gfx::Rect KSTableViewController::rectForOverlayView() {
    gfx::Rect frame = view()->frame();
    // Any first responder counts as an open keyboard. A view 480 high then leaves 480 - 216 = 264
    // for the overlay.
    if (ui::Responder::currentFirstResponder()) {
        frame.size.height -= kKeyboardHeight;
    }
    return frame;
}

// Both lambdas hold their own copy of the pointer, so the view lives until the fade ends even
// though setTableOverlayView has already replaced its field. The alpha stays at 0 afterwards, so a
// view that is to be used again needs it set back.
void KSTableViewController::fadeOutView(const ui::ViewPtr& view) {
    ui::View::animate(
        kFadeOutDuration, [view] { view->setAlpha(0); }, [view](bool) { view->removeFromSuperview(); });
}

// Only the old view's exit is animated; the new one appears at once, and only if the table is in a
// superview.
void KSTableViewController::setTableOverlayView(ui::ViewPtr view, bool animated) {
    if (view == tableOverlayView_) {
        return;
    }
    if (tableOverlayView_) {
        if (animated) {
            fadeOutView(tableOverlayView_);
        } else {
            tableOverlayView_->removeFromSuperview();
        }
    }
    tableOverlayView_ = std::move(view);
    if (tableOverlayView_) {
        tableOverlayView_->setFrame(rectForOverlayView());
        addSubviewOverTableView(tableOverlayView_);
    }
}

void KSTableViewController::replaceStateView(ui::ViewPtr& slot, ui::ViewPtr view) {
    // Setting the same view again moves nothing, and clearing a slot that is already empty returns
    // before the container is checked.
    if (view == slot) {
        return;
    }
    if (slot) {
        slot->removeFromSuperview();
    }
    slot = std::move(view);
    if (slot) {
        addToOverlayView(slot);
    } else {
        resetOverlayView();
    }
}

void KSTableViewController::setLoadingView(ui::ViewPtr view) {
    replaceStateView(loadingView_, std::move(view));
}

void KSTableViewController::setErrorView(ui::ViewPtr view) {
    replaceStateView(errorView_, std::move(view));
}

void KSTableViewController::setEmptyView(ui::ViewPtr view) {
    replaceStateView(emptyView_, std::move(view));
}

void KSTableViewController::removeFromScreenView(const ui::ViewPtr& stateView) {
    if (stateView && stateView->superview() == view()) {
        stateView->removeFromSuperview();
    }
}

std::shared_ptr<ui::View> KSTableViewController::buildLoadingView() {
    const gfx::Rect bounds = view()->bounds();
    auto loading = ui::View::create(bounds);
    loading->setBackgroundColor(gfx::Color::clearColor());

    const auto skin = KCResManager::sharedInstance();
    auto label = ui::Label::create();
    label->setFont(gfx::Font::systemFont(kLoadingFontSize));
    if (auto color = skin->colorForKey("colorOfRefreshHeaderLabel")) {
        label->setTextColor(*color);
    }
    label->setShadowColor(skin->colorForKey("colorOfRefreshHeaderLabelShadow"));
    label->setShadowOffset({0, 1});
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setLineBreakMode(gfx::LineBreakMode::Clip);
    label->setText(std::string(kLoadingViewText));
    // The height of 10000 leaves only the width as a limit. Font and text must be set before this,
    // since the measured size centres the label.
    const gfx::Size size = label->sizeThatFits({bounds.width(), 10000});
    label->setFrame({(bounds.width() - size.width) / 2, (bounds.height() - size.height) / 2, size.width, size.height});
    loading->addSubview(label);

    auto spinner = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    const gfx::Size spin = ui::ActivityIndicator::sizeForStyle(ui::ActivityIndicator::Style::Gray);
    // The label alone is centred and the spinner hangs to its left: in bounds 320 wide, a label 60
    // wide starts at 130, and a spinner 20 wide at 130 - 20 - 3 = 107.
    spinner->setFrame({label->frame().x() - spin.width - kLoadingSpinnerGap, (bounds.height() - spin.height) / 2,
                       spin.width, spin.height});
    spinner->startAnimating();
    loading->addSubview(spinner);
    return loading;
}

void KSTableViewController::showLoading(bool show) {
    if (show) {
        showEmpty(false);
        showError(false);
        // A new view is built on each call and replaces whatever the slot held, so repeated calls
        // never stack up loading views.
        setLoadingView(buildLoadingView());
        // setLoadingView has just put the view in the container; this moves it out. The emptied
        // container goes when the loading view is hidden, as replaceStateView then calls
        // resetOverlayView.
        view()->addSubview(loadingView_);
    } else {
        removeFromScreenView(loadingView_);
        setLoadingView(nullptr);
    }
}

// Hiding also empties the slot, so an error or empty view must be set again before it can be shown
// a second time.
void KSTableViewController::placeStateView(ui::ViewPtr& slot, bool show) {
    if (show && slot) {
        view()->addSubview(slot);
        return;
    }
    removeFromScreenView(slot);
    replaceStateView(slot, nullptr);
}

void KSTableViewController::showError(bool show) {
    bool content = false;
    if (show && dataSource_) {
        const auto title = dataSource_->titleForError(error_);
        const auto subtitle = dataSource_->subtitleForError(error_);
        // One non-empty text or a picture is enough. A source that overrides nothing still shows a
        // failure through its subtitle, the error's description.
        content = (title && !title->empty()) || (subtitle && !subtitle->empty()) || dataSource_->imageForError(error_);
    }
    placeStateView(errorView_, content);
}

void KSTableViewController::showEmpty(bool show) {
    if (!show) {
        setEmptyView(nullptr);
        return;
    }
    bool content = false;
    if (dataSource_) {
        const auto title = dataSource_->titleForEmpty();
        const auto subtitle = dataSource_->subtitleForEmpty();
        content = (title && !title->empty()) || (subtitle && !subtitle->empty()) || dataSource_->imageForEmpty();
    }
    placeStateView(emptyView_, content);
}

// ===== Selection and loading more

void KSTableViewController::didSelectObject(const KSObjectPtr& object, const ui::IndexPath& indexPath) {
    // Scroll stops come through here as well as taps, so an override that doesn't call this
    // version ends both ways of loading more. A null object fails the cast and is ignored.
    const auto loadMore = std::dynamic_pointer_cast<KSTableViewLoadMoreItem>(object);
    if (!loadMore || loadingData_) {
        return;
    }
    loadMore->setIsLoading(true);
    const auto& table = tableView();
    // The item is marked as loading even if the table has no load-more cell for the row at this
    // moment.
    if (auto cell = std::dynamic_pointer_cast<KSTableViewLoadMoreCell>(table->cellForRowAtIndexPath(indexPath))) {
        cell->setAnimating(true);
    }
    table->deselectRowAtIndexPath(indexPath, true);
    loadMoreAction();
}

void KSTableViewController::tryLoadMoreAt(const ui::IndexPath& indexPath) {
    if (!dataSource_) {
        return;
    }
    const auto object = dataSource_->objectForRowAtIndexPath(*tableView(), indexPath);
    if (std::dynamic_pointer_cast<KSTableViewLoadMoreItem>(object)) {
        didSelectObject(object, indexPath);
    }
}

void KSTableViewController::accessoryButtonTappedForRowWithIndexPath(ui::TableView& tableView,
                                                                     const ui::IndexPath& indexPath) {
    const auto object = dataSource_ ? dataSource_->objectForRowAtIndexPath(tableView, indexPath) : nullptr;
    std::string description = "(null)";
    if (object) {
        // typeid on a reference to the object gives the row's actual class. The demangled name
        // comes from malloc, hence std::free; if demangling fails, the raw name is logged.
        const KSTableObject& item = *object;
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(item).name(), nullptr, nullptr, &status),
                                                    std::free);
        char address[32];
        std::snprintf(address, sizeof address, "%p", static_cast<const void*>(object.get()));
        description = "<" + std::string(name && status == 0 ? name.get() : typeid(item).name()) + ": " + address + ">";
    }
    base::log(base::LogLevel::Info, " object:" + description);
}

void KSTableViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    // Without a data source the object is null, so overrides of didSelectObject must accept that.
    didSelectObject(dataSource_ ? dataSource_->objectForRowAtIndexPath(tableView, indexPath) : nullptr, indexPath);
}

void KSTableViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    KNNavigationViewController::scrollViewDidEndDecelerating(scrollView);
    if (loadingData_ || !dataSource_) {
        return;
    }
    auto& table = *tableView();
    const gfx::Point offset = scrollView.contentOffset();
    // True once the last line of content is in sight: content 1000 high in a frame of 400 passes
    // from offset 600 on. Content shorter than the frame passes at the top too.
    if (scrollView.contentSize().height - offset.y <= scrollView.frame().height()) {
        const int lastSection = std::max(dataSource_->numberOfSectionsInTableView(table) - 1, 0);
        // An empty table gives -1 here, raised to 0, so the data source can be asked for row 0 of
        // a section that has no rows.
        const int lastRow = std::max(dataSource_->numberOfRowsInSection(table, lastSection) - 1, 0);
        tryLoadMoreAt(ui::IndexPath::forRow(lastRow, lastSection));
    }
    // In a short table both tries may reach the same row; the second is refused only if
    // loadMoreAction has set loadingData_ by then.
    if (offset.y <= kLoadMoreTopReach) {
        tryLoadMoreAt(ui::IndexPath::forRow(0, 0));
    }
}

void KSTableViewController::scrollViewDidScrollToTop(ui::ScrollView& scrollView) {
    (void)scrollView;
    tryLoadMoreAt(ui::IndexPath::forRow(0, 0));
}

void KSTableViewController::scrollViewWillBeginDragging(ui::ScrollView& scrollView) {
    (void)scrollView;
    didBeginDragging();
}

void KSTableViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    KNNavigationViewController::scrollViewDidEndDragging(scrollView, decelerate);
    didEndDragging();
}

// ===== Heights

std::optional<double> KSTableViewController::heightForRowAtIndexPath(ui::TableView& tableView,
                                                                     const ui::IndexPath& indexPath) {
    if (!dataSource_) {
        return std::nullopt;
    }
    const auto object = dataSource_->objectForRowAtIndexPath(tableView, indexPath);
    // The height comes from the cell class without making a cell. cellForRowAtIndexPath picks its
    // class through the same method, so one override changes both.
    return dataSource_->cellClassForObject(tableView, object).rowHeightForObject(tableView, object);
}

std::optional<double> KSTableViewController::heightForHeaderInSection(ui::TableView& tableView, int section) {
    const auto title = dataSource_ ? dataSource_->titleForHeaderInSection(tableView, section) : std::nullopt;
    // A missing title, an empty one and a missing data source all give 0.
    return title && !title->empty() ? kTitledHeaderHeight : 0.0;
}
