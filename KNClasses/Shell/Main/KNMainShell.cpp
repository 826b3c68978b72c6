/*
 * Fills the shell's hook table with the container, navigation and alert operations of the main
 * screens, so that the shell can use them without including them. install() first makes sure that
 * a set of screen kinds exists, then assigns the hooks. The lambdas capture nothing: they look up
 * the container or navigation controller when called, so a root replaced later is still found.
 * Those that need a container and find none do nothing or give an empty answer.
 */
#include "KNClasses/Shell/Main/KNMainShell.h"

#include "KNClasses/Shell/Main/KCStartupScreens.h"
#include "KNClasses/Shell/Main/KNControllerFactory.h"
#include "KNClasses/Shell/Main/KNMainViewController.h"
#include "KNClasses/Shell/Main/KNNavURLUtil.h"
#include "KNClasses/Shell/Main/KNNavigation.h"
#include "KNClasses/Shell/Main/KNRegisteredScreenKinds.h"

#include "KNClasses/Components/Alert/KVAlertView.h"
#include "KNClasses/Shell/KSShellHooks.h"

namespace {

constexpr std::string_view kNewsFeedClass = "KNNewsFeedNativeViewController";

// A path that cannot be built gives an empty string, so the list still has one entry.
std::vector<std::string> loginGuideURL() {
    return {KNNavURLUtil::buildURLWithPath("loginGuide", base::Value()).value_or(std::string())};
}

} // namespace

void KNMainShell::install() {
    // Kinds installed earlier are kept; a caller that wants its own must install them before this
    // runs.
    if (!KNNavigationScreenKinds::current()) {
        KNNavigationScreenKinds::install(std::make_shared<KNRegisteredScreenKinds>());
    }
    KSShellHooks& hooks = KSShellHooks::shared();
    hooks.registerViewControllerURLs = [] { KCStartupScreens::registerViewControllerURLs(); };
    hooks.releaseContainer = [] { KNControllerFactory::releaseContainer(); };
    hooks.showAlert = [](const std::optional<std::string>& title, const std::optional<std::string>& message,
                         const std::string& doneTitle, std::function<void()> done,
                         const std::optional<std::string>& cancelTitle) {
        // A cancel button needs a block of its own; it only closes the alert.
        KVAlertView::Block cancel;
        if (cancelTitle) {
            cancel = [] {};
        }
        // Without a cancel title the alert gets an empty string and a null block together.
        KVAlertView::alertViewWith(title, message, doneTitle, std::move(done), cancelTitle.value_or(std::string()),
                                   std::move(cancel))
            ->show();
    };
    hooks.openLoginGuideRoot = [] { KNNavigation::openRootWithOutMainController(loginGuideURL()); };
    hooks.showLoginGuide = [] { KNNavigation::openRootWithOutMainController(loginGuideURL()); };
    hooks.openEmptyRoot = [] { KNNavigation::openRootWithOutMainController({}); };
    hooks.openDefaultMainRoot = [] { KNNavigation::enterMainViewController(); };
    hooks.showIMNavigator = [] { KNNavigation::showIMNavigatorAnimated(false); };
    hooks.hasMainViewController = [] { return KNNavigation::mainViewController() != nullptr; };
    hooks.activeContentLeft = []() -> std::optional<double> {
        const auto container = KNNavigation::mainViewController();
        // A container without active content also answers nothing, because 0 would read as a real
        // position.
        if (!container || !container->activeContentViewController()) {
            return std::nullopt;
        }
        return container->contentLeft();
    };
    hooks.setActiveContentLeft = [](double left) {
        if (const auto container = KNNavigation::mainViewController()) {
            container->setContentLeft(left);
        }
    };
    hooks.revealContentView = [] {
        if (const auto container = KNNavigation::mainViewController()) {
            container->revealContentView(false);
        }
    };
    hooks.revealCatalogView = [] {
        if (const auto container = KNNavigation::mainViewController()) {
            container->revealCatalogView();
        }
    };
    hooks.dismissRootModal = [] {
        const auto root = KNNavigation::appRootNavController();
        if (root && root->presentedViewController()) {
            root->dismissModalViewControllerAnimated(false);
        }
    };
    hooks.makeModalNavigationController = [](const std::shared_ptr<ui::ViewController>& root) {
        auto navigation = KNNavigationController::create(root);
        navigation->setNavigationBarHidden(true, false);
        return std::static_pointer_cast<ui::NavigationController>(navigation);
    };
    hooks.showNewsFeedTipIcon = [](int64_t count, const std::string& dotName) {
        const auto content = KNNavigation::navigationControllerForLeftNav();
        // The size is tested before front() is called, which is undefined on an empty stack. With
        // a screen pushed over the feed the size is 2 and the icon is not shown.
        if (!content || content->viewControllers().size() != 1 ||
            !KNControllerFactory::isKindOfClass(content->viewControllers().front().get(), kNewsFeedClass)) {
            return;
        }
        content->showTipIcon(static_cast<int32_t>(count), dotName);
    };
}
