// Push routing's URL builders (which screen a payload names, values escaped, missing keys left out) and the
// device token's three tries against the stand-in.

#include "KNClasses/Notifications/KNNotificationManager.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Notifications/KNDeviceTokenModel.h"
#include "KNClasses/Notifications/KNFriendLocalNotificationManager.h"
#include "KNClasses/Notifications/KNMessageNotifyController.h"
#include "KNClasses/Notifications/Module/NotificationsModule.h"

#include "KNClasses/Floors/Main/KNNavURLUtil.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "core/KCConfig.h"
#include "server/StandInServer.h"
#include "tests/KCCommon/NetworkSettle.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include "platform/base/Date.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Json.h"
#include "platform/device/LocalNotificationCenter.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Router = KNNotificationManager;

// Builds a push payload from key and value pairs. An empty list gives an empty dictionary, which
// the builders below must cope with.
base::Value pushPayload(std::initializer_list<std::pair<const char*, base::Value>> entries) {
    base::Dictionary dictionary;
    for (const auto& [key, value] : entries) {
        dictionary.set(key, value);
    }
    return base::Value(std::move(dictionary));
}

// Reads a URL's query back through the app's own parser, so tests compare decoded values and don't
// depend on the order of entries. A URL without a question mark, or with a query the parser
// rejects, gives an empty dictionary.
base::Dictionary pushQueryOf(const std::string& url) {
    const auto mark = url.find('?');
    if (mark == std::string::npos) {
        return {};
    }
    return KNNavURLUtil::queryDictionaryFromQueryString(std::string_view(url).substr(mark + 1))
        .value_or(base::Dictionary{});
}

TEST(KNNotificationManagerTest, PayloadValuesReachTheScreenEscapedAndOthersAreLeftOut) {
    const auto urls = Router::parseWebViewInfo(pushPayload({{"type", base::Value("010")},
                                                            {"url", base::Value("http://m.kelvor.com/a?b=1&c=你")},
                                                            {"n", base::Value(int64_t{42})},
                                                            {"aps", base::Value(base::Dictionary{})}}));
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0], KNNavURLUtil::defaultPushURL());
    // The raw text must not survive. An unescaped "&" inside the address would end the url entry
    // early and turn "c=你" into an entry of its own.
    EXPECT_EQ(urls[1].find("c=你"), std::string::npos) << urls[1];
    const base::Dictionary query = pushQueryOf(urls[1]);
    EXPECT_EQ(query.find("url").asString(), "http://m.kelvor.com/a?b=1&c=你");
    EXPECT_EQ(query.find("n").asString(), "42");
    // The number 42 travels as text, but a dictionary such as aps has no place in a query and is
    // dropped.
    EXPECT_FALSE(query.contains("aps"));

    // A key that would end its entry or the query cannot smuggle in a value of its own.
    const auto smuggled = Router::parseWebViewInfo(pushPayload({{"url", base::Value("http://m.kelvor.com/a")},
                                                                {"x&url", base::Value("http://elsewhere/")},
                                                                {"y=url", base::Value("2")},
                                                                {"z#", base::Value("3")}}));
    ASSERT_EQ(smuggled.size(), 2u);
    const base::Dictionary kept = pushQueryOf(smuggled[1]);
    // Of the four keys just url remains. Written unescaped, "x&url" would have added a second url
    // entry pointing to the other address. Keys with "&", "=" or "#" are dropped together with
    // their values.
    EXPECT_EQ(kept.size(), 1u) << smuggled[1];
    EXPECT_EQ(kept.find("url").asString(), "http://m.kelvor.com/a");
}

