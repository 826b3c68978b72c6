/*
 * Moves a screen between three states: no search, an active search with empty text under a dimming
 * view, and an active search with text under a results table. setActive opens and closes the
 * search, and the bar's text reports swap the dimming view and the table in between. The flags
 * active_, showingResults_ and dimmingShown_ record the state and make repeated calls harmless, so
 * they are set at chosen points around the delegate calls. The closing Did callbacks of an
 * animated change come from a delayed call. Objects must be made through create, since the methods
 * rely on shared ownership.
 */
#include "platform/base/MainThread.h"
#include "platform/ui/SearchDisplayController.h"

#include "platform/ui/Touch.h"

#include <algorithm>

namespace ui {

// The results table: after every reload, whoever made it, it tells the controller to show or hide the label
// for no results.
class SearchDisplayController::ResultsTable : public TableView {
public:
    // The owner is weak because the controller owns the table; a strong pointer would keep both
    // alive forever.
    ResultsTable(const gfx::Rect& frame, std::weak_ptr<SearchDisplayController> owner)
        : TableView(frame, TableViewStyle::Plain), owner_(std::move(owner)) {}

    void reloadData() override {
        // The base class reloads first, so that the rows counted for the label are the new ones.
        TableView::reloadData();
        if (auto owner = owner_.lock()) {
            owner->resultsDidReload();
        }
    }

private:
    std::weak_ptr<SearchDisplayController> owner_;
};

// Dims the screen while the search text is empty; a tap on it ends the search.
class SearchDisplayController::Dimming : public View {
public:
    explicit Dimming(std::weak_ptr<SearchDisplayController> owner) : owner_(std::move(owner)) {
        setBackgroundColor(gfx::Color::blackColor());
    }
    void touchesBegan(const TouchSet&, const Event&) override {}
    void touchesMoved(const TouchSet&, const Event&) override {}
    void touchesCancelled(const TouchSet&, const Event&) override {}
    // Only a touch that ends closes the search; one that begins, moves or is cancelled does
    // nothing.
    void touchesEnded(const TouchSet&, const Event&) override {
        if (auto owner = owner_.lock()) {
            owner->setActive(false, true);
        }
    }

private:
    std::weak_ptr<SearchDisplayController> owner_;
};

std::shared_ptr<SearchDisplayController> SearchDisplayController::create(std::shared_ptr<SearchBar> searchBar,
                                                                         std::shared_ptr<ViewController> contents) {
    auto controller = std::make_shared<SearchDisplayController>(base::PassKey<SearchDisplayController>(),
                                                                std::move(searchBar), std::move(contents));
    // The back link needs the finished shared pointer, so the constructor cannot set it. The bar
    // holds it weakly while the controller owns the bar, which avoids a cycle. The bar must not be
    // null.
    controller->searchBar_->displayController_ = controller;
    return controller;
}

SearchDisplayController::SearchDisplayController(base::PassKey<SearchDisplayController>,
                                                 std::shared_ptr<SearchBar> searchBar,
                                                 std::shared_ptr<ViewController> contents)
    : searchBar_(std::move(searchBar)), contents_(contents) {}

SearchDisplayController::~SearchDisplayController() {
    // Only a table that was really made is reported as unloaded. The controller is already
    // expiring here, so the delegate must not call anything that needs shared_from_this, such as a
    // setActive that changes the state.
    if (table_) {
        if (auto d = delegate()) {
            d->willUnloadSearchResultsTableView(*this, *table_);
        }
        table_->removeFromSuperview();
    }
    if (dimming_) {
        // The host view holds its subviews, so the dimming view would stay on the screen without
        // this.
        dimming_->removeFromSuperview();
    }
}

void SearchDisplayController::setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    base::assertMainThread();
    // Remembered as well as passed on, so it can be set before the table exists;
    // searchResultsTableView hands it over later.
    resultsDataSource_ = dataSource;
    if (table_) {
        table_->setDataSource(std::move(dataSource));
    }
}

void SearchDisplayController::setSearchResultsDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    base::assertMainThread();
    resultsDelegate_ = delegate;
    if (table_) {
        table_->setDelegate(std::move(delegate));
    }
}

