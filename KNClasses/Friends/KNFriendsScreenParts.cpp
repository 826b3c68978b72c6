/*
 * Holds free functions that several people screens share, so it keeps no state of its own; the
 * caller passes in the screen, bar or navigation to work on. The bar helpers prepare a button and
 * return it without an action. composeInvitation() alone goes on after it returns, through a
 * callback that must cope with a screen or composer that has gone. The search bar functions belong
 * together: beginning to edit turns the pan gesture off and ending it turns the gesture on again.
 */
#include "KNClasses/Friends/KNFriendsScreenParts.h"

#include "KNClasses/Floors/Components/Widgets/HUDShortcuts.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/ComposeViewController.h"

namespace KNFriendsScreenParts {

namespace {

// Does nothing when the screen has no navigation or one of another class, since the cast then
// gives null.
void setPanGestureType(const ui::ViewController& screen, int32_t type) {
    if (auto navigation = std::dynamic_pointer_cast<KNNavigationController>(screen.navigationController())) {
        navigation->setPanGestureType(type);
    }
}

} // namespace

void openHome(const std::shared_ptr<ui::NavigationController>& navigation, int64_t uid, std::optional<std::string> name,
              std::optional<std::string> headURL) {
    if (!navigation) {
        return;
    }
    // Public pages have a home of their own that takes just the id, so name and headURL are
    // dropped for them.
    if (KCUser::isPageUser(uid)) {
        HomeRoutes::kPageHome.pushOn(navigation, {uid});
        return;
    }
    // An empty address is turned into no address, so the home screen has one case of a missing
    // head to handle instead of two.
    if (headURL && headURL->empty()) {
        headURL.reset();
    }
    HomeRoutes::kUserHome.pushOn(navigation, {uid, std::move(name), std::move(headURL)});
}

ui::TableViewCellPtr inactiveLoadMoreCell(ui::TableView& tableView, std::string_view identifier) {
    const std::string name(identifier);
    auto more = tableView.dequeueReusableCellWithIdentifier(name);
    if (!more) {
        more = KNLoadMoreCell::create(ui::TableViewCellStyle::Default, name);
    }
    // Set on reused rows as well as new ones, because a dequeued row may still be active from its
    // last use.
    if (auto* loadMore = dynamic_cast<KNLoadMoreCell*>(more.get())) {
        loadMore->setActive(false);
    }
    return more;
}

std::shared_ptr<ui::Button> confirmingListLook(KNNavigationTableViewController& screen, const std::string& title) {
    if (const auto& menu = screen.extendViewController()) {
        menu->view()->removeFromSuperview();
    }
    // A skin without this colour key gives a white ground.
    screen.tableView()->setBackgroundColor(
        KCResManager::sharedInstance()->colorForKey("38aFriendListBackgroundColor").value_or(gfx::Color::whiteColor()));
    screen.setTitle(title);
    const auto& bar = screen.navBar();
    bar->setBackButtonEnable(false);
    bar->backButton()->setHidden(true);
    return titleButton(*bar, "确定");
}

std::shared_ptr<ui::Button> titleButton(KNNavigationBar& bar, const std::string& title) {
    bar.setRightButtonEnable(true);
    const auto& button = bar.rightButton();
    // Both states lose their image; otherwise the bar's former icon would stay beside the title,
    // or come back while the button is pressed.
    button->setImage(nullptr);
    button->setImage(nullptr, ui::ControlStateHighlighted);
    KCResManager::sharedInstance()->setButton(button.get(), "3NavigationBarTitleButton", false);
    button->setTitle(title, ui::ControlStateNormal);
    // Wide enough for two characters.
    button->setFrame({0, 0, 60, 30});
    return button;
}

void composeInvitation(ui::ViewController& screen, const std::string& body, const std::string& recipient,
                       bool dismissAnimated) {
    const auto skin = KCResManager::sharedInstance();
    // Read once here and captured below, so the dimming is put back only if this call was made
    // under the night skin, even if the skin changes while the composer is open.
    const bool night = skin->skinType() == KCResManager::kSkinTypeNight;
    if (night && skin->brightnessView()) {
        skin->brightnessView()->setAlpha(0);
    }
    const std::weak_ptr<ui::View> weakView = screen.view();
    // The callback has to be handed over before the composer exists, so it gets this holder, which
    // is filled once the sheet is made. The pointer inside is weak because the sheet would
    // otherwise own itself through its own callback.
    const auto shown = std::make_shared<std::weak_ptr<ui::ComposeViewController>>();
    const auto sheet = ui::ComposeViewController::message(
        recipient.empty() ? std::vector<std::string>() : std::vector<std::string>{recipient}, body,
        [weakView, shown, night, dismissAnimated](device::MessageComposeResult result) {
            const auto skin = KCResManager::sharedInstance();
            if (night && skin->brightnessView()) {
                skin->brightnessView()->setAlpha(0.3);
            }
            if (const auto composer = shown->lock()) {
                composer->dismissModalViewControllerAnimated(dismissAnimated);
            }
            // Any other result, such as a cancelled message, ends with the dismissal above and
            // leaves no record or notice.
            if (result == device::MessageComposeResult::Sent) {
                KNStatistician::sharedStatistican()->addRecordFlushingImmediately(
                    "addFriend", base::Array{base::Value("9")}, "");
            } else if (result == device::MessageComposeResult::Failed) {
                if (const auto view = weakView.lock()) {
                    HUDShortcuts::showHUDWithFrame({0, 0, gfx::Screen::size().width, 140}, view,
                                                   std::string("短信发送失败"), 1.5);
                }
            }
        });
    *shown = sheet;
    const auto navigation = screen.navigationController();
    // Presenting from the navigation covers its bar too; a screen outside a navigation presents
    // the sheet itself.
    ui::ViewController& presenter = navigation ? static_cast<ui::ViewController&>(*navigation) : screen;
    presenter.presentModalViewController(sheet, true);
}

void searchBarBeganEditing(ui::SearchBar& searchBar, const ui::ViewController& screen) {
    searchBar.setShowsCancelButton(true, true);
    setPanGestureType(screen, KNNavigationController::kPanGestureNone);
}

void searchBarEndedEditing(const ui::ViewController& screen) {
    setPanGestureType(screen, KNNavigationController::kPanGestureWholeView);
}

// Gives up the focus and hides the button at once, without animation. The pan gesture is not
// touched here; searchBarEndedEditing() restores it.
void searchBarCancelled(ui::SearchBar& searchBar) {
    searchBar.setShowsCancelButton(false, false);
    searchBar.resignFirstResponder();
}

} // namespace KNFriendsScreenParts
