// The pickers' refresh against the stand-in: the button spins and reloads the friends once however quickly it
// is tapped twice, the list and the member's stored copy follow the server, and a failed reload keeps the
// stored list on screen and ends the spin.

#include "KNClasses/Chat/Pickers/KNChatCardMucFriendsViewController.h"
#include "KNClasses/Floors/FriendsShared/KNPickerBar.h"

#include "tests/KNClasses/Floors/FriendsShared/FriendHeads.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "core/KCConfig.h"
#include "core/Pinyin.h"
#include "server/StandInServer.h"

#include "platform/base/DispatchQueue.h"

#include <gtest/gtest.h>

namespace {

// Runs the card picker against a local server to check how a refresh replaces the stored friends.
// SetUp signs a user in and stores one outdated friend before the picker is created, so each test
// starts with 旧朋友 on screen. A refresh waits kRefreshDelay before its request goes out, so tests
// first advance the clock and then let network workers and queues finish through settle(). The
// outcome is read from the picker's model, the stored list, the server's log and the button's
// animation.
class FriendsRefreshTest : public testsupport::ScreensTest {
protected:
    void SetUp() override {
        testsupport::provideFriendHeads();
        // The pinyin map has to be loaded before the picker sorts friends by it.
        Pinyin::sharedInstance().waitForMap();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // server.
        ASSERT_TRUE(server.start());
        auto config = std::make_shared<KCConfig>();
        config->setApiURL(server.apiUrl());
        KCConfig::setGlobalConfig(config);
        // The session is issued for the same id that the main user takes below, so requests carry
        // keys the server knows.
        const auto session = server.signIn(200000001);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(200000001);
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
        // A stale stored list: one friend the server no longer has.
        KCDataPersistenceAssistant::saveFriendList(base::Value(base::Array{base::Value(
            base::Dictionary{{"user_id", base::Value(int64_t{200000099})}, {"user_name", base::Value("旧朋友")}})}));
        picker = KNBaseViewController::make<KNChatCardMucFriendsViewController>();
        navigation = KNNavigationController::create(picker);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        settle();
    }
    ~FriendsRefreshTest() override {
        navigation.reset();
        KCConfig::setGlobalConfig(nullptr);
    }
    void settle() {
        // One round may not be enough: a finished worker can queue more work, which can in turn
        // reach the main loop or start another request.
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
            base::DispatchQueue::global().drain();
            runUntilIdle();
        }
        window->layoutIfNeeded();
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        for (const auto& person : picker->friendsModel().chatPersons()) {
            names.push_back(std::string(person.find("user_name").asString().value_or("")));
        }
        return names;
    }
    bool spinning() const {
        // The spin is recognised by the animation stored under this key on the button's layer; no
        // animation means it has stopped.
        return picker->navBar()->rightButton()->layer()->animationForKey(
                   std::string(KNPickerBar::kRotateAnimationKey)) != nullptr;
    }

    // Declared first and therefore destroyed last, so the server outlives the picker and
    // navigation members.
    server::StandInServer server;
    std::shared_ptr<KNChatCardMucFriendsViewController> picker;
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(FriendsRefreshTest, TwoQuickTapsReloadOnceAndTheListFollowsTheServer) {
    EXPECT_EQ(shown(), std::vector<std::string>{"旧朋友"});
    const auto& refresh = picker->navBar()->rightButton();
    refresh->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    refresh->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(spinning());
    // The request is held back by the delay, and both taps fall inside it.
    advanceBy(KNFriendsBaseViewController::kRefreshDelay + 0.1);
    settle();
    // Polls until the three friends of the server have replaced the single stored one; settling
    // once might be too early.
    ASSERT_TRUE(runUntil([&] {
        settle();
        return shown().size() == 3;
    }));
    EXPECT_EQ(server.log().forMethod("friends/getFriends").size(), 1u);
    EXPECT_EQ(shown(), (std::vector<std::string>{"李娜", "张伟", "赵敏"}));
    // The stored copy is replaced, not merged: merging would leave four entries with 旧朋友 among
    // them.
    EXPECT_EQ(KCDataPersistenceAssistant::getFriendList().asArray().size(), 3u);
    EXPECT_FALSE(spinning());
    EXPECT_FALSE(picker->haveFriendRequest());
}

TEST_F(FriendsRefreshTest, AFailedReloadKeepsTheStoredListAndEndsTheSpin) {
    // The fault must be armed before the refresh, because it applies to the next call of this
    // method.
    server.failNext("friends/getFriends", server::Fault::ServerError);
    picker->refreshFriends();
    advanceBy(KNFriendsBaseViewController::kRefreshDelay + 0.1);
    ASSERT_TRUE(runUntil([&] {
        settle();
        // Both conditions are needed: the log shows that the request really arrived, and the
        // cleared flag shows that the picker has dealt with the failure.
        return !server.log().forMethod("friends/getFriends").empty() && !picker->haveFriendRequest();
    }));
    settle();
    EXPECT_EQ(shown(), std::vector<std::string>{"旧朋友"});
    EXPECT_FALSE(spinning());
    // The button works again.
    picker->refreshFriends();
    // The flag is up at once, before the delay has passed, so no clock step is needed here.
    EXPECT_TRUE(picker->haveFriendRequest());
}

} // namespace
