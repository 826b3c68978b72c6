/*
 * Passes the shell's requests on to the registration guide and to the two single-sign-on forms.
 * install() puts both adapters into their slots, and the shell's calls arrive through those. The
 * adapters store no guide or screen state: the guide manager is asked on every call, and the root
 * navigation controller is fetched anew each time it is needed.
 */
#include "KNClasses/Accounts/KNAccountsShell.h"

#include "KNClasses/Accounts/KNAuthorizeViewController1.h"
#include "KNClasses/Accounts/KNAuthorizeViewController2.h"
#include "KNClasses/Accounts/KNRegisterGuideManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

namespace {

// Null without an application delegate; the callers then do nothing and report nothing.
std::shared_ptr<ui::NavigationController> rootStack() {
    const auto delegate = KSAppDelegate::sharedInstance();
    return delegate ? delegate->rootNavViewController() : nullptr;
}

} // namespace

void KNAccountsShell::install() {
    KSShellAccounts::install(std::make_shared<KNAccountsShell>());
    KSShellAppAuthorize::install(std::make_shared<KNAppAuthorizeShell>());
}

void KNAccountsShell::continueRegGuide() {
    sequence_.check();
    KNRegisterGuideManager::sharedInstance().continueRegGuide();
}

void KNAccountsShell::finishRegGuide() {
    sequence_.check();
    KNRegisterGuideManager::sharedInstance().enterMainViewController();
}

bool KNAccountsShell::isRegGuiding() {
    sequence_.check();
    return KNRegisterGuideManager::sharedInstance().isGuiding();
}

void KNAccountsShell::openAuthorize2(const base::Value& query) {
    sequence_.check();
    if (const auto root = rootStack()) {
        KNAuthorizeViewController2::openOn(*root, query);
    }
}

void KNAccountsShell::dropSingleSignOnScreens() {
    sequence_.check();
    if (const auto root = rootStack()) {
        KNAuthorizeViewController2::dropFrom(*root);
        KNAuthorizeViewController1::dropFrom(*root);
    }
}

std::optional<std::string> KNAppAuthorizeShell::singleSignOnAppId(const base::Value& query) {
    auto appId = KNSSOInfo::initWithQuery(query)->appId;
    // An id that is present but empty counts as absent, so a caller has one case to test.
    if (!appId || appId->empty()) {
        return std::nullopt;
    }
    return appId;
}

void KNAppAuthorizeShell::openAuthorize1(const base::Value& query) {
    if (const auto root = rootStack()) {
        KNAuthorizeViewController1::openOn(*root, query);
    }
}