const std::shared_ptr<TableView>& SearchDisplayController::searchResultsTableView() {
    base::assertMainThread();
    if (!table_) {
        table_ = std::make_shared<ResultsTable>(gfx::Rect{}, weak_from_this());
        table_->setDataSource(resultsDataSource_);
        table_->setDelegate(resultsDelegate_);
        // The label is made before the delegate hears of the table, because a reload from
        // didLoadSearchResultsTableView would reach resultsDidReload, which uses the label.
        noResults_ = Label::create();
        noResults_->setText(std::string(kNoResultsText));
        noResults_->setFont(gfx::Font::boldSystemFont(20));
        noResults_->setTextColor(gfx::Color::white(0.6));
        noResults_->setBackgroundColor(std::nullopt);
        noResults_->setTextAlignment(gfx::TextAlignment::Center);
        noResults_->setAutoresizingMask(AutoresizingFlexibleWidth);
        noResults_->setHidden(true);
        table_->addSubview(noResults_);
        if (auto d = delegate()) {
            d->didLoadSearchResultsTableView(*this, *table_);
        }
    }
    return table_;
}

const std::shared_ptr<Label>& SearchDisplayController::noResultsLabel() {
    base::assertMainThread();
    // Called for its side effect: the label is created together with the table.
    searchResultsTableView();
    return noResults_;
}

void SearchDisplayController::resultsDidReload() {
    int rows = 0;
    // Adds up the rows of the sections. Sections of 0 and 3 rows give 3 and hide the label; no
    // sections, or only empty ones, give 0 and show it.
    for (int s = 0; s < table_->numberOfSections(); ++s) {
        rows += table_->numberOfRowsInSection(s);
    }
    // Set at each reload because the table starts with an empty frame and gets its width later.
    noResults_->setFrame({0, 60, table_->bounds().width(), 30});
    noResults_->setHidden(rows > 0);
}

// --- Placement

std::shared_ptr<View> SearchDisplayController::host() const {
    const auto contents = contents_.lock();
    if (!contents) {
        return nullptr;
    }
    std::shared_ptr<View> view = contents->view();
    // A scrolling contents view would carry them away with its content.
    if (dynamic_cast<ScrollView*>(view.get()) && view->superview()) {
        return view->superview();
    }
    return view;
}

gfx::Rect SearchDisplayController::coveredFrame(const View& host) const {
    const gfx::Rect bar = searchBar_->convertRectTo(searchBar_->bounds(), &host);
    const gfx::Rect b = host.bounds();
    // Clamping keeps the height from going negative. In a host 480 high, a bar ending at y 108
    // gives top 108 and height 372; a bar scrolled above the host gives the full 480, and one
    // below it gives 0.
    const double top = std::clamp(bar.maxY(), b.minY(), b.maxY());
    return {b.x(), top, b.width(), b.maxY() - top};
}

void SearchDisplayController::showDimming(bool animated) {
    const auto where = host();
    if (!where) {
        return;
    }
    if (!dimming_) {
        dimming_ = std::make_shared<Dimming>(weak_from_this());
    }
    dimming_->setFrame(coveredFrame(*where));
    // Added and made clear only when newly shown or when the host has changed. A dimming view
    // already in place keeps its alpha, so a repeated call does not make it flash.
    if (!dimmingShown_ || dimming_->superview() != where) {
        where->addSubview(dimming_);
        dimming_->setAlpha(0);
    }
    dimmingShown_ = true;
    auto view = dimming_;
    if (animated) {
        View::animate(kAnimationDuration, [view] { view->setAlpha(kDimmingAlpha); });
    } else {
        view->setAlpha(kDimmingAlpha);
    }
}

void SearchDisplayController::hideDimming(bool animated) {
    if (!dimmingShown_) {
        return;
    }
    // Cleared before the animation so that the completion can tell whether showDimming has run
    // again meanwhile.
    dimmingShown_ = false;
    auto view = dimming_;
    if (!animated) {
        view->removeFromSuperview();
        return;
    }
    View::animate(
        kAnimationDuration, [view] { view->setAlpha(0); },
        [weak = weak_from_this(), view](bool) {
            auto self = weak.lock();
            // If the dimming was shown again during the fade, the view must stay. If the
            // controller has gone, it is still removed, which is why the view itself is captured.
            if (!self || !self->dimmingShown_) {
                view->removeFromSuperview();
            }
        });
}

void SearchDisplayController::showResults() {
    if (showingResults_) {
        return;
    }
    const auto where = host();
    if (!where) {
        return;
    }
    // Delegate calls may release the controller, so it is held until the method ends.
    auto keepAlive = shared_from_this();
    auto table = searchResultsTableView();
    table->setFrame(coveredFrame(*where));
    if (auto d = delegate()) {
        d->willShowSearchResultsTableView(*this, *table);
    }
    where->addSubview(table);
    // Set before the didShow call, so the delegate sees isShowingSearchResults as true. The
    // dimming goes without animation, since the table already covers the same area.
    showingResults_ = true;
    hideDimming(false);
    if (auto d = delegate()) {
        d->didShowSearchResultsTableView(*this, *table);
    }
}