// Where a builder lacks the key it needs, such as fid or pid, it falls back to the newsfeed
// instead of naming a screen without its argument. The optional results are unwrapped to an empty
// string, which then fails the prefix check instead of crashing.
TEST(KNNotificationManagerTest, EachBuilderNamesItsScreen) {
    struct Case {
        std::string url;
        std::string path;
    };
    const Case cases[] = {
        {Router::parseNewsfeedPushInfo(pushPayload({{"stype", base::Value("2")}})), "newsfeed?NewFeedPushTypeKey=2"},
        {Router::parseUserHomePushInfo(pushPayload({{"fid", base::Value("200000002")}})), "userhome?fid=200000002"},
        {Router::parseUserHomePushInfo(pushPayload({})), "newsfeed"},
        {Router::parsePubPageInfo(pushPayload({{"pid", base::Value("600100001")}})), "publishPageHome?pid=600100001"},
        {Router::parsePubPageInfo(pushPayload({})), "newsfeed"},
        {Router::parseFindPeopleInfo(pushPayload({})), "findPeople"},
        {Router::parseBirthdayLocalInfo(), "notify?"},
        {Router::parseUnLogin(pushPayload({{"pagetype", base::Value("1")}})).value_or(""), "KNRegisterViewController"},
        {Router::parseUnLogin(pushPayload({{"pagetype", base::Value("2")}})).value_or(""), "MatchForUnReg"},
        {Router::parseUnLogin(pushPayload({{"pagetype", base::Value("3")}})).value_or(""), "login"},
        {Router::parseUnLogin(pushPayload({{"pagetype", base::Value("4")}, {"url", base::Value("http://x/y")}}))
             .value_or(""),
         "KNWebViewController?url=http%3A%2F%2Fx%2Fy"},
    };
    for (const Case& c : cases) {
        // rfind with position 0 tests for a prefix, so each path in the table need only be the
        // beginning of the URL. What follows "notify?" is checked separately below.
        EXPECT_EQ(c.url.rfind("kelvor://push.nav/" + c.path, 0), 0u) << c.url;
    }
    // An unknown pagetype gives no URL at all, unlike the signed-in builders with their newsfeed
    // fallback.
    EXPECT_FALSE(Router::parseUnLogin(pushPayload({{"pagetype", base::Value("5")}})));
    EXPECT_EQ(pushQueryOf(Router::parseBirthdayLocalInfo()).find("KNMessageNotifyTypeKey").asString(), "3");
}

TEST(KNNotificationManagerTest, AFeedItemsCommentsOpenOnlyWithTheItemsKeys) {
    struct Case {
        base::Value payload;
        size_t urls;
    };
    // One URL means the comments are not opened. A tid with a sid is not enough: it takes a suid
    // as well, or a tid with a fid. A fid alone fails for want of the item's tid.
    const Case cases[] = {
        {pushPayload({{"tid", base::Value("1")}, {"sid", base::Value("2")}}), 1},
        {pushPayload({{"tid", base::Value("1")}, {"fid", base::Value("3")}}), 2},
        {pushPayload({{"tid", base::Value("1")}, {"sid", base::Value("2")}, {"suid", base::Value("4")}}), 2},
        {pushPayload({{"fid", base::Value("3")}}), 1},
    };
    for (const Case& c : cases) {
        const auto urls = Router::parseNewsfeedTerminal(c.payload);
        EXPECT_EQ(urls.size(), c.urls) << base::Json::write(c.payload);
        if (urls.size() == 2) {
            EXPECT_NE(urls[1].find("KNNCommentListController?"), std::string::npos);
        }
    }
}

// The type may come as text or as a number, so "581" and 36 both lead to the friend requests. Type
// 10 and a payload with an empty stype go to the ordinary notices.
TEST(KNNotificationManagerTest, TheMessageCentreOpensOnFriendRequestsForTheirTypes) {
    for (const auto& [stype, list] : {std::pair{base::Value("581"), KNMessageNotifyController::kFriends},
                                      std::pair{base::Value(int64_t{36}), KNMessageNotifyController::kFriends},
                                      std::pair{base::Value("10"), KNMessageNotifyController::kNotices},
                                      std::pair{base::Value(), KNMessageNotifyController::kNotices}}) {
        const base::Value params = Router::convertMessagePushInfo(pushPayload({{"stype", stype}}));
        EXPECT_EQ(params["KNMessageNotifyTypeKey"].asInt64(), list);
        EXPECT_EQ(params["isFromPush"].asInt64(), 1);
    }
}

class DeviceTokenTest : public testsupport::RunLoopFixture {
protected:
    // The order matters. Requests are cancelled and the server stopped first, then the workers are
    // waited for, and only then are the session, configuration and host variables taken away, so
    // no worker still running loses them midway.
    ~DeviceTokenTest() override {
        NetvaneEngine::cancelAllRequest();
        server.stop();
        EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        KCMainUser::sharedInstance()->logout();
        KCConfig::setGlobalConfig(nullptr);
        unsetenv("KELVOR_API_HOST");
        unsetenv("KELVOR_FAILOVER_HOST");
    }
    // The server starts first because its ports are known only then, and the configuration is
    // created after the host variables are set. This is SetUp and not the constructor because a
    // fatal assertion returns from its function, which a constructor does not allow.
    void SetUp() override {
        ASSERT_TRUE(server.start());
        setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api))).c_str(), 1);
        setenv("KELVOR_FAILOVER_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Failover))).c_str(),
               1);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    }
    // Takes a session from the server and copies its keys to the shared user, so requests are made
    // as that member. Tests that skip this run signed out.
    void signIn() {
        const auto session = server.signIn(200000001);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(int64_t{200000001});
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
    }
    // Counts the requests the server has received for one method, failed ones included, since a
    // refused try is still a try.
    size_t callsOf(std::string_view method) const {
        size_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.method == method ? 1 : 0;
        }
        return count;
    }
    // Handling a reply on the run loop can start another request, which one pass would miss. Four
    // rounds give a surplus try the chance to show up before the calls are counted.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(netvanetest::settleNetwork());
            runUntilIdle();
        }
    }

    const std::string token = std::string(64, 'a');
    server::StandInServer server;
};

