// Face to face against the stand-in's shake service: the request's one answer whatever the body, two members
// who shake together meet, the demo member's lone shake meets the scripted partner who accepts an add, and every
// outcome (no partner, an undefined answer, a broken body, the time-out) ends the overlay or the progress display.

#include "KNClasses/Places/KNMotionShakeViewController.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Places/KCShakePostRequest.h"
#include "KNClasses/Places/PlacesRoutes.h"
#include "tests/KCCommon/NetworkSettle.h"
#include "tests/KNClasses/Places/PlacesFixture.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"
#include "server/ShakeHost.h"

#include "platform/device/LocationManager.h"
#include "platform/device/MotionManager.h"
#include "platform/ui/HUD.h"

#include <gtest/gtest.h>

namespace {

using server::ShakeFault;

// Takes the place of the chat screen. The factory creates the instance, so the test has no handle
// on it; the parameters go into a static that the test reads after navigation.
class ShakeScreenChat : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    void initWithParams(const base::Value& params) override { opened = params; }
    inline static base::Value opened;
};

// Sets up a signed-in member at a known position with a clean device and clean stored data. Tests
// either talk to the service directly through call(), or open the screen, inject a shake and step
// the clock with waitFor() until the screen reaches the wanted state.
class KNMotionShakeScreenTest : public placestest::PlacesTest {
protected:
    KNMotionShakeScreenTest() {
        // Permission and position are in place before any screen exists, because a shake sends the
        // position in its path. The values return there as 116.305500/39.992800, longitude first.
        device::LocationManager::setAuthorizationStatus(device::AuthorizationStatus::Authorized);
        device::Location here;
        here.latitude = 39.9928;
        here.longitude = 116.3055;
        device::LocationManager::setDevicePosition(here);
        device::MotionManager::reset();
        KCDataPersistenceAssistant::clearAllData();
    }
    ~KNMotionShakeScreenTest() override {
        // The screen goes first, so it is no longer held here when the motion state and stored
        // data are wiped.
        screen.reset();
        device::MotionManager::reset();
        KCDataPersistenceAssistant::clearAllData();
    }
    void SetUp() override {
        // A fatal failure in the base set-up only leaves that function; the macro also stops this
        // one before it uses the server.
        ASSERT_NO_FATAL_FAILURE(PlacesTest::SetUp());
        KCConfig::globalConfig()->setShakeHostURL(server.shakeUrl());
        // The ticket becomes part of the shake path, where a test looks for it.
        KCMainUser::sharedInstance()->setTicket("ticket-200000001");
        // The static survives from test to test, so an earlier chat's parameters must not satisfy
        // a later check.
        ShakeScreenChat::opened = base::Value();
        // Two steps: the class gets a name, then the chat URL is pointed at that name, so opening
        // a chat from the card creates the recording screen.
        KNControllerFactory::registerClass(KNControllerClass::of<ShakeScreenChat>("ShakeScreenChat"));
        KNControllerFactory::registerControllerWithURL("chatDialogueViewController", "ShakeScreenChat");
    }

