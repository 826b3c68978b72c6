/*
 * Adapts the settings store and the intro pages to the interface the shell calls, so the shell
 * needs none of their types. Most calls go straight to a static of KNSettingManager; the intro is
 * shown modally on the root navigation controller, and its end travels back through a listener to
 * the application delegate. install puts the sign-in steps, the adapter and the settings screen in
 * place.
 */
#include "KNClasses/Floors/Settings/Module/SettingsModule.h"

#include "KNClasses/Floors/Settings/Intro/FeatureIntroManager.h"
#include "KNClasses/Floors/Settings/Intro/KNFeaturesViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Settings/Screens/KNSettingViewController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

namespace {

// The application delegate goes on to the main container when the member leaves the first-run pages.
class IntroLeadsToMain : public KNFeaturesViewControllerDelegate {
public:
    void startExperience(KNFeaturesViewController&) override {
        if (const auto delegate = KSAppDelegate::sharedInstance()) {
            delegate->startExperience();
        }
    }
};

// The member's settings and the first-run pages.
class SettingsForShell final : public KSShellSettings {
public:
    bool featuresShowedValue() override { return KNSettingManager::FeaturesShowedValue(); }
    void setFeaturesShowedValue(bool shown) override { KNSettingManager::setFeaturesShowedValue(shown); }
    void showFeatureIntro() override {
        const auto root = KSShellScreens::get()->appRootNavController();
        // Without a root controller there is nothing to present on, so the call ends with no pages
        // made.
        if (!root) {
            return;
        }
        auto pages = KNFeaturesViewController::create();
        pages->setIsFirst(true);
        pages->setDelegate(listener_);
        root->presentModalViewController(std::move(pages), false);
    }
    bool isFeatureIntroPresented() override {
        // Looks at what the root presents right now, by type; no root, nothing presented or
        // another screen all give false.
        const auto root = KSShellScreens::get()->appRootNavController();
        return root && std::dynamic_pointer_cast<KNFeaturesViewController>(root->presentedViewController()) != nullptr;
    }
    void resetFeatureItemShowedNum() override { FeatureIntroManager::sharedInstance().resetFeatureItemShowedNum(); }
    void changeTimeZone() override { KNSettingManager::changeTimeZone(); }
    bool watchAddressBookValue() override { return KNSettingManager::watchAddressBookValue(); }
    std::string lastTagForUpdate() override {
        // A stored value that is missing or not a text comes out as the empty text.
        return std::string(KNSettingManager::lastTagForUpdate().asString().value_or(""));
    }
    void setLastTagForUpdate(const std::string& tag) override {
        KNSettingManager::setLastTagForUpdate(base::Value(tag));
    }

private:
    // Kept as a field so the listener lasts as long as the adapter instead of ending with
    // showFeatureIntro.
    std::shared_ptr<IntroLeadsToMain> listener_ = std::make_shared<IntroLeadsToMain>();
};

} // namespace

void SettingsModule::install() {
    KNSettingManager::installLoginSuccessSteps();
    KSShellSettings::install(std::make_shared<SettingsForShell>());
    KNSettingViewController::registerClass();
}
