/*
 * Fills the two popup rows and carries out what they ask for. Rows are added in create(), once a
 * shared_ptr owns the view, and click matches the tapped button against the two kept there.
 * Settings is handed to the delegate, while sign-out is confirmed first and then done here without
 * the delegate.
 */
#include "KNClasses/Floors/Main/KNMiniSetView.h"

#include "KNClasses/Floors/Main/KNMainScreenKinds.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

std::shared_ptr<KNMiniSetView> KNMiniSetView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNMiniSetView>(frame);
    view->setButton_ = view->addRow(0, "m_set_set", "系统设置");
    view->logoutButton_ = view->addRow(1, "m_set_logout", "注销登录");
    view->setBackgroundImageKey("m_set_bg2");
    return view;
}

void KNMiniSetView::click(ui::Button& button) {
    if (&button == setButton_.get()) {
        // Voices stop even when no delegate is set to open the settings.
        KNMainScreenKinds::get()->stopAllVoices();
        if (const auto listener = delegate()) {
            listener->enterSet(*this);
        }
    } else if (&button == logoutButton_.get()) {
        // Neither callback captures the popup, so the answer still works if the popup is gone by
        // then. The second one leaves the session as it is.
        KVAlertView::alertViewWith(
            std::string(kLogoutQuestion), std::nullopt, [] { logout(); }, [] {})
            ->show();
    }
}

void KNMiniSetView::logout() {
    const auto root = KNNavigation::appRootNavController();
    if (KNSettingManager::loginByVerifyCode()) {
        // A member who registered by phone has no password to sign in with again: set one first.
        if (const auto screen = KNMainScreenKinds::get()->makeChangePasswordScreen(); screen && root) {
            root->pushViewController(screen, true);
        }
        // The session stays open on this path, even if the password screen could not be shown.
        return;
    }
    KNSettingManager::logout();
    // The kept news feed belonged to the member who left.
    KNControllerFactory::releaseContainer();
    const auto guide = KNControllerFactory::createControllerWithPath("loginGuide");
    // By now the session has ended, so without a root or guide the member is signed out but the
    // screens stay as they were.
    if (!root || !guide) {
        return;
    }
    if (const auto navigation = std::dynamic_pointer_cast<KNNavigationController>(root)) {
        navigation->pushViewControllerWithClearAll(guide, true);
    } else {
        root->setViewControllers({guide}, true);
    }
}