    // The screen by its route, as the find-people hub pushes it, with the own card slid in.
    void open() {
        // The cast gives null if the route builds another type, which the next check reports.
        screen = std::dynamic_pointer_cast<KNMotionShakeViewController>(PlacesRoutes::kShake.make({}));
        ASSERT_NE(screen, nullptr);
        KSAppDelegate::sharedInstance()->window()->setRootViewController(KNNavigationController::create(screen));
        // The own card is the state in which the tests start shaking, so the intro has to be over
        // first.
        ASSERT_TRUE(waitFor([&] { return screen->type() == KNMotionShakeViewController::OwnCard; }));
        settle();
    }
    // Moves the clock a tenth at a time, letting every answer come, until the state holds.
    bool waitFor(const std::function<bool()>& state) {
        // At most 900 steps of 0.1 s, so 90 s of simulated time. The state is tested before the
        // clock moves: a condition that already holds costs no time, and callers must make sure it
        // is not still true from before their action.
        for (int step = 0; step < 900; ++step) {
            if (state()) {
                return true;
            }
            // Network answers are settled before the clock advances, so a pending reply is handled
            // before timers such as the search time-out get their turn.
            EXPECT_TRUE(netvanetest::settleNetwork());
            advanceBy(0.1);
            runUntilIdle();
        }
        // The last step may have brought the state about, so it is tested once more.
        return state();
    }
    // Searches all messages recorded since the last clear, not just the newest; clear the record
    // before waiting for a text that has already appeared.
    bool saw(std::string_view text) const {
        for (const auto& headsUp : shown->headsUps()) {
            if (headsUp.text == text) {
                return true;
            }
        }
        return false;
    }
    // A missing overlay counts as not saying the text, so this can be polled while the overlay
    // comes and goes.
    bool overlaySays(std::string_view text) const {
        return screen->lookingView() && screen->lookingView()->statusText() == text;
    }
    // Returns the logged calls of one kind in the order of the log. The log keeps growing during a
    // test, so callers compare sizes or take the last entry. The kind must match in full:
    // "friends/add" does not find "friends/result".
    std::vector<server::ReceivedRequest> shakeCalls(std::string_view kind) const {
        std::vector<server::ReceivedRequest> calls;
        for (const auto& request : server.requests()) {
            if (request.endpoint == server::Endpoint::Shake && request.method == "shake/" + std::string(kind)) {
                calls.push_back(request);
            }
        }
        return calls;
    }
    // One call of the service through the request object: its reply, or its error.
    std::pair<std::optional<base::Value>, std::optional<KCError>> call(const std::string& path) {
        std::optional<base::Value> reply;
        std::optional<KCError> error;
        // Both callbacks raise the same counter, so a reply followed by an error would show up as
        // two answers.
        int answers = 0;
        auto request = KCShakePostRequest::simpleRequest();
        request->setOnCompletion([&](const base::Value& value) { reply = value, ++answers; });
        request->setOnError([&](const KCError& failure) { error = failure, ++answers; });
        request->sendQuery(std::nullopt, path);
        // The caller's handle is dropped while the call is under way; the answer must arrive
        // without it.
        request.reset();
        EXPECT_TRUE(waitFor([&] { return answers > 0; }));
        // The wait ends once the count is above zero, and this check then rejects a second answer
        // delivered in the same step.
        EXPECT_EQ(answers, 1);
        return {reply, error};
    }

    std::shared_ptr<KNMotionShakeViewController> screen;
};

