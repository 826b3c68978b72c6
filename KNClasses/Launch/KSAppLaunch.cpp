#include "KNClasses/Launch/KSAppLaunch.h"

#include "KNClasses/Accounts/KNAuthorizeViewController2.h"
#include "KNClasses/Accounts/KNLoginScreens.h"
#include "KNClasses/Accounts/Routing/KNAccountsRouting.h"
#include "KNClasses/Components/Browser/KNWebViewController.h"
#include "KNClasses/Home/KNUserRecordLoader.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedPersistenceService.h"
#include "KNClasses/Publishing/KNSendQueueNotifyWindow.h"
#include "KNClasses/RichText/Emoticons/KNEmotionCacheManager.h"
#include "KNClasses/Settings/Intro/FeatureIntroManager.h"
#include "KNClasses/Settings/Intro/KNFeaturesViewController.h"
#include "KNClasses/Settings/KNActionLogManager.h"
#include "KNClasses/Settings/KNSettingManager.h"
#include "KNClasses/Settings/KNStatistician.h"
#include "KNClasses/Shell/KCServerKVManager.h"
#include "KNClasses/Shell/KCStartup.h"
#include "KNClasses/Shell/KSAppContext.h"
#include "KNClasses/Shell/KSShellHooks.h"

#include "KCCommon/KCFeedVoiceStore.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLBundle.h"
#include "KNClasses/Shell/Main/KNMainShell.h"
#include "KNClasses/Shell/Main/KNNavURLUtil.h"
#include "KNClasses/Shell/Main/KNNavigation.h"
#include "KNClasses/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Shell/Screens/KNNavigationController.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/FileLocations.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/Device.h"

namespace {

// The application delegate goes on to the main container when the member leaves the first-run pages.
class IntroLeadsToMain : public KNFeaturesViewControllerDelegate {
public:
    void startExperience(KNFeaturesViewController&) override {
        if (const auto delegate = KSAppDelegate::shared()) {
            delegate->startExperience();
        }
    }
};

void installFeatureIntroduction(KSShellHooks& hooks) {
    hooks.showFeatureIntro = [listener = std::make_shared<IntroLeadsToMain>()] {
        const auto root = KNNavigation::appRootNavController();
        if (!root) {
            return;
        }
        auto pages = KNFeaturesViewController::create();
        pages->setIsFirst(true);
        pages->setDelegate(listener);
        root->presentModalViewController(std::move(pages), false);
    };
    hooks.isFeatureIntroPresented = [] {
        const auto root = KNNavigation::appRootNavController();
        return root && std::dynamic_pointer_cast<KNFeaturesViewController>(root->presentedViewController()) != nullptr;
    };
    hooks.resetFeatureItemShowedNum = [] { FeatureIntroManager::getInstance().resetFeatureItemShowedNum(); };
}

// What a launch with a stored sign-in opens. The screens that pushes and local notifications name belong to
// the notification routing; every launch opens the main container on its default screen.
void openOnLaunch(const ui::LaunchOptions&) {
    auto& application = ui::Application::shared();
    // 1 then 0 clears the delivered notifications too.
    application.setApplicationIconBadgeNumber(1);
    application.setApplicationIconBadgeNumber(0);
    if (KCMainUser::getInstance()->checkLoginInfo()) {
        KNNavigation::openRootWithMainController({KNNavURLUtil::defaultURL()});
    }
}

} // namespace

std::shared_ptr<KSAppDelegate> KSAppLaunch::prepare(const Options& options, std::string& error) {
    if (const auto made = base::FileLocations::shared().createAll(); !made) {
        error = "cannot make the data folders: " + made.error;
        return nullptr;
    }
    if (options.resources) {
        KLBundle::setResourcePath(*options.resources);
    }
    if (options.deviceProfile && !device::Device::loadProfile(*options.deviceProfile)) {
        error = "cannot read the device profile " + options.deviceProfile->string();
        return nullptr;
    }
    installServices();
    return KSAppDelegate::create();
}

void KSAppLaunch::installServices() {
    // Made now so that their telemetry sinks and key-value lookup serve the lower layers from the start.
    KNActionLogManager::getInstance();
    KNStatistician::sharedStatistican();
    KCServerKVManager::shareManager();
    KNUserRecordLoader::install();
    KCResManager::setNightModeSource([] { return KCMainUser::getInstance()->isUINightMode(); });
    KNSettingManager::installLoginSuccessSteps();

    KSAppContext::shareAppContext()->registerUserService(
        KSAppContext::kNewsFeedPersistenceService,
        [](std::shared_ptr<KSQueuedPersistenceContext> database) {
            auto feed = std::make_shared<KNNNewsFeedPersistenceService>(std::move(database));
            KCFeedVoiceStore::install(feed);
            return feed;
        },
        [] { KCFeedVoiceStore::install(nullptr); });

    KSShellHooks& hooks = KSShellHooks::shared();
    hooks.makeSendQueueNotifyWindow = [](const gfx::Rect& frame) { return KNSendQueueNotifyWindow::create(frame); };
    hooks.featuresShowedValue = [] { return KNSettingManager::FeaturesShowedValue(); };
    hooks.setFeaturesShowedValue = [](bool shown) { KNSettingManager::setFeaturesShowedValue(shown); };
    hooks.changeTimeZone = [] { KNSettingManager::changeTimeZone(); };
    installFeatureIntroduction(hooks);
    hooks.operatorOnApplicationLaunch = openOnLaunch;
    hooks.startupForType = [](int type) { KSAppContext::shareAppContext()->startup()->startupForType(type); };
    hooks.watchAddressBookValue = [] { return KNSettingManager::watchAddressBookValue(); };
    hooks.lastTagForUpdate = [] { return std::string(KNSettingManager::lastTagForUpdate().asString().value_or("")); };
    hooks.setLastTagForUpdate = [](const std::string& tag) { KNSettingManager::setLastTagForUpdate(base::Value(tag)); };
    hooks.cleanAllNewsfeedRecords = [] {
        if (auto feed = KSAppContext::shareAppContext()->userService<KNNNewsFeedPersistenceService>(
                KSAppContext::kNewsFeedPersistenceService)) {
            feed->cleanAllNewsfeedRecords();
        }
    };
    // A screen of the delegate's own modal stack gets the back arrow of a pushed screen.
    hooks.styleModalBackButton = [](const std::shared_ptr<ui::ViewController>& screen) {
        const auto bar = screen ? KNNavigationController::navBarOf(*screen) : nullptr;
        if (!bar) {
            return;
        }
        const auto skin = KCResManager::getInstance();
        bar->backButton()->setImage(skin->imageForKey("navigationbar_btn_back"), ui::ControlStateNormal);
        bar->backButton()->setImage(skin->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
    };
    // The sign-in and registration screens, and the shell's navigation behind the accounts screens.
    KNAccountsRouting::install();
    KNLoginScreens::registerScreenClasses(&KNControllerFactory::registerClass);
    hooks.upEmotionList = [](KSShellHooks::StepDone done) {
        KNEmotionCacheManager::getInstance()->upEmotionList(std::move(done));
    };
    KNWebViewController::registerClass();
    KNAuthorizeViewController2::installShellHooks();
    // Last: the root container and the named screens, once the features have registered their classes.
    KNMainShell::install();
}
