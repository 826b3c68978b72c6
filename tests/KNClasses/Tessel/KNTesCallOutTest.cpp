// The page plug-in's commands, each run from a page of the product host through the bridge, and the page's
// answers read back from the page.

#include "KNClasses/Tessel/KNTesCallOut.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KNClasses/Shell/KSAppContext.h"
#include "KNClasses/Shell/Main/KNMainViewController.h"
#include "KNClasses/Tessel/KNTesViewController.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/NotificationCenter.h"
#include "platform/media/SystemSound.h"
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

namespace {

class KNTesCallOutTest : public testsupport::TesselPageTest {
protected:
    KNTesCallOutTest() {
        host.setPage("/bridge", R"(<html><head><title>桥</title><script>
            var answers = [];
            function call(service, command, args, options) {
                Tessel.exec(function (m) { answers.push(JSON.stringify(m)); }, null, service, command, args, options);
            }</script></head><body>)" +
                                    std::string(60, ' ') + paragraphs() + "</body></html>");
        page = KNBaseViewController::make<KNTesViewController>(host.url("/bridge"));
        show(page);
        EXPECT_TRUE(runUntil([&] { return eval("document.title") == "桥" && !page->webView()->isLoading(); }));
    }
    static std::string paragraphs() {
        std::string text;
        for (int i = 0; i < 60; ++i) {
            text += "<p>第" + std::to_string(i) + "段</p>";
        }
        return text;
    }
    std::string eval(const std::string& script) {
        return page->webView()->stringByEvaluatingJavaScriptFromString(script);
    }
    // Runs the command through the bridge; the answers the page has so far, joined by "|".
    std::string run(const std::string& command, const std::string& args = "[]", const std::string& options = "{}",
                    const std::string& service = "com.tessel.tes") {
        const std::string before = eval("answers.length");
        eval("call('" + service + "', '" + command + "', " + args + ", " + options + ")");
        runUntil([&] { return eval("answers.length") != before; }, 1.0);
        runUntilIdle();
        return eval("answers.join('|')");
    }
    std::shared_ptr<KNTesCallOut> plugin() {
        return std::dynamic_pointer_cast<KNTesCallOut>(page->getPluginInstance("com.tessel.tes"));
    }

    std::shared_ptr<KNTesViewController> page;
};

TEST_F(KNTesCallOutTest, NetworkStateCounterAndOpenableUrls) {
    EXPECT_EQ(run("getNetworkStatInfo"), R"({"mobileOperator":"0","netStat":"1"})");
    net::Reachability::shared().setStatus(net::NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(run("getNetworkStatInfo"),
              R"({"mobileOperator":"0","netStat":"1"}|{"mobileOperator":"0","netStat":"2"})");
    eval("answers = []");

    KSAppContext::shareAppContext()->setWebCounterSinceApplicationLoaded(0);
    run("getCounterSinceApplicationLoaded");
    run("getCounterSinceApplicationLoaded");
    EXPECT_EQ(run("getCounterSinceApplicationLoaded"), "0|1|2");
    eval("answers = []");

    run("canOpenURL", R"(["http://www.kelvor.com/"])");
    EXPECT_EQ(run("canOpenURL", R"(["nosuchapp://open"])"), "1|0");
}

TEST_F(KNTesCallOutTest, StoredCallbackIdsKeepTheLatestAndRefuseInvalid) {
    eval("Tessel.exec(null, null, 'com.tessel.tes', 'sendCallback', [], {})");
    runUntilIdle();
    const std::string first(plugin()->storedArguments().find(KNTesCallOut::kSendCallbackKey).asString().value_or(""));
    EXPECT_FALSE(first.empty());
    eval(R"(Tessel.getAndClearQueuedCommands = (function (read) { return function () {
        Tessel.getAndClearQueuedCommands = read;
        return JSON.stringify([JSON.stringify({className: 'com.tessel.tes', methodName: 'sendCallback',
                                               arguments: ['INVALID'], options: {}})]); }; })(Tessel.getAndClearQueuedCommands);
        location.href = 'tes://flush';)");
    runUntilIdle();
    EXPECT_EQ(plugin()->storedArguments().find(KNTesCallOut::kSendCallbackKey).asString(), first);
}

TEST_F(KNTesCallOutTest, RightButtonHidesShowsAndKeepsOneAction) {
    run("addRightNavButton", "[]", "{buttonType: 0}");
    EXPECT_FALSE(page->navBar()->rightButtonEnable());
    run("addRightNavButton", "[]", "{buttonType: 5}");
    const auto& button = page->navBar()->rightButton();
    EXPECT_TRUE(page->navBar()->rightButtonEnable());
    EXPECT_EQ(button->titleForState(ui::ControlStateNormal), "~~~");
    EXPECT_EQ(button->frame().size, gfx::Size(50, 44));
    EXPECT_TRUE(button->actionsForTarget(plugin().get(), ui::ControlEventTouchUpInside).empty());
    run("addRightNavButton", "[]", "{buttonType: 3, buttonLabel: '发布'}");
    run("addRightNavButton", "[]", "{buttonType: 1, buttonLabel: '地图'}");
    EXPECT_EQ(button->titleForState(ui::ControlStateNormal), "地图");
    EXPECT_EQ(button->actionsForTarget(plugin().get(), ui::ControlEventTouchUpInside).size(), 1u);
    writePicture(*window, "tes_right_button");
}

TEST_F(KNTesCallOutTest, SignedInCommandsAskForASignInFirst) {
    int asked = 0;
    const auto token = base::NotificationCenter::defaultCenter().addObserver(
        kNotificationShowActionLogin, [&](const base::Notification&) { ++asked; });
    run("talkTo", "[]", "{user_id: 1, user_name: 'Li', head_url: 'h'}");
    run("openURL", R"(["http://www.kelvor.com/"])");
    run("collectNewsFeed", "[]", "{id: 1}");
    EXPECT_EQ(asked, 3);
}

TEST_F(KNTesCallOutTest, PlacesScrollingAndTheVibration) {
    run("modifyNearByMapItems", "[]", "{locateInfos: [{name: 'a'}, 5, {name: 'b'}]}");
    EXPECT_EQ(page->nearByMapItems().size(), 2u);
    run("modifyNearByMapItems", "[]", "{clearAll: 1, locateInfos: []}");
    EXPECT_TRUE(page->nearByMapItems().empty());

    const double before = page->webScrollView()->contentOffset().y;
    run("scrollTo", "[]", "{offsetX: 0, offsetY: 30}");
    EXPECT_EQ(page->webScrollView()->contentOffset().y, before) << "without all three options nothing moves";
    run("scrollTo", "[]", "{offsetX: 0, offsetY: 30, animated: 0}");
    EXPECT_EQ(page->webScrollView()->contentOffset().y, 30);

    media::SystemSound::reset();
    run("vibrate", "[]", "{}", "com.tessel.notification");
    EXPECT_EQ(media::SystemSound::log().entries(), std::vector<std::string>{"vibrate"});
}

} // namespace