TEST_F(KNMotionShakeScreenTest, TheRequestAnswersOnceWhateverTheServiceSends) {
    const auto shakePath =
        KCShakePostRequest::shakePath("t", placestest::kXiaoming, 1385000000000.0, 116.3055, 39.9928);
    const auto [accepted, none] = call(shakePath);
    ASSERT_TRUE(accepted);
    EXPECT_EQ((*accepted)["rt"].asInt64(), 0);
    EXPECT_EQ((*accepted)["timeval"].asInt64(), server::ShakeHost::kTimevalMs);
    EXPECT_EQ(shakeCalls("shake").back().path, "/" + shakePath) << "a plain GET of the path";

    struct Case {
        ShakeFault fault;
        std::optional<int64_t> errorCode; // else a reply
        bool hasRt;
    };
    // Only the error code reaches the error callback. A body that is not UTF-8 and one without
    // "rt" still arrive as replies, merely lacking that key, while the Mac Roman body keeps it.
    // Callers therefore have to check for "rt" themselves.
    const Case cases[] = {{ShakeFault::ErrorCode, 20000, false},
                          {ShakeFault::NonUtf8Body, std::nullopt, false},
                          {ShakeFault::MissingRt, std::nullopt, false},
                          {ShakeFault::MacRomanBody, std::nullopt, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        // The fault is set for the next call of this kind, so it is set anew for each row.
        server.shakeHost().failNext("matchs", c.fault);
        const auto [reply, error] = call(KCShakePostRequest::matchPath(placestest::kXiaoming));
        ASSERT_EQ(error.has_value(), c.errorCode.has_value());
        if (error) {
            EXPECT_EQ(error->code(), *c.errorCode);
            // After an error there is no reply to look into, so the check below must be skipped.
            continue;
        }
        EXPECT_EQ(reply->contains("rt"), c.hasRt);
    }

    server.refuseConnections(server::Endpoint::Shake);
    const auto [lost, failure] = call(KCShakePostRequest::matchPath(placestest::kXiaoming));
    EXPECT_FALSE(lost);
    EXPECT_TRUE(failure) << "a failed connection is an error";
    ASSERT_TRUE(server.acceptConnections(server::Endpoint::Shake));
}

TEST_F(KNMotionShakeScreenTest, TwoMembersWhoShakeTogetherMeet) {
    // The scripted partner would otherwise be there to meet a lone shake, and the first poll is
    // meant to find nobody.
    server.shakeHost().setScriptedPartnerEnabled(false);
    constexpr int64_t kLina = 200000002;
    call(KCShakePostRequest::shakePath("t1", placestest::kXiaoming, 1.0e12, 116.3055, 39.9928));
    const auto [alone, none] = call(KCShakePostRequest::matchPath(placestest::kXiaoming));
    EXPECT_EQ((*alone)["rt"].asInt64(), 1);
    EXPECT_EQ((*alone)["retry"].asBool(), true) << "not yet: poll again";
    EXPECT_EQ((*alone)["interval"].asInt64(), server::ShakeHost::kIntervalMs);
    // Far away: no pair.
    call(KCShakePostRequest::shakePath("t3", 200000003, 1.0e12, 121.47, 31.23));
    // Same time as the first shake and only 0.0005 degrees east and 0.0002 north of it, roughly 50
    // m. The member above is more than 1,000 km away.
    call(KCShakePostRequest::shakePath("t2", kLina, 1.0e12, 116.3060, 39.9930));
    // The pair is read from both sides: each reply must name the other member, not the one who
    // asks.
    const auto [mine, e1] = call(KCShakePostRequest::matchPath(placestest::kXiaoming));
    const auto [hers, e2] = call(KCShakePostRequest::matchPath(kLina));
    EXPECT_EQ((*mine)["user_id"].asInt64(), kLina);
    EXPECT_EQ((*mine)["user_name"].asString(), "李娜");
    EXPECT_EQ((*hers)["user_id"].asInt64(), placestest::kXiaoming);
    // The distant member shook at the same time and still gets rt 1, so time alone does not make a
    // pair.
    const auto [far, e3] = call(KCShakePostRequest::matchPath(200000003));
    EXPECT_EQ((*far)["rt"].asInt64(), 1);
}

TEST_F(KNMotionShakeScreenTest, AShakeMeetsThePartnerAndAddingEndsAsFriends) {
    open();
    writePicture(*screen->view(), "shake_own_card");
    EXPECT_EQ(screen->title(), "面对面");
    ASSERT_NE(screen->profileView(), nullptr);
    EXPECT_EQ(screen->preView(), nullptr) << "the intro went once the own card slid in";

    // The host's shake key: a burst of samples; only the first shake counts.
    device::MotionManager::injectShake();
    runUntilIdle();
    ASSERT_NE(screen->lookingView(), nullptr);
    // Further shakes are refused while a search runs, which is why the rest of the burst sends
    // nothing.
    EXPECT_FALSE(screen->canResponseShake());
    advanceBy(0.5);
    runUntilIdle();
    writePicture(*screen->view(), "shake_looking");
    ASSERT_TRUE(waitFor([&] { return screen->type() == KNMotionShakeViewController::MatchedCard; }));
    ASSERT_EQ(shakeCalls("shake").size(), 1u) << "the burst sent one shake";
    const std::string path = shakeCalls("shake").front().path;
    // Ticket and member id stand next to each other in the path, both taken from the signed-in
    // user.
    EXPECT_NE(path.find("/ticket-200000001/200000001/"), std::string::npos) << path;
    EXPECT_TRUE(path.ends_with("/poi/116.305500/39.992800")) << path;
    // The partner lets kPartnerPolls polls pass first, so at least one more is needed for the
    // match.
    EXPECT_GE(shakeCalls("matchs").size(), size_t(server::ShakeHost::kPartnerPolls + 1));

    const int64_t partner = static_cast<int64_t>(server.shakeHost().scriptedPartner());
    EXPECT_EQ(screen->friendData().find("user_id").asInt64(), partner);
    // The matched card appears before the overlay has gone, so its end needs a wait of its own.
    ASSERT_TRUE(waitFor([&] { return !screen->lookingView(); })) << "the overlay goes with the match";
    EXPECT_TRUE(screen->canResponseShake());
    const auto card = screen->targetView();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->nameLabel()->text(),
              "发现" + std::string(*screen->friendData().find("user_name").asString()) + "的名片");
    ASSERT_NE(card->addFriendButton(), nullptr);
    EXPECT_EQ(card->processView(), nullptr);
    settle();
    writePicture(*screen->view(), "shake_matched_card");

    // Goes through the button's own event, so the wiring from card to screen is tested along with
    // the request.
    card->addFriendButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Adding a friend blocks shakes just as a search does, so a new match cannot replace the card
    // halfway.
    EXPECT_FALSE(screen->canResponseShake());
    EXPECT_NE(ui::HUD::HUDForView(*screen->view()), nullptr) << "请稍后...";
    ASSERT_TRUE(waitFor([&] { return saw("加为好友成功"); }));
    // The message alone would not prove the add; the service's own record must hold the pair too.
    EXPECT_TRUE(server.shakeHost().addedFriends(placestest::kXiaoming, partner));
    EXPECT_EQ(shakeCalls("friends/add").back().path, "/friends/add/200000001/" + std::to_string(partner));
    ASSERT_TRUE(waitFor([&] { return ui::HUD::HUDForView(*screen->view()) == nullptr; }));
    // This is still the card object fetched before the add: it changes in place instead of being
    // replaced.
    ASSERT_NE(card->processView(), nullptr) << "a friend's card: special focus, chat and home";
    EXPECT_EQ(card->addFriendButton(), nullptr);
    EXPECT_NE(card->friendStrip(), nullptr);
    settle();
    writePicture(*screen->view(), "shake_friend_card");

    card->processButtonUp(KNMotionShakeTargetView::kChatTag);
    settle();
    // The chat route takes the id as text, although the match reply carries it as a number.
    EXPECT_EQ(ShakeScreenChat::opened["uid"].asString(), std::to_string(partner));
}

