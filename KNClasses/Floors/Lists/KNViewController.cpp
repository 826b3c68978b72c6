/*
 * Builds the search bar and its display for the first results screen it is given and keeps them
 * for later ones, which only replace the screen inside. Clearing the screen drops both, so the
 * next one gets a new bar that has to be placed and styled again. Styling the field is a separate
 * step that works only once a search exists.
 */
#include "KNClasses/Floors/Lists/KNViewController.h"

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Skin/KCResManager.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"

KNViewController::~KNViewController() = default;

std::shared_ptr<KNNavigationTableViewController> KNViewController::searchViewController() const {
    return searchController_ ? searchController_->searchResultsViewController() : nullptr;
}

void KNViewController::setSearchViewController(std::shared_ptr<KNNavigationTableViewController> screen) {
    if (!screen) {
        if (searchController_) {
            // Others may still hold the display after reset, so the results screen is taken out of
            // it first.
            searchController_->setSearchResultsViewController(nullptr);
            searchController_.reset();
        }
        return;
    }
    if (!searchController_) {
        auto bar = ui::SearchBar::create({0, 0, UIDeviceIdentifierAddition::screenWidth(), ui::SearchBar::kHeight});
        // The skin colours the bar; the platform's own background would cover it.
        if (const ui::ViewPtr background = bar->backgroundView()) {
            background->removeFromSuperview();
        }
        bar->setBackgroundColor(KCResManager::sharedInstance()->colorForKey(kSearchBarColorKey));
        bar->sizeToFit();
        // For a screen without an owner lock() gives null, and the display would get no contents
        // screen.
        searchController_ = KNSearchDisplayController::create(
            std::move(bar), std::dynamic_pointer_cast<ui::ViewController>(weak_from_this().lock()));
    }
    searchController_->setSearchResultsViewController(std::move(screen));
}

void KNViewController::setSearchTextFieldBackground() {
    if (!searchController_) {
        return;
    }
    if (const auto& field = searchController_->searchBar()->searchField()) {
        styleSearchField(*field);
    }
}

void KNViewController::styleSearchField(ui::TextField& field) {
    auto skin = KCResManager::sharedInstance();
    field.setBackground(skin->imageForKey("search_bar_textField"));
    field.setBorderStyle(ui::TextBorderStyle::None);
    auto icon = ui::ImageView::create();
    icon->setImage(skin->imageForKey("search_bar_icon"));
    // The view is created without a frame, so it takes its size from the image set just before.
    icon->sizeToFit();
    field.setLeftView(icon);
}
