// The settings in the assembled program: 王小明 signs in, the menu's "系统设置" opens the settings screen, and its
// rows open the screens other features own (the send queue, the password form in the mode the account needs, the
// hidden friends, the blacklist, the official page) and the reading mode.

#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/Screens/KNSettingPages.h"
#include "KNClasses/Floors/Settings/Screens/KNSettingViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "platform/ui/NavigationController.h"

#include <gtest/gtest.h>

namespace {

class SettingsLaunchTest : public launchtest::SignedInLaunchTest {};

TEST_F(SettingsLaunchTest, TheMenuOpensTheSettingsWhoseRowsOpenTheirScreens) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    answerAlerts();
    const auto main = KNNavigation::mainViewController();
    main->bringMainCatlogViewToFront();
    advanceBy(1);
    const auto menu =
        std::dynamic_pointer_cast<KNMainCatalogViewController>(main->catalogNavViewController()->topViewController());
    ASSERT_TRUE(menu);
    menu->enterSet(*menu->miniSetView());
    std::shared_ptr<KNSettingViewController> settings;
    ASSERT_TRUE(within(5, [&] {
        settings = std::dynamic_pointer_cast<KNSettingViewController>(content()->topViewController());
        return settings != nullptr;
    }));
    advanceBy(1);
    look("settings_launch");

    struct Case {
        int section;
        int row;
        std::string_view screenClass;
    };
    for (const Case& c : {Case{0, 0, "KNSendQueueViewController"}, Case{0, 1, "KNReadModelSetViewController"},
                          Case{6, 0, "KNChangepassowrdViewController"}, Case{6, 2, "KNIgnoredFriendsViewController"},
                          Case{6, 3, "KNBlackListViewController"}, Case{7, 0, "KNNPublicPageHomeViewController"}}) {
        settings->didSelectRowAtIndexPath(*settings->settingTableView(), ui::IndexPath::forRow(c.row, c.section));
        ASSERT_TRUE(within(5, [&] {
            return KNControllerFactory::isKindOfClass(content()->topViewController().get(), c.screenClass);
        })) << c.screenClass;
        advanceBy(1);
        look("settings_launch_" + std::string(c.screenClass));
        content()->popViewControllerAnimated(false);
        advanceBy(1);
        ASSERT_EQ(content()->topViewController(), settings);
    }

    // The about screen leads a developer to the server switch.
    settings->didSelectRowAtIndexPath(*settings->settingTableView(), ui::IndexPath::forRow(4, 7));
    advanceBy(1);
    const auto about = std::dynamic_pointer_cast<KNAboutKelVorViewController>(content()->topViewController());
    ASSERT_TRUE(about);
    about->openServerSwitch();
    advanceBy(1);
    EXPECT_TRUE(KNControllerFactory::isKindOfClass(content()->topViewController().get(), "KNAPISetListViewController"));
}

} // namespace
