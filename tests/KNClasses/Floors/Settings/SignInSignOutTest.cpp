// A whole stay on the device against the stand-in server: a login with every step of the layers above in
// its order, the sign-out sequence, and a second member who then signs in and finds nothing of the first.
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KNClasses/Floors/Shell/KSAppContext.h"

#include "KCCommon/KCPhotosUploadManager.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "core/Skin/KCResManager.h"
#include "tests/KCCommon/LoginFixture.h"
#include "tests/support/ClientReset.h"

#include "platform/base/Date.h"
#include "platform/base/NotificationCenter.h"
#include "platform/device/LocalNotification.h"
#include "platform/ui/Application.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using logintest::kLina;
using logintest::kXiaoming;

// Follows logins and sign-outs through hooks that each add one line to events: a label and the
// snapshot from state(). Comparing that list checks the order of the steps and also what was
// already done when each one ran. The constructor puts the hooks on the login notice and on the
// making and release of the chat service, so they are in place before a test calls login(). One
// test follows a single login; the other goes from the first member to the second and back, to see
// what is removed, what stays on the device and what returns.
class SignInSignOutTest : public logintest::LoginFixture {
protected:
    SignInSignOutTest() {
        KNSettingManager::installLoginSuccessSteps();
        // The chat store stands for every per-user service: made at login, dropped at sign-out.
        KCUserSession::provide<KSMessageService>(
            [this](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
                // The line is written before the database is moved into the service, as its path
                // is needed here. The folder above the file names the member: from
                // .../DB/200000001/chat.sqlite comes "200000001".
                events.push_back("service " + fs::path(database->dbFilePath()).parent_path().filename().string() + " " +
                                 state());
                return std::make_shared<KSMessageService>(std::move(database));
            },
            [this](KSMessageService&) { events.push_back("service released " + state()); });
        loginNotice = base::NotificationCenter::defaultCenter().addObserver(
            kNotificationUserLoginSuccess,
            [this](const base::Notification&) { events.push_back("notice " + state()); });
    }
    // Before the fixture goes: the release hooks write to its members.
    ~SignInSignOutTest() override { testsupport::restart<KSAppContext>(); }

    // The member's session as the process holds it, in the order the steps set it.
    std::string state() const {
        const auto user = KCMainUser::sharedInstance();
        // 0 stands for no member, and the archive is then not looked up. After a sign-out
        // archive=0 follows from that alone, so the second test also checks the file itself.
        const int64_t uid = user->userId().value_or(0);
        const bool archived = uid != 0 && fs::exists(archiveOf(uid));
        const size_t posts = KCMainSendQueue::sharedMainQueue()->listAllPostOperations().size();
        // Flags print as 0 or 1 and a missing account as "-". The text is compared whole, so a new
        // field or another order changes every expected line below.
        return "uid=" + std::to_string(uid) + " archive=" + std::to_string(archived) +
               " sid=" + std::to_string(!pageQuery("sid").isNull()) +
               " cookies=" + std::to_string(net::CookieStore::sharedInstance().cookies().size()) +
               " posts=" + std::to_string(posts) + " defaults=" + std::to_string(KNSettingManager::voiceValue()) +
               " account=" + KNSettingManager::lastLoginUserAccount().value_or("-") +
               " skin=" + std::to_string(KCResManager::sharedInstance()->skinType());
    }

    // A status that fails without a network and waits in the member's send queue.
    void queueFailedPost(const std::string& status) {
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
        SendQueueTestPost::queue("status/set", base::Dictionary{{"status", base::Value(status)}}, status);
        // The wait goes just past the queue's delay for a missing network, so the post has failed
        // by the time the network comes back and the caller can go on talking to the server.
        advanceBy(KCMainSendQueue::kNotReachableDelay + 0.1);
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        runUntilIdle();
    }

    // Null while nobody is signed in, so it has to be checked before it is dereferenced.
    static std::shared_ptr<KSMessageService> chatStore() {
        return KCUserSession::serviceForTesting<KSMessageService>();
    }

    std::vector<std::string> events;
    base::ObserverToken loginNotice;
};