// The steps build on one another in a single screen: failed searches leave the own card, a late
// match then shows the matched card, and that card is needed for the second time-out text and for
// the add failures.
TEST_F(KNMotionShakeScreenTest, EveryOutcomeEndsTheSearch) {
    open();
    struct Case {
        const char* kind;
        ShakeFault fault;
    };
    // A reply the service does not define, a broken body, an error and no partner all read as "none found".
    const Case cases[] = {{"shake", ShakeFault::UnknownRt},  {"shake", ShakeFault::NonUtf8Body},
                          {"shake", ShakeFault::ErrorCode},  {"matchs", ShakeFault::NoPartner},
                          {"matchs", ShakeFault::UnknownRt}, {"matchs", ShakeFault::NonUtf8Body}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(static_cast<int>(c.fault)));
        server.shakeHost().failNext(c.kind, c.fault);
        // Earlier rows have already logged shakes, so the new one is recognised by growth, not by
        // a fixed count.
        const size_t shakes = shakeCalls("shake").size();
        device::MotionManager::injectShake();
        // This wait must come first. Until the injected shake is handled, the screen still accepts
        // shakes, and the next wait would succeed at once on the old state.
        ASSERT_TRUE(waitFor([&] { return shakeCalls("shake").size() > shakes; })) << "the shake went out";
        ASSERT_TRUE(waitFor([&] { return screen->canResponseShake(); }));
        ASSERT_TRUE(waitFor([&] { return overlaySays("没有找到周围的好友，请稍后重试"); }));
        ASSERT_TRUE(waitFor([&] { return !screen->lookingView(); })) << "hidden 5 s later";
        // A failed search must not bring up a card, and the next row relies on starting from the
        // own card.
        EXPECT_EQ(screen->type(), KNMotionShakeViewController::OwnCard);
    }

    // Polls that never end: the time-out over the own card says none found, and polling goes on.
    server.shakeHost().failAlways("matchs", ShakeFault::RetryForever);
    device::MotionManager::injectShake();
    runUntilIdle();
    ASSERT_TRUE(waitFor([&] { return overlaySays("没有找到周围的好友，请稍后重试"); }));
    EXPECT_TRUE(screen->canResponseShake());
    // Lets the text finish fading in before the picture is taken.
    advanceBy(KNMotionShakeLookingView::kFadeDuration);
    runUntilIdle();
    writePicture(*screen->view(), "shake_none_found");
    // Taken after the time-out, so a higher count later proves that polling went on without a new
    // shake.
    const size_t polls = shakeCalls("matchs").size();
    // A match after the time-out is still shown.
    server.shakeHost().clearFaults();
    ASSERT_TRUE(waitFor([&] { return screen->type() == KNMotionShakeViewController::MatchedCard; }));
    EXPECT_GT(shakeCalls("matchs").size(), polls);

    // Over a matched card the time-out says so.
    server.shakeHost().failAlways("matchs", ShakeFault::RetryForever);
    // The overlay of the late match has to be gone, so that the one seen next belongs to the new
    // shake.
    ASSERT_TRUE(waitFor([&] { return !screen->lookingView(); }));
    device::MotionManager::injectShake();
    runUntilIdle();
    ASSERT_TRUE(waitFor([&] { return overlaySays("网络连接超时，请稍后重试"); }));
    advanceBy(KNMotionShakeLookingView::kFadeDuration);
    runUntilIdle();
    writePicture(*screen->view(), "shake_timeout");
    // Polling outlives the time-out, so the fault is lifted before the adds begin.
    server.shakeHost().clearFaults();
    ASSERT_TRUE(waitFor([&] { return !screen->lookingView(); }));

    // Adding: refused by privacy, an undefined answer, a broken result: each says so and drops the progress.
    struct Add {
        const char* kind;
        ShakeFault fault;
        const char* message;
    };
    // The first two rows fail the add call itself. In the third that call goes through and the
    // later question for its result gets the broken body, so both stages are covered.
    const Add adds[] = {{"friends/add", ShakeFault::Refused, "由于对方隐私设置，暂时不能加为好友"},
                        {"friends/add", ShakeFault::UnknownRt, "加为好友失败"},
                        {"friends/result", ShakeFault::NonUtf8Body, "加为好友失败"}};
    for (const Add& add : adds) {
        SCOPED_TRACE(add.kind);
        // Rows two and three wait for the same text; without clearing, the third would pass on the
        // second's message.
        shown->clear();
        server.shakeHost().failNext(add.kind, add.fault);
        // A refused or failed add must leave the button in place, or the member could not try
        // again; the next row depends on it too.
        ASSERT_NE(screen->targetView()->addFriendButton(), nullptr);
        screen->processAction(KNMotionShakeTargetViewDelegate::AddFriend);
        ASSERT_TRUE(waitFor([&] { return saw(add.message); }));
        EXPECT_TRUE(screen->canResponseShake());
        ASSERT_TRUE(waitFor([&] { return ui::HUD::HUDForView(*screen->view()) == nullptr; }));
    }
}

