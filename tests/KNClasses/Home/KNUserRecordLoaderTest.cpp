// A person record loading itself from the stand-in server through the member requests.

#include "KNClasses/Home/KNUserRecordLoader.h"
#include "KCCommon/KCProfileGetInfoRequest.h"
#include "KCCommon/KCProfileInfo.h"
#include "KCCommon/KCUserGetInfoRequest.h"
#include "KCCommon/KCUserInfo.h"

#include "KCCommon/KCUser.h"
#include "tests/KCCommon/ApiFixture.h"

#include <gtest/gtest.h>

namespace {

using server::Fault;

// Keeps the delegate's calls as words in the order they come. The fixture adds "details" to the
// same list from a notification, so one comparison checks the order across both channels.
struct LoadListener : KCUserLoadDelegate {
    void userLoadSuccess(const std::shared_ptr<KCUser>&) override { events.push_back("success"); }
    void userLoadFailed(const std::shared_ptr<KCUser>&) override { events.push_back("failed"); }
    std::vector<std::string> events;
};

class KNUserRecordLoaderTest : public apitest::ApiFixture {
protected:
    // The loader is installed through a static call rather than per user, so it has to be in place
    // before a test calls loadInfo(), and the destructor takes it out again for the tests that
    // follow.
    KNUserRecordLoaderTest() {
        KNUserRecordLoader::install();
        user->setUserLoadDelegate(listener);
        observer = base::NotificationCenter::defaultCenter().addObserver(kNotificationGetUserInfoSuccess,
                                                                         [this](const base::Notification& notice) {
                                                                             // The default centre is shared, so notices about
                                                                             // other records are passed over. The match is on
                                                                             // this very object, not on its uid.
                                                                             if (notice.objectAs<KCUser>() == user)
                                                                                 listener->events.push_back("details");
                                                                         });
    }
    ~KNUserRecordLoaderTest() override { KCUserLoader::install(nullptr); }

    std::shared_ptr<LoadListener> listener = std::make_shared<LoadListener>();
    std::shared_ptr<KCUser> user = std::make_shared<KCUser>(int64_t{200000002});
    // Declared last and therefore destroyed first, while the listener and the user that its block
    // reads still exist.
    base::ObserverToken observer;
};

TEST_F(KNUserRecordLoaderTest, SuccessIsReportedOnlyAfterBothRequests) {
    // Holding back the profile reply keeps the gap between the two requests open, so the state in
    // the middle of a load can be checked. The fault has to be set before loadInfo() sends
    // anything.
    server.failNext("profile/getInfo", Fault::Stall);
    user->loadInfo();
    ASSERT_TRUE(runUntil([&] { return !listener->events.empty(); }));
    EXPECT_EQ(listener->events, std::vector<std::string>{"details"});
    ASSERT_TRUE(user->userInfo());
    // The head picture is already on the user here, from the details alone, while the profile is
    // still held back.
    EXPECT_EQ(user->headurl(), user->userInfo()->headURL());
    EXPECT_NE(user->headurl()->find("200000002_head.jpg"), std::string::npos);

    // A stalled request proves that the profile was asked for. Running until idle then gives a
    // success reported too early the time to show up before the list is compared again.
    ASSERT_TRUE(server.waitForStalled(1));
    runUntilIdle();
    EXPECT_EQ(listener->events, std::vector<std::string>{"details"});
    server.releaseStalled();
    ASSERT_TRUE(runUntil([&] { return listener->events.size() == 2; }));
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces; the lists with one entry do without them.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"details", "success"}));
    ASSERT_TRUE(user->profileInfo());
    EXPECT_EQ(user->userName(), "李娜");
    EXPECT_NE(user->tinyurl()->find("200000002_tiny.jpg"), std::string::npos);
    EXPECT_NE(user->mainurl()->find("200000002_main.jpg"), std::string::npos);

    auto details = server.lastRequest("user/getInfo");
    ASSERT_TRUE(details);
    EXPECT_EQ(details->params.value("uid"), "200000002");
    EXPECT_EQ(details->params.value("type"), "16777215");
    EXPECT_EQ(details->params.value("head_url_switch"), "31");
    EXPECT_EQ(details->params.value("session_key"), session.sessionKey);
    auto profile = server.lastRequest("profile/getInfo");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->params.value("type"), "65535");
    EXPECT_FALSE(profile->params.has("head_url_switch"));
}

