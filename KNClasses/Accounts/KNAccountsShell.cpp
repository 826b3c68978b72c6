#include "KNClasses/Accounts/KNAccountsShell.h"

#include "KNClasses/Accounts/KNAuthorizeViewController2.h"
#include "KNClasses/Accounts/KNRegisterGuideManager.h"
#include "KNClasses/Shell/KSAppDelegate.h"

namespace {

std::shared_ptr<ui::NavigationController> rootStack() {
    const auto delegate = KSAppDelegate::shared();
    return delegate ? delegate->rootNavViewController() : nullptr;
}

} // namespace

void KNAccountsShell::install() {
    KSShellAccounts::install(std::make_shared<KNAccountsShell>());
}

void KNAccountsShell::continueRegGuide() {
    KNRegisterGuideManager::getInstance().continueRegGuide();
}

bool KNAccountsShell::isRegGuiding() {
    return KNRegisterGuideManager::getInstance().isGuiding();
}

void KNAccountsShell::openAuthorize2(const base::Value& query) {
    if (const auto root = rootStack()) {
        KNAuthorizeViewController2::openOn(*root, query);
    }
}

void KNAccountsShell::dropSingleSignOnScreens() {
    if (const auto root = rootStack()) {
        KNAuthorizeViewController2::dropFrom(*root);
    }
}