// Works on the views alone, without opening the screen, so the records are filled in by hand.
TEST_F(KNMotionShakeScreenTest, CardsShowAddOrTheFriendsBarAndTheOverlayChangesOnlyOnANewStatus) {
    const gfx::Rect frame(0, 0, 320, 416);
    auto card = KNMotionShakeTargetView::create(frame);
    KNMotionShakeData stranger;
    stranger.userName = "陈静";
    stranger.uid = 200000005;
    card->setData(stranger);
    EXPECT_NE(card->addFriendButton(), nullptr);
    EXPECT_EQ(card->processView(), nullptr);
    EXPECT_EQ(card->friendStrip(), nullptr);
    card->addFriendButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside); // nobody listens

    KNMotionShakeData page = stranger;
    page.uid = 600100001;
    page.isFriend = true;
    page.networkName = "公共主页";
    // The same card is filled a second time, so the parts for a stranger must be removed as well
    // as the friend's parts added.
    card->setData(page);
    EXPECT_EQ(card->addFriendButton(), nullptr);
    ASSERT_NE(card->processView(), nullptr);
    EXPECT_NE(card->friendStrip(), nullptr);
    EXPECT_EQ(card->processLabel(KNMotionShakeTargetView::kHomeTag)->text(), "进入主页");
    EXPECT_EQ(card->processLabel(KNMotionShakeTargetView::kFocusTag)->text(), "加为特别关注");
    EXPECT_EQ(card->detailLineOfCard()->text(), "公共主页");
    // Changes only the label, not the record, so setting the same record again below brings the
    // first text back.
    card->changeFocusButtonText(true);
    EXPECT_EQ(card->processLabel(KNMotionShakeTargetView::kFocusTag)->text(), "取消特别关注");
    card->setData(page);
    EXPECT_EQ(card->processLabel(KNMotionShakeTargetView::kFocusTag)->text(), "加为特别关注") << "the record decides";

    auto own = KNMotionShakeProfileView::create(frame);
    KNMotionShakeData me;
    me.userName = "王小明";
    me.homeTown = "北京 海淀";
    own->setData(me);
    EXPECT_EQ(own->detailLineOfCard()->text(), "北京 海淀");
    // Clearing the home town must remove the line left by the previous record, not leave it empty.
    me.homeTown = std::nullopt;
    own->setData(me);
    EXPECT_EQ(own->detailLineOfCard(), nullptr) << "only the name";

    auto overlay = KNMotionShakeLookingView::create({0, 0, 320, 175});
    // Kept so that a rebuilt status view would show up as a different object. A new overlay
    // already stands at Looking, so the call below asks for no change.
    const auto looking = overlay->statusView();
    overlay->changeStatus(KNMotionShakeLookingView::Looking);
    advanceBy(1.5);
    runUntilIdle();
    EXPECT_EQ(overlay->statusView(), looking) << "the same status: no fade, no rebuild";
    overlay->changeStatus(KNMotionShakeLookingView::NoneFound);
    // Follows at once, without moving the clock, so the change to NoneFound is still under way.
    // The earlier text must not come back when its fade ends.
    overlay->changeStatus(KNMotionShakeLookingView::TimedOut);
    advanceBy(1.5);
    runUntilIdle();
    EXPECT_EQ(overlay->statusText(), "网络连接超时，请稍后重试") << "the latest status wins";
}

} // namespace