TEST_F(KNUserRecordLoaderTest, AFailedDetailLoadEndsWithoutTheProfileAndWithoutAMessage) {
    server.failNext("user/getInfo", Fault::error(20000, "用户不存在"));
    user->loadInfo();
    ASSERT_TRUE(runUntil([&] { return !listener->events.empty(); }));
    // The next checks are about things that must not happen, so late work gets its chance to run
    // first.
    settle();
    EXPECT_EQ(listener->events, std::vector<std::string>{"failed"});
    // Has to come before the second half of the test, which does send a profile request.
    EXPECT_FALSE(server.lastRequest("profile/getInfo"));
    EXPECT_TRUE(shown->headsUps().empty());

    // Without clearing, the old "failed" and the new "details" would already make two entries, and
    // the wait below would end before the profile had failed.
    listener->events.clear();
    // The earlier fault was used up by the first load, so the details succeed this time and only
    // the second step fails.
    server.failNext("profile/getInfo", Fault::ServerError);
    user->loadInfo();
    ASSERT_TRUE(runUntil([&] { return listener->events.size() == 2; }));
    EXPECT_EQ(listener->events, (std::vector<std::string>{"details", "failed"}));
}

TEST_F(KNUserRecordLoaderTest, MemberRequestsLeaveOutAnEmptyUidAndSendTheMaskAsText) {
    auto request = std::make_shared<KCProfileGetInfoRequest>();
    std::shared_ptr<KCProfileInfo> info;
    request->setOnGetProfileInfoSuccess([&](const std::shared_ptr<KCProfileInfo>& received) { info = received; });
    // An empty uid is left out of the parameters altogether instead of being sent as an empty
    // text, and the mask -1 goes out as "-1".
    request->getProfileInfoForUid("", -1);
    ASSERT_TRUE(runUntil([&] { return info != nullptr; }));
    auto sent = server.lastRequest("profile/getInfo");
    ASSERT_TRUE(sent);
    EXPECT_FALSE(sent->params.has("uid"));
    EXPECT_EQ(sent->params.value("type"), "-1");
    EXPECT_EQ(info->userName(), "王小明"); // the signed-in member by default

    auto details = std::make_shared<KCUserGetInfoRequest>();
    std::shared_ptr<KCUserInfo> userInfo;
    details->setOnGetUserInfoSuccess([&](const std::shared_ptr<KCUserInfo>& received) { userInfo = received; });
    // A missing uid is treated like an empty one: no parameter is sent, and the answer is about
    // the signed-in member, 200000001.
    details->getUserInfoForUid(std::nullopt, 8192);
    ASSERT_TRUE(runUntil([&] { return userInfo != nullptr; }));
    EXPECT_FALSE(server.lastRequest("user/getInfo")->params.has("uid"));
    EXPECT_NE(userInfo->mainURL()->find("200000001_main.jpg"), std::string::npos);
}

// A value that is not a text counts as absent and is not converted: the number 5 does not become
// "5", and the null name stays unset. Both record types read the same reply here.
TEST(KCUserInfoTest, RecordsTakeTextsOnly) {
    const base::Value reply(base::Dictionary{{"head_url", base::Value("http://img/h.jpg")},
                                             {"main_url", base::Value(5)},
                                             {"tiny_url", base::Value("http://img/t.jpg")},
                                             {"user_name", base::Value()}});
    const KCUserInfo details(reply);
    EXPECT_EQ(details.headURL(), "http://img/h.jpg");
    EXPECT_FALSE(details.mainURL());
    const KCProfileInfo profile(reply);
    EXPECT_EQ(profile.tinyURL(), "http://img/t.jpg");
    EXPECT_EQ(profile.headURL(), "http://img/h.jpg");
    EXPECT_FALSE(profile.userName());
}

} // namespace
