/*
 * Lists people from a model that is handed in complete, and answers a tap on a row or its button
 * with a sheet for logging in or registering. The model has to be set before the view loads,
 * because loadView() reads its total once to choose between the count header and the empty
 * overlay. The table methods then read the people straight from the model and tolerate its
 * absence. Screens chosen in the sheet go on the app's root navigation stack, not on this screen's
 * own.
 */
#include "KNClasses/Friends/KNRmdFriendsForUnRegController.h"

#include "KNClasses/Floors/FriendsShared/KNFriendForFindCell.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakCallback.h"

namespace {

const std::string kUnRegCellId = "syncResultCell";
constexpr double kUnRegDeselectDelay = 0.1;

// Does nothing when there is no root stack or no screen, so callers can pass on a factory's result
// unchecked.
void pushOnRoot(std::shared_ptr<ui::ViewController> screen) {
    const auto root = KNNavigation::appRootNavController();
    if (root && screen) {
        root->pushViewController(std::move(screen), true);
    }
}

} // namespace

KNRmdFriendsForUnRegController::KNRmdFriendsForUnRegController() {
    setTitle("好友推荐");
}

// Call it before the view loads: createModel() is empty, and loadView() does not look at the total
// again later.
void KNRmdFriendsForUnRegController::initWithModel(std::shared_ptr<KNFriendsForFindModel> people) {
    setModel(std::move(people));
}

// Null when no model is set or when it is of another type; the callers here treat both as an empty
// list.
std::shared_ptr<KNFriendsForFindModel> KNRmdFriendsForUnRegController::findModel() const {
    return std::dynamic_pointer_cast<KNFriendsForFindModel>(model());
}

void KNRmdFriendsForUnRegController::loadView() {
    KNNavigationTableViewController::loadView();
    const auto& bar = navBar();
    bar->setBackButtonEnable(false);
    bar->setRightButtonEnable(true);
    const auto& done = bar->rightButton();
    done->setImage(nullptr);
    done->setImage(nullptr, ui::ControlStateHighlighted);
    done->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_complete"));
    done->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNRmdFriendsForUnRegController& screen, ui::Control&) { screen.completeAction(); }));
    const auto people = findModel();
    const int32_t total = people ? people->total() : 0;
    // An existing table header is kept as it is. Otherwise a total of 12 gives a header showing
    // 12, while a total of 0 or a missing model gives the empty overlay and no header.
    if (!tableView()->tableHeaderView()) {
        if (total != 0) {
            headerView_ = KNRmdFriendsHeaderView::create({0, 0, 320, 56}, std::string(kHeaderText), std::string(),
                                                         gfx::TextAlignment::Left);
            tableView()->setTableHeaderView(headerView_);
            headerView_->resetWithNum(total);
        } else {
            if (overlayView()) {
                overlayView()->setEmptyText(std::string(kEmptyText));
            }
            setOverlayStatus(KNOverlayView::kStatusEmpty);
        }
    }
    tableView()->setBackgroundColor(gfx::Color::whiteColor());
}

// A visitor from the login guide gets the main screen as the new root content, so there is no way
// back to the guide. Otherwise this screen is popped off the stack it is on.
void KNRmdFriendsForUnRegController::completeAction() {
    if (isFromLogin_) {
        const auto root = KNNavigation::appRootNavController();
        if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(root)) {
            // The client's own navigation class has a push that clears the stack; a plain
            // controller gets the same outcome by having its list of screens replaced.
            navigation->pushViewControllerWithClearAll(KNMainViewController::create(), true);
        } else if (root) {
            root->setViewControllers({KNMainViewController::create()}, true);
        }
        return;
    }
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

// Builds a new sheet for every tap and keeps it in logRegSheet_. The button handlers capture
// nothing, so they work without this screen; each logs its action before it opens the next screen.
void KNRmdFriendsForUnRegController::showLogReg() {
    logRegSheet_ = KVActionSheet::sheetWithTitle(std::nullopt);
    logRegSheet_->addButtonWithTitle("登录", [] {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10356");
        pushOnRoot(KNControllerFactory::createControllerWithPath(std::string(kLoginScreen)));
    });
    logRegSheet_->addButtonWithTitle("注册", [] {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10357");
        // The registration form is found by class name, and the choice opens nothing if that class
        // is not registered or has no maker.
        if (const KNControllerClass* form = KNControllerFactory::classNamed(kRegisterClass); form && form->make) {
            pushOnRoot(form->make());
        }
    });
    logRegSheet_->setCancelButtonWithTitle("取消", [] {});
    const auto app = KSAppDelegate::sharedInstance();
    // The sheet covers the whole window when the app delegate exists, and just this screen's view
    // otherwise.
    logRegSheet_->showInView(app ? std::static_pointer_cast<ui::View>(app->window()) : view(), false);
}

int KNRmdFriendsForUnRegController::numberOfRowsInSection(ui::TableView&, int) {
    const auto people = findModel();
    return people ? static_cast<int>(people->people().size()) : 0;
}

std::optional<double> KNRmdFriendsForUnRegController::heightForRowAtIndexPath(ui::TableView&,
                                                                              const ui::IndexPath& indexPath) {
    const auto people = findModel();
    const auto row = static_cast<size_t>(indexPath.row);
    // A row outside the list gives no height of its own instead of reading past the end.
    if (!people || row >= people->people().size()) {
        return std::nullopt;
    }
    return people->people()[row]->heightForCell();
}

ui::TableViewCellPtr KNRmdFriendsForUnRegController::cellForRowAtIndexPath(ui::TableView& table,
                                                                           const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<KNRmdFriendsForUnRegCell>(table.dequeueReusableCellWithIdentifier(kUnRegCellId));
    // The button's action is attached once, when the cell is made; a reused cell still has it. It
    // needs no row, since the sheet is the same for everyone.
    if (!cell) {
        cell = KNRmdFriendsForUnRegCell::create(kUnRegCellId);
        cell->addBtn()->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNRmdFriendsForUnRegController& screen, ui::Control&) { screen.showLogReg(); }));
    }
    const auto people = findModel();
    const auto row = static_cast<size_t>(indexPath.row);
    cell->resetWithFriendItem(people && row < people->people().size() ? people->people()[row] : nullptr);
    return cell;
}

void KNRmdFriendsForUnRegController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
    showLogReg();
    // The highlight stays for 0.1 seconds after the sheet is asked for. The screen may be gone by
    // then, so it is held weakly and its table is checked again.
    base::postWeakAfter(base::mainQueue(), kUnRegDeselectDelay, this,
                        [indexPath](KNRmdFriendsForUnRegController& screen) {
                            if (screen.tableView()) {
                                screen.tableView()->deselectRowAtIndexPath(indexPath, false);
                            }
                        });
}