TEST_F(DeviceTokenTest, AFailingTokenIsSentThreeTimesAtMost) {
    signIn();
    server.failAlways("push/addToken", server::Fault::error(1, "失败"));
    auto model = KNDeviceTokenModel::create();
    model->loadWithDeviceToken(token);
    std::weak_ptr<KNDeviceTokenModel> held = model;
    // The test gives up its own reference right after the load, so the model has to stay alive by
    // itself while tries remain.
    model.reset();
    // Waits for two things: the third call, and the model's release after it. A model that kept
    // itself alive for good would make this time out. Settling afterwards shows that no fourth
    // call follows.
    ASSERT_TRUE(runUntil([&] { return callsOf("push/addToken") == 3 && held.expired(); }));
    settle();
    EXPECT_EQ(callsOf("push/addToken"), 3u);
}

// With nobody signed in the token goes to push/addTokenNoReg. The first try is failed on purpose
// and the second is accepted, so exactly two calls are expected and a success ends the tries.
TEST_F(DeviceTokenTest, ASignedOutDeviceSendsItsTokenOnceWithoutASession) {
    server.failNext("push/addTokenNoReg", server::Fault::error(1, "失败"));
    KNDeviceTokenModel::create()->loadWithDeviceToken(token);
    ASSERT_TRUE(runUntil([&] { return callsOf("push/addTokenNoReg") == 2; }));
    settle();
    EXPECT_EQ(callsOf("push/addTokenNoReg"), 2u);
    EXPECT_EQ(server.lastRequest("push/addTokenNoReg")->params.value("pusherId"), "1");
    EXPECT_EQ(server.lastRequest("push/addTokenNoReg")->params.value("token"), token);
}

// Birthdays of the specially followed friends, with the phone's clock at 08:00 on 13 May in Shanghai.
class BirthdayNotificationsTest : public testsupport::RunLoopFixture {
protected:
    static constexpr double kMay13At8 = 1399939200; // 2014-05-13 08:00 in Shanghai

    BirthdayNotificationsTest() {
        // The member's stores in a folder of the test's own, never the device's.
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        // The device's zone is kept for the destructor and replaced by Shanghai, so that 9 o'clock
        // and the day boundaries don't depend on the machine running the test.
        zone = base::Date::deviceTimeZone();
        EXPECT_TRUE(base::Date::setDeviceTimeZone("Asia/Shanghai"));
        clock().setNow(kMay13At8);
        device::LocalNotificationCenter::reset();
        KCMainUser::sharedInstance()->setUserId(int64_t{200000001});
        NotificationsModule::install();
        // The setting is switched on last, once the clock, the emptied notification centre, the
        // user and the module are in place.
        KNSettingManager::setSpecialBirthdayRemindValue(true);
    }
    // Hooks, scheduled notifications and the time zone are shared by the whole process, so they
    // are put back for the tests that follow.
    ~BirthdayNotificationsTest() override {
        KSShellNotifications::install(nullptr);
        KSChatNotices::install(nullptr);
        device::LocalNotificationCenter::reset();
        base::Date::setDeviceTimeZone(zone);
    }
    // A friend's entry as the reminder list holds it. The day is written as month and day without
    // a year, so the code under test has to choose the year.
    static base::Value birthday(int64_t uid, const char* name, const char* day) {
        return base::Value(base::Dictionary{
            {"user_id", base::Value(uid)}, {"user_name", base::Value(name)}, {"birthday", base::Value(day)}});
    }
    // User info holding just the kind of a local notification. Birthday reminders carry 0; the
    // tests use 1 for a notification of another kind.
    static base::Value kind(int value) {
        return base::Value(base::Dictionary{{"KNLocalNotificationKey", base::Value(value)}});
    }
    static std::vector<std::string> scheduledBodies() {
        std::vector<std::string> bodies;
        for (const auto& notice : device::LocalNotificationCenter::scheduled()) {
            bodies.push_back(notice.alertBody);
        }
        return bodies;
    }
    testsupport::TempDir dir;
    std::string zone;
};

