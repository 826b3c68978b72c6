// The special-follow reminder screen against the stand-in: the friends' switches fetched once the master
// switch is on, and what leaving by the back button sends.

#include "KNClasses/Notifications/KNSetFocusFriendPush.h"

#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "core/KCConfig.h"
#include "server/StandInServer.h"
#include "tests/KCCommon/NetworkSettle.h"

#include "platform/base/NotificationCenter.h"
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr uint64_t kFocusMember = 200000001;

// The comma also follows the last id, and a list with nobody reminded still gives one comma
// instead of an empty string. Callers can therefore look for an id together with its comma.
TEST(KNSetFocusFriendPushIdsTest, RemindedFriendsAreEachFollowedByAComma) {
    using Item = KNFocusFriendPushItem;
    EXPECT_EQ(KNSetFocusFriendPush::remindedIds({Item{true, "a", "1"}, Item{false, "b", "2"}, Item{true, "c", "3"}}),
              "1,3,");
    EXPECT_EQ(KNSetFocusFriendPush::remindedIds({Item{false, "a", "1"}}), ",");
}

// Gives a test its own server, a signed-in member and a count of the setting's change notices. A
// test calls open() first, acts on the screen, and then uses settle() before it looks at what was
// sent.
class FocusPushScreenTest : public testsupport::ScreensTest {
protected:
    // The order matters: the navigation goes first, then requests are cancelled and the server
    // stops, and the workers must be idle before the global config they may use is cleared. The
    // remind setting and the environment outlive the test, so they are put back too.
    ~FocusPushScreenTest() override {
        navigation.reset();
        NetvaneEngine::cancelAllRequest();
        server.stop();
        EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        KNSettingManager::setNewsfeedRemindValue(true);
        KCConfig::setGlobalConfig(nullptr);
        unsetenv("KELVOR_API_HOST");
        unsetenv("KELVOR_FAILOVER_HOST");
    }
    void SetUp() override {
        // The ports are known only after the server has started, so the addresses are set after
        // this line and before the config is built. A failed start ends SetUp, and the test body
        // is then not run.
        ASSERT_TRUE(server.start());
        setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api))).c_str(), 1);
        setenv("KELVOR_FAILOVER_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Failover))).c_str(),
               1);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        const auto session = server.signIn(kFocusMember);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(static_cast<int64_t>(kFocusMember));
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
        // Counting the notices lets a test tell a stored setting from a save that failed, where
        // the count must stay 0.
        changed = base::NotificationCenter::defaultCenter().addObserver(
            kSettingFocusPushStatusChanged, [this](const base::Notification&) { ++changes; });
    }
    // The setting is written before the screen is made, so the screen starts from it. The screen
    // is pushed above a root because the back button needs something to return to. Calling open()
    // again replaces both the navigation and the screen.
    void open(bool remindOn) {
        KNSettingManager::setNewsfeedRemindValue(remindOn);
        auto root = KNBaseViewController::make<KNNavigationViewController>();
        navigation = KNNavigationController::create(root);
        window->setRootViewController(navigation);
        screen = KNBaseViewController::make<KNSetFocusFriendPush>();
        navigation->pushViewController(screen, false);
        settle();
    }
    // Replies come in first and are handled on the main loop. The half second then lets delayed
    // work fall due, the second run carries it out, and the layout brings rows and cells up to
    // date.
    void settle() {
        EXPECT_TRUE(netvanetest::settleNetwork());
        runUntilIdle();
        advanceBy(0.5);
        runUntilIdle();
        window->layoutIfNeeded();
    }
    // The count covers the server's requests since the test began, not since the last call, so a
    // test that repeats an action compares totals.
    size_t callsOf(std::string_view method) const {
        size_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.method == method ? 1 : 0;
        }
        return count;
    }
    // Builds the item that the master row would hand over, so a test can call focusPushSwith()
    // directly without finding the cell.
    KNFocusFriendPushItem master(bool on) const {
        return {on, std::string(KNSetFocusFriendPush::kTitle), std::string(KNSetFocusFriendPush::kMasterUid)};
    }

    server::StandInServer server;
    std::shared_ptr<KNSetFocusFriendPush> screen;
    std::shared_ptr<ui::NavigationController> navigation;
    base::ObserverToken changed;
    int changes = 0;
};

