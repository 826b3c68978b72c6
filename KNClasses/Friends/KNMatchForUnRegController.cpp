/*
 * Runs the address-book match for a visitor without an account and replaces itself with the
 * members found. The isFromLogin_ flag decides whether the declaration offers the way straight
 * into the client, and it is handed on to the result screen.
 */
#include "KNClasses/Friends/KNMatchForUnRegController.h"

#include "KNClasses/Friends/KNRmdFriendsForUnRegController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "platform/base/WeakCallback.h"

void KNMatchForUnRegController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNMatchForUnRegController>(std::string(kClassName)));
}

KNMatchForUnRegController::KNMatchForUnRegController() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("581");
}

void KNMatchForUnRegController::loadView() {
    KNBaseMatchAddressBookController::loadView();
    navBar()->setBackButtonEnable(true);
    // The flag starts as true and is read here, so a caller that wants the screen without the skip
    // button must clear it before the view loads.
    if (isFromLogin_) {
        declareView()->resetBottomViewForUnReg();
        // The bottom view is fetched only after the reset above, which puts the one with the look
        // button in place.
        if (const auto unreg = std::dynamic_pointer_cast<KNMatchDeclareForUnregBottomView>(declareView()->bottomView())) {
            unreg->lookBtn()->addTarget(
                this, ui::ControlEventTouchUpInside,
                base::bindWeak(this, [](KNMatchForUnRegController& screen, ui::Control&) { screen.lookAction(); }));
        }
    }
}

void KNMatchForUnRegController::backToSuperView() {
    KNBaseMatchAddressBookController::backToSuperView();
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

// Replaces the whole stack, so there is no way back to the match. A root of another navigation
// class gets the same result through setViewControllers; without a root nothing happens.
void KNMatchForUnRegController::lookAction() {
    const auto root = KNNavigation::appRootNavController();
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(root)) {
        navigation->pushViewControllerWithClearAll(KNMainViewController::create(), true);
    } else if (root) {
        root->setViewControllers({KNMainViewController::create()}, true);
    }
}

void KNMatchForUnRegController::showResult(const base::Value& reply) {
    auto people = std::make_shared<KNFriendsForFindModel>();
    // The visitor's count is the list itself.
    const base::Value& list = reply.find("friend_list");
    // A reply without an array gives a total of 0.
    people->setTotal(static_cast<int32_t>(list.isArray() ? list.asArray().size() : 0));
    people->appendPeople(list);
    auto screen = KNBaseViewController::make<KNRmdFriendsForUnRegController>();
    screen->initWithModel(std::move(people));
    screen->setIsFromLogin(isFromLogin_);
    replaceTopWith(std::move(screen));
}