void SearchDisplayController::hideResults() {
    if (!showingResults_) {
        return;
    }
    auto keepAlive = shared_from_this();
    if (auto d = delegate()) {
        d->willHideSearchResultsTableView(*this, *table_);
    }
    // Taken off the screen but kept in table_, so the next search uses the same table again.
    table_->removeFromSuperview();
    showingResults_ = false;
    if (auto d = delegate()) {
        d->didHideSearchResultsTableView(*this, *table_);
    }
}

// --- Activity

void SearchDisplayController::afterTransition(bool animated, std::function<void(SearchDisplayController&)> then) {
    if (!animated) {
        // Drops a callback still waiting from an earlier animated change, so it cannot arrive
        // after this immediate one.
        transition_.cancel();
        then(*this);
        return;
    }
    transition_ = base::RunLoop::main().performAfterDelay(
        kAnimationDuration,
        [weak = weak_from_this(), then = std::move(then)] {
            if (auto self = weak.lock()) {
                then(*self);
            }
        },
        base::RunLoopMode::Common);
}

void SearchDisplayController::setActive(bool active, bool animated) {
    base::assertMainThread();
    // Also stops re-entry: making the field first responder below leads back here through
    // searchBarDidBeginEditing, and by then active_ is already true.
    if (active == active_) {
        return;
    }
    auto keepAlive = shared_from_this();
    if (active) {
        if (auto d = delegate()) {
            d->searchDisplayControllerWillBeginSearch(*this);
        }
        active_ = true;
        searchBar_->setShowsCancelButton(true, animated);
        // The bar grows before the dimming or the table is placed, because coveredFrame reads its
        // bounds. With a scope bar the covered area starts 88 points below the bar's top, not 44.
        if (!searchBar_->scopeButtonTitles().empty()) {
            searchBar_->setShowsScopeBar(true);
            searchBar_->sizeToFit();
        }
        if (!searchBar_->isEditing()) {
            searchBar_->becomeFirstResponder();
        }
        if (searchBar_->text().empty()) {
            showDimming(animated);
        } else {
            // Text that was there before the search began is treated like newly typed text, so the
            // table appears at once.
            searchBarTextDidChange(searchBar_->text());
        }
        afterTransition(animated, [](SearchDisplayController& self) {
            if (auto d = self.delegate()) {
                d->searchDisplayControllerDidBeginSearch(self);
            }
        });
        return;
    }
    if (auto d = delegate()) {
        d->searchDisplayControllerWillEndSearch(*this);
    }
    // Must come before the text is emptied. setText reports the change back to
    // searchBarTextDidChange, which would otherwise bring up the dimming view again in the middle
    // of closing.
    active_ = false;
    searchBar_->setText("");
    hideResults();
    hideDimming(animated);
    searchBar_->setShowsCancelButton(false, animated);
    if (searchBar_->showsScopeBar()) {
        searchBar_->setShowsScopeBar(false);
        searchBar_->sizeToFit();
    }
    searchBar_->resignFirstResponder();
    afterTransition(animated, [](SearchDisplayController& self) {
        if (auto d = self.delegate()) {
            d->searchDisplayControllerDidEndSearch(self);
        }
    });
}

void SearchDisplayController::searchBarDidBeginEditing() {
    setActive(true, true);
}

void SearchDisplayController::searchBarTextDidChange(std::string_view text) {
    if (!active_) {
        return;
    }
    auto keepAlive = shared_from_this();
    if (text.empty()) {
        hideResults();
        showDimming(false);
        return;
    }
    const auto d = delegate();
    // Asked before the table is shown, so the delegate can prepare its rows first. If it answers
    // false, the old rows stay until the screen reloads the table itself, and that reload updates
    // the label too.
    const bool reload = !d || d->shouldReloadTableForSearchString(*this, text);
    showResults();
    // The table can still be missing here, when there was no host to show it in.
    if (reload && table_) {
        table_->reloadData();
    }
}

void SearchDisplayController::searchBarCancelButtonClicked() {
    setActive(false, true);
}

void SearchDisplayController::searchBarScopeDidChange(int scope) {
    // With an empty text the dimming view is up instead of the table, so a new scope has no
    // results to refresh.
    if (!active_ || searchBar_->text().empty()) {
        return;
    }
    auto keepAlive = shared_from_this();
    const auto d = delegate();
    if ((!d || d->shouldReloadTableForSearchScope(*this, scope)) && table_) {
        table_->reloadData();
    }
}

} // namespace ui