TEST_F(SignInSignOutTest, ALoginSetsUpTheMembersStayInOrder) {
    freezePostFor(kXiaoming, "冻结的状态");
    // The post was frozen for this member before the login, but nothing is queued as long as
    // nobody is signed in.
    EXPECT_TRUE(queuedTitles().empty());

    ASSERT_EQ(login(kXiaoming)->completions, 1);
    // The two lines mark both ends of the login. At the notice the member and the archive are
    // there, but no sid, cookie, post or account. When the service is made all of these are set,
    // and posts went from 0 to 1, which is the frozen post coming back.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "notice uid=200000001 archive=1 sid=0 cookies=0 posts=0 defaults=0 account=- skin=1",
                          "service 200000001 uid=200000001 archive=1 sid=1 cookies=2 posts=1 defaults=1 "
                          "account=xiaoming@kelvor.test skin=1",
                      }));
    EXPECT_EQ(KNSettingManager::loginedUserAccountList(), (std::vector<std::string>{kXiaoming.account}));
    EXPECT_TRUE(KCUserSession::current()->has<KSMessageService>());
    // The database lies in a folder named after the member's id, which keeps two members' chats
    // apart.
    EXPECT_EQ(fs::path(KSAppContext::shareAppContext()->userPersistenceContext("KSMessageService")->dbFilePath()),
              dir.path() / "Documents" / "DB" / "200000001" / "chat.sqlite");
    EXPECT_EQ(server.lastRequest("push/setUndisturbed")->errorCode, 0);
    EXPECT_TRUE(signInAgainCodes.empty());
}

