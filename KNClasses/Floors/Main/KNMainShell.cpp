/*
 * Connects the shell's screen questions to the root container and the navigation operations.
 * RootScreens keeps no state: it looks the container up through KNNavigation on each call, so a
 * root exchanged in the meantime is picked up, and calls that need a container do nothing, or
 * answer nullopt or false, when there is none. A launch goes to the notification routing first,
 * then to the default main root for a signed-in member. install() puts the object in its slot.
 */
#include "KNClasses/Floors/Main/KNMainShell.h"

#include "KNClasses/Floors/Main/KCStartupScreens.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavURLUtil.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Main/KNRegisteredScreenKinds.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/ui/Application.h"

namespace {

constexpr std::string_view kNewsFeedClass = "KNNewsFeedNativeViewController";

std::vector<std::string> loginGuideURL() {
    // The list has one entry in either case: a URL that can't be built becomes an empty string,
    // not the empty list that openEmptyRoot passes.
    return {KNNavURLUtil::buildURLWithPath("loginGuide", base::Value()).value_or(std::string())};
}

// The shell's screens answered by the root container and the navigation of this library.
class RootScreens final : public KSShellScreens {
public:
    void registerViewControllerURLs() override { KCStartupScreens::registerViewControllerURLs(); }
    void releaseContainer() override { KNControllerFactory::releaseContainer(); }
    void showAlert(const std::optional<std::string>& title, const std::optional<std::string>& message,
                   const std::string& doneTitle, std::function<void()> done,
                   const std::optional<std::string>& cancelTitle) override {
        // A cancel button needs a block of its own; it only closes the alert.
        KVAlertView::Block cancel;
        // Title and block go together: without a cancel title the alert gets an empty string and
        // an empty block.
        if (cancelTitle) {
            cancel = [] {};
        }
        KVAlertView::alertViewWith(title, message, doneTitle, std::move(done), cancelTitle.value_or(std::string()),
                                   std::move(cancel))
            ->show();
    }
    // The screens that pushes and local notifications name belong to the notification routing; a launch it
    // leaves opens the main container on its default screen.
    void operatorOnApplicationLaunch(const ui::LaunchOptions& options) override {
        auto& application = ui::Application::sharedInstance();
        // 1 then 0 clears the delivered notifications too.
        application.setApplicationIconBadgeNumber(1);
        application.setApplicationIconBadgeNumber(0);
        // A true answer means the routing has taken the launch, so the default root must not be
        // opened over it. The badge is reset before this return and so on both paths.
        if (KSShellNotifications::get()->operatorOnApplicationLaunch(options)) {
            return;
        }
        if (KCMainUser::sharedInstance()->checkLoginInfo()) {
            KNNavigation::openRootWithMainController({KNNavURLUtil::defaultURL()});
        }
    }
    void openLoginGuideRoot() override { KNNavigation::openRootWithOutMainController(loginGuideURL()); }
    void showLoginGuide() override { KNNavigation::openRootWithOutMainController(loginGuideURL()); }
    void openEmptyRoot() override { KNNavigation::openRootWithOutMainController({}); }
    std::shared_ptr<ui::NavigationController> appRootNavController() override {
        return KNNavigation::appRootNavController();
    }
    void openDefaultMainRoot() override { KNNavigation::enterMainViewController(); }
    void showIMNavigator() override { KNNavigation::showIMNavigatorAnimated(false); }
    bool hasMainViewController() override { return KNNavigation::mainViewController() != nullptr; }
    std::optional<double> activeContentLeft() override {
        const auto container = KNNavigation::mainViewController();
        // nullopt covers a missing container and one without content. contentLeft() would answer 0
        // for the second, which is also the position of content that covers the menu.
        if (!container || !container->activeContentViewController()) {
            return std::nullopt;
        }
        return container->contentLeft();
    }
    void setActiveContentLeft(double left) override {
        if (const auto container = KNNavigation::mainViewController()) {
            container->setContentLeft(left);
        }
    }
    void revealContentView() override {
        if (const auto container = KNNavigation::mainViewController()) {
            container->revealContentView(false);
        }
    }
    void revealCatalogView() override {
        if (const auto container = KNNavigation::mainViewController()) {
            container->revealCatalogView();
        }
    }
    void dismissRootModal() override {
        const auto root = KNNavigation::appRootNavController();
        if (root && root->presentedViewController()) {
            root->dismissModalViewControllerAnimated(false);
        }
    }
    std::shared_ptr<ui::NavigationController>
    makeModalNavigationController(const std::shared_ptr<ui::ViewController>& root) override {
        auto navigation = KNNavigationController::create(root);
        navigation->setNavigationBarHidden(true, false);
        return navigation;
    }
    // A screen of the delegate's own modal stack gets the back arrow of a pushed screen.
    void styleModalBackButton(const std::shared_ptr<ui::ViewController>& screen) override {
        // A null screen is accepted: it gives a null bar and leaves by the same check as a screen
        // without one.
        const auto bar = screen ? KNNavigationController::navBarOf(*screen) : nullptr;
        if (!bar) {
            return;
        }
        const auto skin = KCResManager::sharedInstance();
        bar->backButton()->setImage(skin->imageForKey("navigationbar_btn_back"), ui::ControlStateNormal);
        bar->backButton()->setImage(skin->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
    }
    void showNewsFeedTipIcon(int64_t count, const std::string& dotName) override {
        const auto content = KNNavigation::navigationControllerForLeftNav();
        // The tip is shown while the feed is the sole screen of its stack. With a page pushed over
        // it the size is 2, and the call is dropped, not kept for later.
        if (!content || content->viewControllers().size() != 1 ||
            !KNControllerFactory::isKindOfClass(content->viewControllers().front().get(), kNewsFeedClass)) {
            return;
        }
        content->showTipIcon(static_cast<int32_t>(count), dotName);
    }
};

} // namespace

void KNMainShell::install() {
    // Kinds the program installed before this call stay, whereas the shell screens below are
    // installed without such a check.
    if (!KNNavigationScreenKinds::current()) {
        KNNavigationScreenKinds::install(std::make_shared<KNRegisteredScreenKinds>());
    }
    KSShellScreens::install(std::make_shared<RootScreens>());
}
