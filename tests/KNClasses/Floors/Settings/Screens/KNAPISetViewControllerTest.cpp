// The developer's server switch: the endpoints of the bundle's list, a prepared value applied at once (the
// API base for the next call, the pages' host after a restart), the free input remembered per endpoint, and
// an empty value refused.

#include "KNClasses/Floors/Settings/Screens/KNAPISetViewController.h"

#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/KCConfig.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

namespace {

// Drives the endpoint list and the choice screen behind each row inside a navigation controller,
// and reads the outcome from the process-wide stores: the global KCConfig, TesselSettings and
// KNSettingManager. A test opens an endpoint with open(), picks a row or types into the alert,
// takes the outcome with result(), and pops with back() before it opens the next one from the
// list. The constructor installs a new config before it builds the screens, and the destructor
// closes leftover alerts and takes the config and the pages' host out again.
class APISetTest : public testsupport::ScreensTest {
protected:
    APISetTest() {
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        KNAPISetListViewController::registerClass();
        list = KNBaseViewController::make<KNAPISetListViewController>();
        navigation = KNNavigationController::create(list);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
    }
    ~APISetTest() override {
        // Alerts are listed for the whole process, so one left open by a failed assertion would be
        // the one the next test's result() reads.
        for (const auto& alert : ui::AlertView::visibleAlerts()) {
            alert->dismissWithClickedButtonIndex(0, false);
        }
        navigation.reset();
        KCConfig::setGlobalConfig(nullptr);
        // The pages' host lives in a singleton, which the first test changes; without this line it
        // would stay for later tests.
        TesselSettings::shareInstance().setDefaultHost(std::nullopt);
    }
    // Opens the endpoint's choices from the list.
    std::shared_ptr<KNAPISetViewController> open(int row) {
        list->didSelectRowAtIndexPath(*list->apiListView(), ui::IndexPath::forRow(row, 0));
        advanceBy(1);
        // The cast gives null when the row pushed nothing or another kind of screen, so callers
        // assert the returned pointer before they use it.
        auto screen = std::dynamic_pointer_cast<KNAPISetViewController>(navigation->topViewController());
        if (screen) {
            screen->view()->layoutIfNeeded();
        }
        return screen;
    }
    // The message of the result alert on top, answered.
    static std::string result() {
        // Reads the newest alert as "title:message" and closes it, so each call uses up one alert.
        // With none open it returns "(none)", which fails the caller's comparison instead of
        // calling back() on an empty vector.
        const auto alerts = ui::AlertView::visibleAlerts();
        if (alerts.empty()) {
            return "(none)";
        }
        const std::string message = alerts.back()->title() + ":" + alerts.back()->message();
        alerts.back()->dismissWithClickedButtonIndex(0, false);
        return message;
    }
    void back() {
        navigation->popViewControllerAnimated(false);
        advanceBy(1);
    }

    std::shared_ptr<KNAPISetListViewController> list;
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(APISetTest, APreparedValueAppliesAtOnceAndTheCheckMarkFollowsTheTap) {
    ASSERT_EQ(list->apiListView()->numberOfRowsInSection(0), 7);
    writePicture(*window, "debug_api_list");

    const auto api = open(KNAPISetListViewController::kApiURL);
    ASSERT_TRUE(api);
    auto& table = *api->selectView();
    // Rows 0 to 2 are prepared values and row 3, the last, is the free input; the row tapped below
    // is therefore the last prepared one.
    ASSERT_EQ(table.numberOfRowsInSection(0), 4);
    EXPECT_EQ(table.cellForRowAtIndexPath(ui::IndexPath::forRow(3, 0))->textLabel()->text(),
              KNAPISetViewController::kCustomRow);
    api->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(2, 0));
    // Read straight after the tap, with no time passed and the alert still open: the value is in
    // the config before the alert is answered.
    EXPECT_EQ(KCConfig::globalConfig()->apiURL(), "http://127.0.0.1:8080/restserver.do");
    EXPECT_EQ(result(), "设置结果:设置已生效");
    EXPECT_EQ(table.cellForRowAtIndexPath(ui::IndexPath::forRow(2, 0))->accessoryType(),
              ui::TableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(api->customSelectedIndexPath(), ui::IndexPath::forRow(2, 0));
    writePicture(*window, "debug_api_choices");
    back();

    // The pages' host needs a new start of the application to take effect.
    const auto pages = open(KNAPISetListViewController::kTesselHost);
    ASSERT_TRUE(pages);
    pages->didSelectRowAtIndexPath(*pages->selectView(), ui::IndexPath::forRow(1, 0));
    // The host is stored at once as well; only the wording of the alert differs from that of the
    // API base.
    EXPECT_EQ(TesselSettings::shareInstance().defaultHost(), std::optional<std::string>("test.m.kelvor.com"));
    EXPECT_EQ(result(), "设置结果:设置已更改\n请完全退出应用，重新打开后生效。");
}

TEST_F(APISetTest, TheFreeInputIsRememberedPerEndpointAndAnEmptyOneIsRefused) {
    const auto link = open(KNAPISetListViewController::kRelationShipBarClickURL);
    ASSERT_TRUE(link);
    auto& table = *link->selectView();
    // No prepared values: the free input alone.
    ASSERT_EQ(table.numberOfRowsInSection(0), 1);
    // With no prepared values the free input moves up to row 0, so the same index that picks a
    // value elsewhere opens the input alert here.
    link->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "自定义设置");
    EXPECT_EQ(alerts[0]->textFieldAtIndex(0)->text(), "");
    alerts[0]->textFieldAtIndex(0)->setText("http://m.kelvor.com/rel");
    advanceBy(0.5);
    ASSERT_TRUE(alerts[0]->tapButtonWithTitle("修改"));
    // The result alert comes after the input alert, and result() takes the last one in the list,
    // so time has to pass after the tap before it is read.
    advanceBy(0.5);
    EXPECT_EQ(KNSettingManager::relationShipBarClickURL(), std::optional<std::string>("http://m.kelvor.com/rel"));
    EXPECT_EQ(result(), "设置结果:设置已生效");

    // The next time the field offers what was typed; an emptied field changes nothing.
    link->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    alerts = ui::AlertView::visibleAlerts();
    // Exactly one alert proves that both the input alert and the result alert of the first round
    // are gone, so index 0 is the new input.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->textFieldAtIndex(0)->text(), "http://m.kelvor.com/rel");
    alerts[0]->textFieldAtIndex(0)->setText("");
    advanceBy(0.5);
    ASSERT_TRUE(alerts[0]->tapButtonWithTitle("修改"));
    advanceBy(0.5);
    EXPECT_EQ(result(), "设置结果:设置失败");
    // The refused empty text has not overwritten the stored link: it is still the one typed in the
    // first round.
    EXPECT_EQ(KNSettingManager::relationShipBarClickURL(), std::optional<std::string>("http://m.kelvor.com/rel"));
    back();

    // A port that does not start with digits is port 0.
    const auto port = open(KNAPISetListViewController::kSocketPort);
    ASSERT_TRUE(port);
    // Calls the setter without the alert, so there is no result to answer. "x25" is accepted and
    // stored as 0, not 25, and the call still returns true; "5222" is stored whole.
    EXPECT_TRUE(port->updateSettings("x25"));
    EXPECT_EQ(KCConfig::globalConfig()->talkServerPort(), 0);
    EXPECT_TRUE(port->updateSettings("5222"));
    EXPECT_EQ(KCConfig::globalConfig()->talkServerPort(), 5222);
}

} // namespace
