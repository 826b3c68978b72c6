/*
 * Fills a list of suggested people page by page and closes the presented screens from its right
 * bar button. loadView() prepares the bar and the grey ground, then viewDidLoad() wires the button
 * and starts the first load under a loading overlay. Later pages are asked for in
 * didSelectRowAtIndexPath(), when the row below the people is tapped.
 */
#include "KNClasses/Friends/KNRmdFriendsForSyncController.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Friends/KNFriendsScreenParts.h"

#include "platform/base/WeakCallback.h"

void KNRmdFriendsForSyncController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNRmdFriendsForSyncController>(std::string(kClassName)));
}

KNRmdFriendsForSyncController::KNRmdFriendsForSyncController() {
    setTitle("好友推荐");
    setLoadMoreEnable(true);
}

void KNRmdFriendsForSyncController::createModel() {
    setModel(std::make_shared<KNFriendsForFindModel>());
}

void KNRmdFriendsForSyncController::loadView() {
    // The call names KNNavigationTableViewController, so a loadView() of the class in between
    // would not run here.
    KNNavigationTableViewController::loadView();
    if (const auto& menu = extendViewController()) {
        menu->view()->removeFromSuperview();
    }
    const gfx::Color grey = gfx::Color::white(246.0 / 255, 1);
    view()->setBackgroundColor(grey);
    tableView()->setBackgroundColor(grey);
    const auto& bar = navBar();
    bar->setBackButtonEnable(false);
    KNFriendsScreenParts::titleButton(*bar, "完成");
}

void KNRmdFriendsForSyncController::viewDidLoad() {
    KNNavigationTableViewController::viewDidLoad();
    // The action holds the screen weakly, so the button does not keep its own screen alive.
    navBar()->rightButton()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNRmdFriendsForSyncController& screen, ui::Control&) { screen.completeAction(); }));
    model()->load(false);
    setOverlayStatus(KNOverlayView::kStatusLoading);
}

void KNRmdFriendsForSyncController::completeAction() {
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(1);
    }
}

std::shared_ptr<KNRmdFriendsHeaderView> KNRmdFriendsForSyncController::makeHeaderView() {
    return KNRmdFriendsHeaderView::create({0, 0, 320, 56}, std::string(kHeaderText), std::nullopt,
                                          gfx::TextAlignment::Left);
}

void KNRmdFriendsForSyncController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, false);
    const auto people = findModel();
    // With 20 people, rows 0 to 19 just lose their highlight. Row 20 lies past the list and asks
    // for the next page, provided the model has more.
    if (people && static_cast<size_t>(indexPath.row) >= people->people().size() && people->hasMore()) {
        resetLoadMoreCellIfneed(true);
        people->load(true);
    }
}
