#include "tests/KNClasses/Floors/Main/MainFixture.h"
#include "tests/support/ClientReset.h"

#include "KNClasses/Floors/Main/KNMainShell.h"
#include "KNClasses/Floors/Main/KNNavigation.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationScreenKinds.h"

#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "core/KCConfig.h"

#include <cstdlib>

namespace maintest {

namespace {

constexpr const char* kClosedHost = "127.0.0.1:1";

} // namespace

MainTest::MainTest() {
    // Requests a screen sends on its own (cover, school) go to a closed port on loopback, never outside.
    setenv("KELVOR_API_HOST", kClosedHost, 1);
    // Both hosts get the closed address, so a request stays on loopback whichever of the two it
    // takes.
    setenv("KELVOR_FAILOVER_HOST", kClosedHost, 1);
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    KNMainScreenKinds::install(kinds);
    for (const char* name : {"hotshare", "friends", "album", "notify"}) {
        KNControllerFactory::registerControllerWithURL(name, KNControllerClass::of<Section>("Section"));
    }
    KNControllerFactory::registerClass(KNControllerClass::of<Feed>("KNNewsFeedNativeViewController"));
    KNControllerFactory::registerClass(KNControllerClass::of<Scanner>("KNMetrixCodeController"));
    KNControllerFactory::registerClass(KNControllerClass::of<Dialogue>("KSChatMucDialogueViewController"));
    KNControllerFactory::registerClass(KNControllerClass::of<Notify>("KNMessageNotifyController"));
    // These names lead to a screen in two steps, through the class name registered above:
    // "newsfeed" gives "KNNewsFeedNativeViewController", which makes a Feed. Both spellings of the
    // class name must match.
    KNControllerFactory::registerControllerWithURL("newsfeed", "KNNewsFeedNativeViewController");
    KNControllerFactory::registerControllerWithURL("metrixCode", "KNMetrixCodeController");
    KNControllerFactory::registerControllerWithURL("chatDialogueViewController", "KSChatMucDialogueViewController");
    for (const std::string_view name :
         {kSetSelCellNotification, kLeftNavCellEnableNotification, kSessionListViewControllerShowNotification,
          kFromFeedCtrToTalkCtrlNotification}) {
        observers_.push_back(
            base::NotificationCenter::defaultCenter().addObserver(name, [this](const base::Notification& notice) {
                const auto text = notice.objectAs<std::string>();
                // A notice whose object is not text is stored with an empty string, so count still
                // includes it.
                posts_.emplace_back(notice.name(), text ? *text : std::string());
            }));
    }
}

MainTest::~MainTest() {
    // Workers have to be stopped and idle before the configuration and the host variables go,
    // since a running request could still use them.
    NetvaneEngine::cancelAllRequest();
    EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
    KCConfig::setGlobalConfig(nullptr);
    unsetenv("KELVOR_API_HOST");
    unsetenv("KELVOR_FAILOVER_HOST");
    // The callbacks write to posts_, which is declared after observers_ and so would be destroyed
    // first. Clearing the tokens here ends the observing while posts_ still exists.
    observers_.clear();
    KNMainScreenKinds::install(nullptr);
}

void MainTest::signIn() {
    const auto user = KCMainUser::sharedInstance();
    user->setUserId(7);
    user->setSessionKey("session");
    user->setUserSecretKey("secret");
    // The user defaults outlive a test: no counts or notice dates of an earlier one.
    for (const int row : {3, 6, 100, 300}) {
        KNSettingManager::setTipNumWithIndexPath(0, row, base::Value());
    }
    KNSettingManager::setLastNotificationDateForLBS(std::nullopt);
    KNSettingManager::setLoginByVerifyCode(false);
}

std::shared_ptr<KNMainViewController> MainTest::showContainer(const std::string& section) {
    auto container =
        KNMainViewController::create(KNControllerInitInfo::controllerInitInfoWithClassURL(section, "", {}));
    // The view joins the window between the begin and the end of the transition, so the container
    // goes through a full appearance. Running until idle then settles the work this queued.
    container->beginAppearanceTransition(true, false);
    window->addSubview(container->view());
    container->endAppearanceTransition();
    runUntilIdle();
    return container;
}

std::vector<std::string> MainTest::posted(std::string_view name) const {
    std::vector<std::string> objects;
    for (const auto& [postName, object] : posts_) {
        if (postName == name) {
            objects.push_back(object);
        }
    }
    return objects;
}

int MainTest::count(std::string_view name) const {
    return static_cast<int>(posted(name).size());
}

void MainTest::press(const std::shared_ptr<ui::Button>& button) {
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
}

bool MainTest::layerShown(const std::shared_ptr<KNMainViewController>& container,
                          const std::shared_ptr<ui::ViewController>& layer) {
    // A null layer counts as not shown, and isViewLoaded is asked before view() so that the check
    // does not touch a view that was never loaded. The layer must sit directly in the container's
    // view.
    return layer && layer->isViewLoaded() && layer->view()->superview() == container->view() &&
           !layer->view()->isHidden();
}

LaunchedTest::LaunchedTest() {
    KNControllerFactory::registerClass(KNControllerClass::of<Guide>("KNLoginGuideViewController"));
    KNControllerFactory::registerClass(KNControllerClass::of<Login>("KNLoginController"));
    for (const char* name : {"photo", "webView"}) {
        KNControllerFactory::registerControllerWithURL(name, KNControllerClass::of<Section>("Section"));
    }
    // The hooks go in before the delegate is created and launched, because the launch already
    // builds the root screen.
    KNMainShell::install();
    delegate = KSAppDelegate::create();
    app().launch(delegate);
    runUntilIdle();
}

LaunchedTest::~LaunchedTest() {
    // This runs before the MainTest destructor, so the application restarts while the
    // configuration and the recording kinds are still in place.
    testsupport::restart<ui::Application>();
    KNNavigationScreenKinds::install(nullptr);
}

std::shared_ptr<KNMainViewController> LaunchedTest::openMain(std::vector<std::string> urls) {
    KNNavigation::openRootWithMainController(urls);
    // A second of test time lets the pushes and presentations finish before a test looks at the
    // stacks.
    advanceBy(1);
    return KNNavigation::mainViewController();
}

} // namespace maintest
