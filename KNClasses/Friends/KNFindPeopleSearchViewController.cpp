/*
 * Adds a search bar and an advanced-search button to the online people search it inherits. The bar
 * sits in the table's header with the screen as its delegate: a search writes the text into the
 * inherited model and starts a load there. The button instead opens a web page, its address built
 * from the user's ticket and the client's settings, as a modal screen on the app's root
 * controller.
 */
#include "KNClasses/Friends/KNFindPeopleSearchViewController.h"

#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"
#include "KNClasses/Friends/FriendsRoutes.h"
#include "KNClasses/Friends/KNFriendsScreenParts.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NSStringNetvaneKitAdditions.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/TableView.h"

void KNFindPeopleSearchViewController::registerClass() {
    const std::string name(FriendsRoutes::kFindPeopleSearch.name);
    KNControllerFactory::registerClass(KNControllerClass::of<KNFindPeopleSearchViewController>(name));
    KNControllerFactory::registerControllerWithURL(name, name);
}

// Each value is encoded on its own, so an & or = inside one cannot split the query. A missing
// ticket or configuration leaves its value empty but keeps the parameter.
std::string KNFindPeopleSearchViewController::advancedSearchURL() {
    const auto config = KCConfig::globalConfig();
    const std::string query =
        "?sid=" + NSStringNetvaneKitAdditions::urlEncodedString(KCMainUser::sharedInstance()->ticket().value_or("")) +
        "&client_info=" + NSStringNetvaneKitAdditions::urlEncodedString(config ? config->clientInfo() : "") +
        "&appid=" + NSStringNetvaneKitAdditions::urlEncodedString(config ? config->appId() : "") + "&no_share=1";
    return KCConfig::urlForHost("mobileWeb", std::string(kAdvancedPath) + query);
}

void KNFindPeopleSearchViewController::loadView() {
    KNFriendsOnlineSearchViewController::loadView();
    const auto skin = KCResManager::sharedInstance();
    searchBar_ = ui::SearchBar::create({0, 0, tableView()->bounds().width(), 44});
    // The bar's own background is taken out so that the skin colour set next can show.
    if (const auto backgroundView = searchBar_->backgroundView()) {
        backgroundView->removeFromSuperview();
    }
    searchBar_->setBackgroundColor(skin->colorForKey("17aSearchBarBackgroundColor").value_or(gfx::Color::grayColor()));
    searchBar_->sizeToFit();
    searchBar_->setPlaceholder(std::string(kPlaceholder));
    // The delegate interface is reached from the screen's own shared pointer, so the screen must
    // already be owned by one.
    searchBar_->setDelegate(std::dynamic_pointer_cast<ui::SearchBarDelegate>(shared_from_this()));
    // This class looks at the sign-in once, as the view loads. Signed out, this placeholder
    // replaces the one set above.
    if (!KCMainUser::sharedInstance()->checkLoginInfo()) {
        searchBar_->setUserInteractionEnabled(false);
        searchBar_->setPlaceholder(std::string(kSignedOutPlaceholder));
    }
    tableView()->setTableHeaderView(searchBar_);

    if (const auto& bar = navBar()) {
        bar->setRightButtonEnable(true);
        const auto& button = bar->rightButton();
        button->setFrame({button->frame().x(), button->frame().y(), 90, 44});
        button->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"),
                                   ui::ControlStateNormal);
        skin->setButton(button.get(), "3NavigationBarTitleButton", false);
        button->setTitle(std::string(kAdvancedTitle), ui::ControlStateNormal);
        // Bound weakly, so the button's handler does not keep the screen alive.
        button->addTarget(this, ui::ControlEventTouchUpInside,
                          base::bindWeak(this, [](KNFindPeopleSearchViewController& screen, ui::Control&) {
                              screen.navBarRightBtnAction();
                          }));
    }
}

void KNFindPeopleSearchViewController::kelvorViewDidUnload() {
    // loadView makes a new bar, so the old one is let go with the view.
    searchBar_ = nullptr;
    KNFriendsOnlineSearchViewController::kelvorViewDidUnload();
}

void KNFindPeopleSearchViewController::navBarRightBtnAction() {
    auto page = std::make_shared<KNTesWebViewController>(advancedSearchURL());
    page->setTitle(std::string(kAdvancedPageTitle));
    const auto root = KNNavigation::appRootNavController();
    if (root) {
        // One modal screen at a time: the advanced search takes the place of any other.
        if (root->presentedViewController()) {
            // Without animation, so that the next present does not meet a dismissal still running.
            root->dismissModalViewControllerAnimated(false);
        }
        root->presentModalViewController(KNNavigationController::createWithCustomRoot(page), true);
    }
    // Recorded for the press itself, even when there is no root controller to show the page.
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("search", base::Array{base::Value("1")}, "0", false);
}

void KNFindPeopleSearchViewController::searchBarSearchButtonClicked(ui::SearchBar& searchBar) {
    if (const auto people = onlineModel()) {
        // loadForFindPeople is not given the text, so the name has to be in the model before it
        // starts.
        people->setSearchName(searchBar.text());
        people->loadForFindPeople(false);
    }
    // The keyboard and the cancel button go away with or without a model.
    searchBar.resignFirstResponder();
    searchBar.setShowsCancelButton(false, false);
}

void KNFindPeopleSearchViewController::searchBarCancelButtonClicked(ui::SearchBar& searchBar) {
    KNFriendsScreenParts::searchBarCancelled(searchBar);
}

void KNFindPeopleSearchViewController::searchBarTextDidBeginEditing(ui::SearchBar& searchBar) {
    KNFriendsScreenParts::searchBarBeganEditing(searchBar, *this);
}

void KNFindPeopleSearchViewController::searchBarTextDidEndEditing(ui::SearchBar&) {
    KNFriendsScreenParts::searchBarEndedEditing(*this);
}

void KNFindPeopleSearchViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    const auto people = onlineModel();
    // Without a further page the base's trigger would only ask for the last one again.
    if (!people || !people->hasMore()) {
        // A missing model ends it here too, so the base's handler runs only while hasMore holds.
        return;
    }
    KNFriendsOnlineSearchViewController::scrollViewDidEndDecelerating(scrollView);
}
