#pragma once
// A model screen that can offer a search: setSearchViewController makes a search bar and the search display
// that passes its text to the model of the given results screen. The screen places the bar in its own layout
// (searchDisplayController()->searchBar()). Portrait only.
//
// setSearchViewController needs the screen owned (KNBaseViewController::make). Main thread only.

#include "KNClasses/Floors/Lists/KNModelViewController.h"
#include "KNClasses/Floors/Lists/KNSearchDisplayController.h"

#include <memory>

class KNNavigationTableViewController;

class KNViewController : public KNModelViewController {
public:
    static constexpr std::string_view kSearchBarColorKey = "17aSearchBarBackgroundColor";

    KNViewController() = default;
    ~KNViewController() override;

    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return orientation == ui::InterfaceOrientation::Portrait;
    }

    // The results screen, or nullptr without a search.
    std::shared_ptr<KNNavigationTableViewController> searchViewController() const;
    // nullptr ends the search display; otherwise the display (made once) searches through `screen`'s model.
    void setSearchViewController(std::shared_ptr<KNNavigationTableViewController> screen);
    const std::shared_ptr<KNSearchDisplayController>& searchDisplayController() const { return searchController_; }
    // The friends lists' look of the search field: the skin's field ground and magnifier, no border. Nothing
    // without a search.
    void setSearchTextFieldBackground();
    // That look on any search field.
    static void styleSearchField(ui::TextField& field);

private:
    std::shared_ptr<KNSearchDisplayController> searchController_;
};