TEST_F(FocusPushScreenTest, LeavingSendsTheFriendsStillRemindedAndNoMasterSwitch) {
    open(true);
    const auto& friends = screen->settingList();
    ASSERT_GE(friends.size(), 3u);
    EXPECT_EQ(friends[0].userName, "周晓峰");
    EXPECT_TRUE(friends[1].isFocusStatusON);
    EXPECT_EQ(screen->tableview()->numberOfRowsInSection(1), static_cast<int>(friends.size()));
    EXPECT_EQ(screen->footerText(1), "关闭后，你将无法收到他(她)的新鲜事实时提醒");
    writePicture(*window, "focus_push_settings");

    // The id is copied because it is compared again after open(true) has replaced the screen that
    // owned the list.
    const std::string second = friends[1].uid;
    // The row's own switch tells the screen.
    auto cell = std::dynamic_pointer_cast<KNFocusFriendPushCell>(
        screen->tableview()->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 1)));
    ASSERT_TRUE(cell && cell->focusSwitch());
    // The switch is moved first and setNewsfeedRemind() then reports it; moving it from code
    // stands for the touch.
    cell->focusSwitch()->setOn(false);
    cell->setNewsfeedRemind();
    screen->backButtonAction();
    settle();

    ASSERT_TRUE(runUntil([&] { return callsOf("push/setFocusFriendPush") == 1; }));
    const std::string sent = server.lastRequest("push/setFocusFriendPush")->params.value("user_id");
    // The comma belongs to the search, so an id that merely begins with these digits does not
    // count as a match.
    EXPECT_EQ(sent.find(second + ","), std::string::npos) << sent;
    // Searching backwards from position 0 tests for a prefix. The first and third friends standing
    // side by side shows that the second was taken out from between them.
    EXPECT_EQ(sent.rfind(friends[0].uid + "," + friends[2].uid + ",", 0), 0u) << sent;
    // The master switch did not change, so leaving must not send it.
    EXPECT_EQ(callsOf("push/set"), 0u);
    EXPECT_EQ(navigation->topViewController(), navigation->viewControllers().front());

    // The stand-in keeps the change: a new screen shows that friend switched off.
    open(true);
    for (const auto& item : screen->settingList()) {
        EXPECT_EQ(item.isFocusStatusON, item.uid != second) << item.uid;
    }
}

TEST_F(FocusPushScreenTest, TheMasterSwitchIsStoredOnceTheServerTookIt) {
    open(true);
    // Switching the master off empties the friends' section at once, but the request waits until
    // the screen is left.
    screen->focusPushSwith(master(false), false);
    EXPECT_EQ(screen->tableview()->numberOfRowsInSection(1), 0);
    EXPECT_EQ(screen->footerText(0), "开启后，你将收到他(她)的新鲜事推送提醒");
    screen->backButtonAction();
    settle();
    ASSERT_TRUE(runUntil([&] { return changes == 1; }));
    const auto set = server.lastRequest("push/set");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->params.value("flag"), "0");
    EXPECT_EQ(set->params.value("tag"), "1");
    // open(true) had stored true, so false here can only come from the save that the server
    // accepted.
    EXPECT_FALSE(KNSettingManager::newsfeedRemindValue());
    EXPECT_EQ(callsOf("push/setFocusFriendPush"), 0u);
}

TEST_F(FocusPushScreenTest, TheListIsFetchedTheFirstTimeTheMasterSwitchGoesOnAndAFailedSaveKeepsTheSetting) {
    open(false);
    EXPECT_EQ(callsOf("push/getFocusFriendPush"), 0u);
    EXPECT_FALSE(screen->hasGetRemindData());
    screen->focusPushSwith(master(true), true);
    settle();
    EXPECT_EQ(callsOf("push/getFocusFriendPush"), 1u);
    EXPECT_FALSE(screen->settingList().empty());
    // Off and on again must reuse the friends already held, so the total of fetches stays at 1.
    screen->focusPushSwith(master(false), false);
    screen->focusPushSwith(master(true), true);
    settle();
    EXPECT_EQ(callsOf("push/getFocusFriendPush"), 1u);

    // The fault has to be queued before leaving, since leaving sends the request. The stored value
    // was false and the screen now says on, so a value that is still false shows that the refused
    // change was not kept.
    server.failNext("push/set", server::Fault::error(1, "失败"));
    screen->backButtonAction();
    settle();
    ASSERT_TRUE(runUntil([&] { return callsOf("push/set") == 1; }));
    // The wait above ends when the request arrives, not when its reply has been handled. This
    // second settle gives a wrong store or notice time to appear before the checks that neither
    // happened.
    settle();
    EXPECT_FALSE(KNSettingManager::newsfeedRemindValue());
    EXPECT_EQ(changes, 0);
}

} // namespace