TEST_F(SignInSignOutTest, AfterSignOutTheNextMemberFindsNothingOfTheLastOne) {
    ASSERT_EQ(login(kXiaoming)->completions, 1);
    // Session key and ticket are copied now, because the sign-out clears the member and both are
    // compared afterwards.
    const std::string firstSession = KCMainUser::sharedInstance()->sessionKey();
    const std::string firstTicket = *KCMainUser::sharedInstance()->ticket();
    // What the first member leaves: a cached friend list, a switch, a post waiting, a night skin, and a call
    // still running.
    const base::Value friends{
        base::Array{base::Value(base::Dictionary{{"user_id", base::Value(kLina.uid)}, {"user_name", "李娜"}})}};
    KCDataPersistenceAssistant::saveFriendList(friends);
    ASSERT_EQ(KCDataPersistenceAssistant::getFriendList(), friends);
    // The second member reads false for this switch further down and the first reads true again,
    // which shows that it is kept per member.
    KNSettingManager::setLoginByVerifyCode(true);
    queueFailedPost("第一个人的状态");
    // The night skin makes the reset visible: the sign-out has to bring the light one back.
    KCResManager::sharedInstance()->setSkinType(KCResManager::kSkinTypeNight);
    ui::Application& application = ui::Application::sharedInstance();
    application.setApplicationIconBadgeNumber(5);
    application.registerForRemoteNotificationTypes(7);
    runUntilIdle();
    ASSERT_NE(application.enabledRemoteNotificationTypes(), 0u);
    device::LocalNotification birthday;
    // An hour ahead, so the notification is still waiting at the sign-out and is not gone because
    // it fired.
    birthday.fireDate = base::Date::now().timeIntervalSince1970() + 3600;
    birthday.alertBody = "李娜今天生日";
    application.scheduleLocalNotification(birthday);
    ASSERT_EQ(application.scheduledLocalNotifications().size(), 1u);
    server.failNext("user/getInfo", server::Fault::Stall);
    auto running = KCBaseRequest::create();
    auto runningCalls = record(*running);
    running->sendQuery(base::Dictionary{{"session_key", base::Value(firstSession)}}, "user/getInfo");
    // Waits until the server really holds the call, so the sign-out meets a request under way and
    // not one still to be sent.
    ASSERT_TRUE(server.waitForStalled(1));
    // The photo uploader lets the member's queues go while the member is still signed in.
    struct Photos final : KCPhotosUploadManager {
        explicit Photos(std::function<void()> told) : told(std::move(told)) {}
        void excutingSendOnePhotoInQueue(int64_t, int32_t) override {}
        void notReachableTheNetworkInQueue(int64_t, int32_t) override {}
        void logoutWhenSendingQueue(int64_t, int32_t) override {}
        void successSendOnePhotoInQueue(int64_t, int32_t) override {}
        void failedSendPhotoBecauseServerErrorInQueue(int64_t, const std::string&) override {}
        void failedSendOnePhotoInQueue(int64_t, int32_t, const net::Error&) override {}
        void sendFeedSuccess(int64_t) override {}
        void sendFeedFailed(int64_t) override {}
        void destory() override { told(); }
        std::function<void()> told;
    };
    KCPhotosUploadManager::install(std::make_shared<Photos>([this] { events.push_back("photos let go " + state()); }));
    // Drops the lines of the login, so the comparison below holds the sign-out alone.
    events.clear();

    KNSettingManager::logout();
    // The installed object calls back into this test, so it is taken out as soon as the sign-out
    // has used it.
    KCPhotosUploadManager::install(nullptr);
    // The photo uploader goes once the send queue is saved; the services after the member's local sign-out, before
    // the skin, the page query and the cookies.
    EXPECT_EQ(events, (std::vector<std::string>{"photos let go uid=200000001 archive=1 sid=1 cookies=2 posts=0 "
                                                "defaults=1 account=xiaoming@kelvor.test skin=2",
                                                "service released uid=0 archive=0 sid=1 cookies=2 posts=0 "
                                                "defaults=1 account=xiaoming@kelvor.test skin=2"}));
    // The held answer is let go only after the sign-out. Had the call stayed alive, its answer
    // would now be counted, so the 0 below shows that it was dropped.
    server.releaseStalled();
    ASSERT_TRUE(runUntil([&] { return server.lastRequest("client/logout").has_value(); }));
    settle();
    EXPECT_EQ(runningCalls->total(), 0);
    const auto logoutCall = server.lastRequest("client/logout");
    // The call arrives with the first member's key although the member object is cleared, so the
    // sign-out must take the key before it clears it.
    EXPECT_EQ(logoutCall->params.value("session_key"), firstSession);
    EXPECT_EQ(logoutCall->params.value("session_id"), "");
    EXPECT_EQ(logoutCall->params.value("push_type"), "1");
    EXPECT_EQ(logoutCall->errorCode, 0);
    EXPECT_FALSE(server.sessions().find(firstSession).has_value());

    const auto user = KCMainUser::sharedInstance();
    EXPECT_FALSE(user->userId().has_value());
    EXPECT_FALSE(user->checkLoginInfo());
    EXPECT_FALSE(fs::exists(archiveOf(kXiaoming.uid)));
    EXPECT_EQ(chatStore(), nullptr);
    EXPECT_EQ(KSAppContext::shareAppContext()->userPersistenceContext("KSMessageService"), nullptr);
    EXPECT_EQ(KCResManager::sharedInstance()->skinType(), KCResManager::kSkinTypeLight);
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
    EXPECT_EQ(application.enabledRemoteNotificationTypes(), 0u);
    EXPECT_TRUE(application.scheduledLocalNotifications().empty());
    EXPECT_TRUE(KCDataPersistenceAssistant::sharedInstance()->replyList().empty());
    const base::Dictionary& query = TesselSettings::shareInstance().additionalQuery();
    // Three entries, each of them checked below, leave no room for a sid of the last member.
    EXPECT_EQ(query.size(), 3u);
    EXPECT_EQ(query.find("client_info"), base::Value(KCConfig::globalConfig()->clientInfo()));
    EXPECT_TRUE(query.contains("appid"));
    EXPECT_FALSE(query.find("os_version").asString().value_or("").empty());
    EXPECT_TRUE(net::CookieStore::sharedInstance().cookies().empty());
    EXPECT_TRUE(queuedTitles().empty());
    // The settings stay on the device.
    EXPECT_TRUE(KNSettingManager::voiceValue());
    EXPECT_EQ(KNSettingManager::lastLoginUserAccount(), kXiaoming.account);

    // The second member: a first login of the account, and nothing of the first member's.
    events.clear();
    ASSERT_EQ(login(kLina)->completions, 1);
    EXPECT_EQ(KCMainUser::sharedInstance()->userId(), kLina.uid);
    // Both copies are checked, the stored friend list and the one in memory, as either could still
    // show the first member's friends.
    EXPECT_TRUE(KCDataPersistenceAssistant::getFriendList().isNull());
    EXPECT_TRUE(KCDataPersistenceAssistant::sharedInstance()->getFriendListFromMemory().empty());
    EXPECT_FALSE(KNSettingManager::loginByVerifyCode());
    EXPECT_TRUE(KNSettingManager::newsfeedRemindValue());
    EXPECT_TRUE(queuedTitles().empty());
    ASSERT_NE(chatStore(), nullptr);
    EXPECT_EQ(fs::path(chatStore()->context()->dbFilePath()),
              dir.path() / "Documents" / "DB" / "200000002" / "chat.sqlite");
    EXPECT_NE(pageQuery("sid"), base::Value(firstTicket));
    EXPECT_EQ(pageQuery("sid"), base::Value(*KCMainUser::sharedInstance()->ticket()));
    // The ticket goes to the pages in two ways, as a query value and as a cookie, and both must
    // carry the second member's.
    EXPECT_EQ(cookie("sid"), KCMainUser::sharedInstance()->ticket());
    // The account list belongs to the device: it keeps both members, in the order of their logins.
    EXPECT_EQ(KNSettingManager::loginedUserAccountList(), (std::vector<std::string>{kXiaoming.account, kLina.account}));

    // And the first member, back, finds all of it again.
    KNSettingManager::logout();
    settle();
    ASSERT_EQ(login(kXiaoming)->completions, 1);
    EXPECT_EQ(KCDataPersistenceAssistant::getFriendList(), friends);
    EXPECT_TRUE(KNSettingManager::loginByVerifyCode());
    // The waiting post was saved with its member at the first sign-out, stayed out of the second
    // member's queue, and is loaded again by this login.
    EXPECT_EQ(queuedTitles(), (std::vector<std::string>{"第一个人的状态"}));
}

} // namespace
