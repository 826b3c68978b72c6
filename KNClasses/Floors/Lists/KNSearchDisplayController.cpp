/*
 * Turns the search display's callbacks into searches of the results screen's model and into
 * changes on the contents screen. A text change either searches at once or restarts the pause
 * timer, whose end reads the bar's text and searches then; both ways finish by relabelling the
 * empty table. The shown table is handed to the results screen, and resetResults takes it back
 * when the table hides and again when the search ends. The fade starts in the will callbacks,
 * while isSearching_ and the pan ban change in the did callbacks.
 */
#include "KNClasses/Floors/Lists/KNSearchDisplayController.h"

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/MainThread.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationItem.h"

std::shared_ptr<KNSearchDisplayController>
KNSearchDisplayController::create(std::shared_ptr<ui::SearchBar> searchBar,
                                  std::shared_ptr<ui::ViewController> contentsController) {
    auto controller = std::make_shared<KNSearchDisplayController>(base::PassKey<KNSearchDisplayController>());
    controller->display_ = ui::SearchDisplayController::create(std::move(searchBar), std::move(contentsController));
    // The display takes the controller as a shared pointer, which does not exist until make_shared
    // has returned, so this cannot move into the constructor.
    controller->display_->setDelegate(controller);
    return controller;
}

KNSearchDisplayController::~KNSearchDisplayController() {
    pauseTimer_.stop();
}

void KNSearchDisplayController::setSearchResultsDelegate(std::shared_ptr<ui::TableViewDelegate> delegate) {
    base::assertMainThread();
    // The display gets a copy first; moving the pointer before this call would hand it null.
    display_->setSearchResultsDelegate(delegate);
    knSearchResultsDelegate_ = std::move(delegate);
}

void KNSearchDisplayController::searchResultsModel(const std::optional<std::string>& text) {
    if (searchResultsViewController_ && searchResultsViewController_->model()) {
        searchResultsViewController_->model()->search(text);
    }
}

void KNSearchDisplayController::resetResults() {
    base::assertMainThread();
    // The model leaves its search while the results screen still has the table. Hiding the table
    // and ending the search both come here, so one search can run this twice.
    searchResultsModel(std::nullopt);
    if (searchResultsViewController_) {
        searchResultsViewController_->setTableView(nullptr);
    }
}

void KNSearchDisplayController::restartPauseTimer() {
    base::assertMainThread();
    const std::weak_ptr<KNSearchDisplayController> weak = weak_from_this();
    // Typing at 0, 0.3 and 0.6 seconds pushes the end from 0.4 to 0.7 to 1.0, so one search runs.
    // The weak binding lets the controller go while the timer runs.
    pauseTimer_.start(kSearchPause, false, base::bindWeak(weak, [](KNSearchDisplayController& controller) {
                          controller.searchAfterPause();
                      }));
}

void KNSearchDisplayController::searchAfterPause() {
    base::assertMainThread();
    pauseTimer_.stop();
    // The text is read now, not when the timer started.
    searchResultsModel(searchBar()->text());
    // The paused search leaves the same empty table as an immediate one: it gets the same words.
    relabelNoResultsLater();
}

void KNSearchDisplayController::relabelNoResultsLater() {
    const std::weak_ptr<KNSearchDisplayController> weak = weak_from_this();
    base::mainQueue().async([weak] {
        const auto controller = weak.lock();
        if (!controller || !controller->display_->isSearchResultsTableViewLoaded()) {
            return;
        }
        const auto& label = controller->display_->noResultsLabel();
        // Two constants share this name: the platform's is compared, this class's is written. Any
        // other text on the label stays as it is.
        if (label && label->text() == ui::SearchDisplayController::kNoResultsText) {
            label->setText(std::string(kNoResultsText));
        }
    });
}

bool KNSearchDisplayController::shouldReloadTableForSearchString(ui::SearchDisplayController&,
                                                                 std::string_view searchString) {
    base::assertMainThread();
    if (pausesBeforeSearching_) {
        restartPauseTimer();
    } else {
        searchResultsModel(std::string(searchString));
        relabelNoResultsLater();
    }
    return false;
}

bool KNSearchDisplayController::shouldReloadTableForSearchScope(ui::SearchDisplayController&, int) {
    base::assertMainThread();
    searchResultsModel(searchBar()->text());
    return false;
}

void KNSearchDisplayController::fadeTaggedSubview(double alpha) {
    const ui::ViewPtr tagged = searchBar()->viewWithTag(kFadingSubviewTag);
    // The search for the tag can return the bar itself, and fading that would hide the whole
    // search bar.
    if (!tagged || tagged == searchBar()) {
        return;
    }
    ui::View::animate(kFadeDuration, [tagged, alpha] { tagged->setAlpha(alpha); });
}

void KNSearchDisplayController::tellContentsScreenToForbidPan(bool forbid) {
    // The cast gives null both for no contents screen and for one without the interface, and then
    // nothing happens.
    if (auto* screen = dynamic_cast<KNPanGestureForbidding*>(display_->searchContentsController().get())) {
        screen->forbidPanGesture(forbid);
    }
}

void KNSearchDisplayController::searchDisplayControllerWillBeginSearch(ui::SearchDisplayController&) {
    base::assertMainThread();
    fadeTaggedSubview(0);
}

void KNSearchDisplayController::searchDisplayControllerDidBeginSearch(ui::SearchDisplayController&) {
    base::assertMainThread();
    isSearching_ = true;
    tellContentsScreenToForbidPan(true);
}

void KNSearchDisplayController::searchDisplayControllerWillEndSearch(ui::SearchDisplayController&) {
    base::assertMainThread();
    if (const auto contents = display_->searchContentsController()) {
        if (const auto& right = contents->navigationItem()->rightBarButtonItem()) {
            right->setEnabled(true);
        }
    }
    fadeTaggedSubview(1);
}

void KNSearchDisplayController::searchDisplayControllerDidEndSearch(ui::SearchDisplayController&) {
    base::assertMainThread();
    resetResults();
    isSearching_ = false;
    tellContentsScreenToForbidPan(false);
}

void KNSearchDisplayController::didShowSearchResultsTableView(ui::SearchDisplayController&, ui::TableView& tableView) {
    base::assertMainThread();
    if (searchResultsViewController_) {
        searchResultsViewController_->setTableView(
            std::dynamic_pointer_cast<ui::TableView>(tableView.shared_from_this()));
    }
}

void KNSearchDisplayController::willHideSearchResultsTableView(ui::SearchDisplayController&, ui::TableView&) {
    base::assertMainThread();
    resetResults();
}