// Reminders fire at 09:00, an hour after the clock's 08:00: on the birthday, then the one three
// days earlier. For 15 May the earlier one would fall on 12 May, already past, so one remains. For
// 23 May both lie ahead, 10 and 7 days away. A birthday past this year gives none, and neither
// does a day that can't be read.
TEST_F(BirthdayNotificationsTest, OnTheDayAndThreeDaysBeforeNeverInThePast) {
    struct Case {
        const char* day;
        std::vector<double> fires;
    };
    const double nine = kMay13At8 + 3600;
    const Case cases[] = {
        {"5月13日", {nine}},
        {"5月15日", {nine + 2 * 86400}},
        {"5月23日", {nine + 10 * 86400, nine + 7 * 86400}},
        {"5月10日", {}},
        {"十三日", {}},
    };
    for (const Case& c : cases) {
        std::vector<double> fires;
        for (const auto& notice : KNFriendLocalNotificationManager::notificationsFor(birthday(7, "李娜", c.day))) {
            // A notification without a fire date would appear as 0 and fail the comparison.
            fires.push_back(notice.fireDate.value_or(0));
            EXPECT_EQ(notice.userInfo["KNLocalNotificationKey"].asInt64(), 0);
            EXPECT_EQ(notice.userInfo["user_id"].asInt64(), 7);
        }
        EXPECT_EQ(fires, c.fires) << c.day;
    }
}

// From 30 December, 2 January is three days away, so its early reminder falls today at 09:00,
// still an hour ahead. For 1 January the early one would have been on the 29th and is dropped.
// Taking the current year for either would put both dates in the past and give nothing. 28
// December has just passed and is not carried into the next year.
TEST_F(BirthdayNotificationsTest, AtTheYearsEndTheBirthdaysOfEarlyJanuaryAreNextYears) {
    constexpr double kDec30At8 = 1419897600; // 2014-12-30 08:00 in Shanghai
    clock().setNow(kDec30At8);
    const double nine = kDec30At8 + 3600;
    struct Case {
        const char* day;
        std::vector<double> fires;
    };
    const Case cases[] = {
        {"1月2日", {nine + 3 * 86400, nine}},
        {"1月1日", {nine + 2 * 86400}},
        {"12月31日", {nine + 86400}},
        {"12月28日", {}},
    };
    for (const Case& c : cases) {
        std::vector<double> fires;
        for (const auto& notice : KNFriendLocalNotificationManager::notificationsFor(birthday(7, "李娜", c.day))) {
            fires.push_back(notice.fireDate.value_or(0));
        }
        EXPECT_EQ(fires, c.fires) << c.day;
    }
}

TEST_F(BirthdayNotificationsTest, OnlyFollowedFriendsAreRemindedAndARunReplacesTheLastOnes) {
    // One old birthday reminder and one notification of another kind, both due in a minute, show
    // what a run removes and what it leaves.
    ui::Application::sharedInstance().scheduleLocalNotification({.fireDate = kMay13At8 + 60, .userInfo = kind(0)});
    ui::Application::sharedInstance().scheduleLocalNotification({.fireDate = kMay13At8 + 60, .userInfo = kind(1)});
    KCDataPersistenceAssistant::saveBirthdayReminderList(
        base::Value(base::Array{birthday(7, "李娜", "5月23日"), birthday(8, "张伟", "5月23日")}));
    KNFriendLocalNotificationManager::registerFriendLocalNotification();
    // No special focus yet: nothing changes.
    EXPECT_EQ(device::LocalNotificationCenter::scheduled().size(), 2u);

    // The followed friend's id is the text "7" while the birthday list holds the number 7, so the
    // match must work across both types.
    KCDataPersistenceAssistant::saveFocusFriendsList(
        base::Value(base::Array{base::Value(base::Dictionary{{"user_id", base::Value("7")}})}));
    KNFriendLocalNotificationManager::registerFriendLocalNotification();
    // The empty body is the notification of kind 1, which was scheduled without text. The old
    // birthday reminder is gone, followed by the two for the followed friend and none for the
    // other, though both share the same birthday.
    EXPECT_EQ(scheduledBodies(),
              (std::vector<std::string>{"", "今天是李娜的生日，别忘了送上一句最真诚的生日问候~",
                                        "三天后是李娜的生日，去看看TA的近况，再准备一份生日惊喜吧~"}));

    // Switching the reminder off takes the birthdays away and leaves the other kinds.
    ui::Application::sharedInstance().scheduleLocalNotification({.fireDate = kMay13At8 + 60});
    // Changing the setting is enough to remove the reminders; no new registration run is made
    // here.
    KNSettingManager::setSpecialBirthdayRemindValue(false);
    const auto left = device::LocalNotificationCenter::scheduled();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].userInfo["KNLocalNotificationKey"].asInt64(), 1);
    EXPECT_TRUE(left[1].userInfo.isNull());
}

} // namespace
