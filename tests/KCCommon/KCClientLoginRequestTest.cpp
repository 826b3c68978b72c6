// Signing in against the stand-in server: what a login stores and in which order, the automatic login of a
// start, every error reaching the caller without a broadcast, and the first profile details of a new member.
#include "tests/KCCommon/LoginFixture.h"
#include "tests/support/ClientReset.h"

#include "KCCommon/KCFillInfoRequest.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/NotificationCenter.h"

#include <cstdlib>

namespace logintest {
namespace {

// The login steps of the layers above, recorded.
class RecordingSteps final : public KCLoginSuccessSteps {
public:
    // The callback is moved into record_ and the class keeps no list of its own, so the steps end
    // up in whatever list the given lambda writes to, next to entries from other sources.
    explicit RecordingSteps(std::function<void(std::string)> record) : record_(std::move(record)) {}
    void setFirstLoginDefaults() override { record_("firstLoginDefaults"); }
    void setLastLoginUserAccount(const std::optional<std::string>& account) override {
        // A missing account is recorded as a dash. An empty one would leave nothing after the
        // space, so the recorded text tells the two apart.
        record_("lastAccount " + account.value_or("-"));
    }
    void initialForUserLogin() override { record_("initialForUserLogin"); }
    void activateChat() override { record_("activateChat"); }

private:
    std::function<void(std::string)> record_;
};

// Puts one notification observer and one set of recorded login steps in front of every test. Both
// append to events, so their order relative to each other can be compared as a single list. A test
// that signs in before the part it examines has to clear events first.
class KCClientLoginRequestTest : public LoginFixture {
protected:
    KCClientLoginRequestTest() {
        loginNotice = base::NotificationCenter::defaultCenter().addObserver(
            kNotificationUserLoginSuccess, [this](const base::Notification& notice) {
                EXPECT_EQ(notice.object(), nullptr);
                EXPECT_TRUE(notice.userInfo().isNull());
                // state() is evaluated while the notice is being delivered, so the entry keeps
                // what was in place at that moment and not what the login had finished by its end.
                events.push_back("notification " + state());
            });
        // The recorder captures this and appends to events, so the installed steps may only be
        // called while the fixture is alive.
        KCLoginSuccessSteps::install(
            std::make_shared<RecordingSteps>([this](std::string step) { events.push_back(std::move(step)); }));
    }

    // What of the session is in place: the archive, the page query's sid, the cookies, the restored posts.
    std::string state() const {
        const auto user = KCMainUser::sharedInstance();
        // The id is tested first because archiveOf takes a plain id. The result is false both when
        // nobody is signed in and when a member has an id but no file yet.
        const bool archived = user->userId() && std::filesystem::exists(archiveOf(*user->userId()));
        const bool sid = !pageQuery("sid").isNull();
        const bool cookies = cookie("sid").has_value();
        const size_t posts = KCMainSendQueue::sharedMainQueue()->listAllPostOperations().size();
        // std::to_string turns each bool into 0 or 1, so a session of which only the file exists,
        // with one restored post, would read "archive=1 sid=0 cookies=0 posts=1".
        return "archive=" + std::to_string(archived) + " sid=" + std::to_string(sid) +
               " cookies=" + std::to_string(cookies) + " posts=" + std::to_string(posts);
    }

    // Nobody signed in, and nothing of a session in the process.
    void expectNoSession() const {
        const auto user = KCMainUser::sharedInstance();
        // An absent id and a stored 0 both count as nobody signed in.
        EXPECT_EQ(user->userId().value_or(0), 0);
        EXPECT_FALSE(user->checkLoginInfo());
        EXPECT_TRUE(base::UserDefaults::standardUserDefaults().objectForKey(KCMainUser::kLastLoginUserIdKey).isNull());
        EXPECT_TRUE(pageQuery("sid").isNull());
        EXPECT_TRUE(net::CookieStore::sharedInstance().cookies().empty());
    }

    std::vector<std::string> events;
    // Declared after events, so it is destroyed before the vector that its callback appends to.
    base::ObserverToken loginNotice;
};

TEST_F(KCClientLoginRequestTest, ALoginStoresTheMemberAndStartsTheSessionInOrder) {
    freezePostFor(kXiaoming, "冻结的状态");
    // The queue of this start was made while nobody was signed in: the login brings the post back.
    EXPECT_TRUE(queuedTitles().empty());

    auto calls = std::make_shared<apitest::Calls>();
    auto login = request(calls);
    // This handler counts the completion and keeps the reply itself, because waitFor and the
    // checks below read both from calls. state() is taken first, so the entry shows the session as
    // the caller's handler finds it.
    login->setOnLoginSuccess([&, calls](const base::Value& reply) {
        events.push_back("onLoginSuccess " + state());
        ++calls->completions;
        calls->reply = reply;
    });
    login->loginWithAccount(kXiaoming.account, md5(kXiaoming.password), false, std::nullopt);
    waitFor(*calls);
    // The test has to stop here when the login fails, since the lines below dereference optional
    // values of the reply and of the member.
    ASSERT_EQ(calls->completions, 1);
    EXPECT_EQ(calls->errors, 0);

    // The notice goes out when only the archive is written, so an observer cannot yet count on the
    // page query, the cookies or the restored post. The four steps follow in a fixed order, and
    // the caller's handler runs last, with everything in place.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "notification archive=1 sid=0 cookies=0 posts=0",
                          "firstLoginDefaults",
                          "lastAccount xiaoming@kelvor.test",
                          "initialForUserLogin",
                          "activateChat",
                          "onLoginSuccess archive=1 sid=1 cookies=1 posts=1",
                      }));

    const base::Value& reply = calls->reply;
    const auto user = KCMainUser::sharedInstance();
    EXPECT_EQ(user->userId(), kXiaoming.uid);
    EXPECT_EQ(user->loginAccount(), kXiaoming.account);
    EXPECT_EQ(user->md5Password(), md5(kXiaoming.password));
    EXPECT_EQ(user->sessionKey(), reply["session_key"].asString());
    EXPECT_EQ(user->userSecretKey(), reply["secret_key"].asString());
    EXPECT_EQ(user->ticket(), reply["ticket"].asString());
    EXPECT_EQ(user->web_ticket(), reply["web_ticket"].asString());
    EXPECT_EQ(user->userName(), "王小明");
    EXPECT_EQ(user->headurl(), reply["head_url"].asString());
    EXPECT_EQ(user->vip_click_url(), reply["vip_url"].asString());
    // The login date is the server's "now" from the reply and not the device's clock. It arrives
    // as a whole number and is kept as a double, hence the cast.
    EXPECT_EQ(user->lastLoginDate(), static_cast<double>(*reply["now"].asInt64()));
    EXPECT_EQ(user->loginCount(), reply["login_count"].asInt64());
    EXPECT_FALSE(user->checkIsNewUser());
    EXPECT_TRUE(user->checkLoginInfo());
    EXPECT_TRUE(user->currentLogDateTime().has_value());

    // Persisted: the next start restores the same session.
    EXPECT_EQ(base::UserDefaults::standardUserDefaults().integerForKey(KCMainUser::kLastLoginUserIdKey), kXiaoming.uid);
    // Reads the member's file anew instead of asking the shared instance, so the comparison covers
    // what was written and not what is still in memory.
    const auto archived = KCMainUser::readFromDisk(kXiaoming.uid);
    ASSERT_NE(archived, nullptr);
    EXPECT_EQ(archived->sessionKey(), user->sessionKey());

    // The reply's ticket is used twice, as the page query's sid and as the cookie "sid", while
    // web_ticket becomes the cookie "t".
    EXPECT_EQ(pageQuery("sid"), reply["ticket"]);
    const std::string domain = KCClientLoginRequest::cookieDomain();
    // The complete list is compared, so an additional cookie, another order or another path fails
    // here as well.
    EXPECT_EQ(
        net::CookieStore::sharedInstance().cookies(),
        (std::vector<net::Cookie>{{"sid", *user->ticket(), domain, "/"}, {"t", *user->web_ticket(), domain, "/"}}));
    EXPECT_EQ(queuedTitles(), (std::vector<std::string>{"冻结的状态"}));

    const auto sent = server.lastRequest("client/login");
    ASSERT_TRUE(sent.has_value());
    // A login has no session to sign with yet, so it is signed with the application's secret. The
    // refresh of a stored session, tested further down, is not.
    EXPECT_TRUE(sent->signedWithAppSecret);
    EXPECT_EQ(sent->params.value("user"), kXiaoming.account);
    EXPECT_EQ(sent->params.value("password"), md5(kXiaoming.password));
    EXPECT_EQ(sent->params.value("isverify"), "0");
    EXPECT_FALSE(sent->params.has("verifycode"));
    EXPECT_FALSE(sent->params.value("uniq_id").empty());
    EXPECT_TRUE(signInAgainCodes.empty());
}

// Gathers the secrets of a real sign-in, then walks the data folder and searches the bytes of each
// file for them. Folders must be closed to others in any case. A file is held to the rule only
// when it contains one of the secrets, and then it must also lie directly in the keychain folder.
TEST_F(KCClientLoginRequestTest, AfterASignInNothingOfTheDataFolderHoldingASecretIsOpenToOthers) {
    ASSERT_EQ(login(kXiaoming)->completions, 1);
    const auto user = KCMainUser::sharedInstance();
    ASSERT_TRUE(user->checkLoginInfo());
    std::vector<std::string> secrets{user->sessionKey(), user->userSecretKey().value_or(""), md5(kXiaoming.password)};
    for (const auto& more : {user->ticket(), user->web_ticket()}) {
        // An empty string is found in every text, so an empty ticket in the list would make each
        // file look like a holder of a secret.
        if (more && !more->empty()) {
            secrets.push_back(*more);
        }
    }
    namespace fs = std::filesystem;
    const fs::path root = base::FileLocations::sharedInstance().root();
    const fs::path keychain = base::FileLocations::sharedInstance().keychain();
    // The two masks together are octal 077. A mode of 0600 leaves nothing under it, while 0644
    // leaves 044 and fails.
    constexpr auto kOthers = fs::perms::group_all | fs::perms::others_all;
    int holders = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // symlink_status gives the mode of the entry itself, where status would follow a link to
        // its target.
        const fs::perms mode = entry.symlink_status().permissions();
        if (entry.is_directory()) {
            EXPECT_EQ(mode & kOthers, fs::perms::none) << entry.path();
            continue;
        }
        const auto bytes = base::AtomicFile::read(entry.path());
        const std::string text = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
        for (const std::string& secret : secrets) {
            if (text.find(secret) != std::string::npos) {
                // Counts pairs of file and secret, so a single file that holds three of the
                // secrets adds three.
                ++holders;
                EXPECT_EQ(mode & kOthers, fs::perms::none) << entry.path();
                EXPECT_EQ(entry.path().parent_path(), keychain) << entry.path() << " holds a secret";
            }
        }
    }
    // Guards against a pass for the wrong reason: with an empty folder, or secrets stored in a
    // form the search misses, the loop above would check no file at all.
    EXPECT_GT(holders, 0) << "the keychain holds them";
    // The recursive iterator yields what lies below root but not root itself, so its mode needs a
    // check of its own.
    EXPECT_EQ(fs::status(root).permissions() & kOthers, fs::perms::none);
}

// All cases run one after another on the same fixture without a reset, so the checks after the
// loop cover the whole row: one failed login that left an event, a heads-up or part of a session
// behind would show there.
TEST_F(KCClientLoginRequestTest, EveryErrorReachesTheCallerAndNothingIsBroadcast) {
    struct Case {
        const char* name;
        Member member;
        std::optional<server::Fault> fault;
        std::optional<int64_t> code; // nothing: any transport error
    };
    const Member wrongPassword{kXiaoming.uid, kXiaoming.account, "xiaoming124"};
    const Member unknown{0, "nobody@kelvor.test", "x"};
    const Member frozen{200000003, "zhangwei@kelvor.test", "zhangwei88"};
    const Member needsCode{4294967397, "zhaomin@kelvor.test", "zhaomin2013"};
    // The first four rows are refused for the member's own details. The others send details that
    // are accepted elsewhere and get their failure from a planted fault. A body that is not UTF-8,
    // not JSON or empty ends in the same code, so the caller cannot tell these three apart.
    const Case cases[] = {
        {"wrong password", wrongPassword, std::nullopt, 10002},
        {"unknown account", unknown, std::nullopt, 10001},
        {"frozen", frozen, std::nullopt, 10003},
        {"verify code needed", needsCode, std::nullopt, 10006},
        {"session invalid", kXiaoming, server::Fault::error(102, "登录已失效"), 102},
        {"106", kXiaoming, server::Fault::error(106), 106},
        {"10004", kXiaoming, server::Fault::error(10004), 10004},
        {"10005", kXiaoming, server::Fault::error(10005), 10005},
        {"a common error", kXiaoming, server::Fault::error(40002), 40002},
        {"not UTF-8", kXiaoming, server::Fault::NonUtf8Body, KCError::kBrokenReplyCode},
        {"no JSON", kXiaoming, server::Fault::UnparsableBody, KCError::kBrokenReplyCode},
        {"empty", kXiaoming, server::Fault::EmptyBody, KCError::kBrokenReplyCode},
        {"server error", kXiaoming, server::Fault::ServerError, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) {
            // The fault has to be planted before the login goes out, and each row plants its own.
            server.failNext("client/login", *c.fault);
        }
        const auto calls = login(c.member);
        EXPECT_EQ(calls->completions, 0);
        // The error is dereferenced below, so a row without one must end the test here.
        ASSERT_EQ(calls->errors, 1);
        if (c.code) {
            EXPECT_EQ(calls->error->code(), *c.code);
        }
    }
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(signInAgainCodes.empty());
    EXPECT_TRUE(shown->headsUps().empty());
    expectNoSession();
}

TEST_F(KCClientLoginRequestTest, ServerRepliesTellTheScreenWhatToShow) {
    const auto frozen = login({200000003, "zhangwei@kelvor.test", "zhangwei88"});
    ASSERT_TRUE(frozen->error.has_value());
    EXPECT_EQ(frozen->error->accountURL(), server.baseUrl(server::Endpoint::Api) + "/account/unfreeze?uid=200000003");

    // Without a code the member is asked for one, with the picture's URL; an empty code is not sent.
    auto calls = std::make_shared<apitest::Calls>();
    // std::string() is a code that is present but empty, unlike the nullopt of the other tests.
    // Both lead to a request without "verifycode".
    request(calls)->loginWithAccount("zhaomin@kelvor.test", md5("zhaomin2013"), false, std::string());
    waitFor(*calls);
    ASSERT_TRUE(calls->error.has_value());
    EXPECT_EQ(calls->error->code(), 10006);
    // For this code "error_msg" carries the address of the picture and not a text to show, so a
    // screen has to look at the code before it displays the message.
    EXPECT_EQ(calls->error->userInfo()["error_msg"].asString(), server.imageUrl() + "/captcha/4294967397.jpg");
    EXPECT_EQ(server.lastRequest("client/login")->params.value("isverify"), "0");
    EXPECT_FALSE(server.lastRequest("client/login")->params.has("verifycode"));

    calls = std::make_shared<apitest::Calls>();
    request(calls)->loginWithAccount("zhaomin@kelvor.test", md5("zhaomin2013"), true, std::string("7K3M"));
    waitFor(*calls);
    EXPECT_EQ(calls->completions, 1);
    // The id is 2^32 + 101, so a member id cut to 32 bits anywhere on the way would come back as
    // 101.
    EXPECT_EQ(KCMainUser::sharedInstance()->userId(), 4294967397);
    EXPECT_EQ(server.lastRequest("client/login")->params.value("isverify"), "1");
    EXPECT_EQ(server.lastRequest("client/login")->params.value("verifycode"), "7K3M");
}

// The request is created directly and gets only a success handler. With no error handler set, the
// login reports the failure itself, as an alert whose title is the server's text and whose message
// is absent.
TEST_F(KCClientLoginRequestTest, WithoutItsOwnErrorCallbackALoginShowsAnAlert) {
    auto login = KCClientLoginRequest::create();
    bool succeeded = false;
    login->setOnLoginSuccess([&](const base::Value&) { succeeded = true; });
    login->loginWithAccount(kXiaoming.account, md5("wrong"), false, std::nullopt);
    // No callback will report the failure, so the test waits for the alert itself. Settling before
    // the count gives a second alert the time to appear and be noticed.
    ASSERT_TRUE(runUntil([&] { return !shown->alerts().empty(); }));
    settle();
    ASSERT_EQ(shown->alerts().size(), 1u);
    EXPECT_EQ(shown->alerts()[0].title, "密码错误");
    EXPECT_FALSE(shown->alerts()[0].message.has_value());
    EXPECT_EQ(shown->alerts()[0].cancelButtonTitle, "确定");
    EXPECT_TRUE(shown->alerts()[0].otherButtonTitles.empty());
    EXPECT_TRUE(shown->headsUps().empty());
    EXPECT_FALSE(succeeded);
}

// A missing account or digest ends the call silently. Neither the success nor the error callback
// runs, so a caller that waits for one of them would wait forever and must check its input
// beforehand.
TEST_F(KCClientLoginRequestTest, WithoutAnAccountOrADigestNothingIsSent) {
    auto calls = std::make_shared<apitest::Calls>();
    request(calls)->loginWithAccount(std::nullopt, md5("x"), false, std::nullopt);
    request(calls)->loginWithAccount(std::string(kXiaoming.account), std::nullopt, false, std::nullopt);
    settle();
    EXPECT_EQ(calls->total(), 0);
    EXPECT_FALSE(server.lastRequest("client/login").has_value());
}

// A stand-in for a server whose success reply lacks the keys of a session: the request calls another method.
class RedirectedLoginRequest final : public KCClientLoginRequest {
public:
    explicit RedirectedLoginRequest(std::string method) : method_(std::move(method)) {}
    // Drops the method name chosen by the base class and passes on its own with the same
    // parameters. What happens before the sending and after the reply stays the real login code.
    void sendQuery(const std::optional<base::Dictionary>& params, std::string_view) override {
        KCClientLoginRequest::sendQuery(params, method_);
    }

private:
    std::string method_;
};

TEST_F(KCClientLoginRequestTest, ASuccessReplyWithoutTheSessionKeysIsAnError) {
    // The session is made on the server and copied into the member by hand. No login runs in this
    // process, so events, archive and cookies start out empty, and a trace found at the end can
    // only come from the request under test.
    const server::Session live = server.signIn(kXiaoming.uid);
    auto user = KCMainUser::sharedInstance();
    user->setUserId(kXiaoming.uid);
    user->setSessionKey(live.sessionKey);
    user->setUserSecretKey(live.secretKey);

    // "app/getInfo" answers a dictionary without uid, session_key or secret_key.
    auto redirected = std::make_shared<RedirectedLoginRequest>("app/getInfo");
    auto calls = record(*redirected);
    // Counts a wrongly accepted reply as a completion, so the test fails on the count instead of
    // waiting for an error that never comes.
    redirected->setOnLoginSuccess([calls](const base::Value&) { ++calls->completions; });
    redirected->getClientInfo();
    waitFor(*calls);
    EXPECT_EQ(calls->completions, 0);
    ASSERT_EQ(calls->errors, 1);
    // A readable reply that lacks the session keys gets the same code as a body that cannot be
    // read at all.
    EXPECT_EQ(calls->error->code(), KCError::kBrokenReplyCode);
    EXPECT_EQ(calls->error->titleForError(), "系统服务出错，请稍候重试(-1)");
    // Shows that the reply really came from the other method, without which the checks above would
    // prove nothing about missing keys.
    EXPECT_EQ(server.lastRequest()->method, "app/getInfo");

    // The member and the process are as they were.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(user->sessionKey(), live.sessionKey);
    EXPECT_FALSE(std::filesystem::exists(archiveOf(kXiaoming.uid)));
    EXPECT_TRUE(net::CookieStore::sharedInstance().cookies().empty());
}

// With setPersistUser(false) the login still hands its reply to the success handler, but the
// notice, the steps, the archive and the cookies are all left out. The caller has to take what it
// needs from the reply, because the shared member knows nothing of this sign-in.
TEST_F(KCClientLoginRequestTest, ASecondAccountSignsInWithoutReplacingTheMember) {
    auto calls = std::make_shared<apitest::Calls>();
    auto login = request(calls);
    login->setPersistUser(false);
    login->loginWithAccount(kLina.account, md5(kLina.password), false, std::nullopt);
    waitFor(*calls);
    ASSERT_EQ(calls->completions, 1);
    EXPECT_EQ(calls->reply["uid"].asInt64(), kLina.uid);
    EXPECT_TRUE(events.empty());
    expectNoSession();
    EXPECT_FALSE(std::filesystem::exists(archiveOf(kLina.uid)));
}

TEST_F(KCClientLoginRequestTest, TheAutomaticLoginRefreshesTheStoredSession) {
    ASSERT_EQ(login(kXiaoming)->completions, 1);
    const std::string sessionKey = KCMainUser::sharedInstance()->sessionKey();
    // A new start: the member comes back from the archive, the session's other traces do not.
    testsupport::restart<KCMainUser>();
    // The page query and the cookies live outside the restarted member. Left in place, the values
    // of the first login could satisfy the checks at the end even if the refresh set nothing.
    TesselSettings::shareInstance().additionalQuery().clear();
    net::CookieStore::sharedInstance().deleteAllCookies();
    // Drops the entries of the first login, so the count at the end belongs to the refresh alone.
    events.clear();

    const auto calls = refreshSession();
    ASSERT_EQ(calls->completions, 1);
    const auto sent = server.lastRequest("client/getLoginInfo");
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->params.value("session_key"), sessionKey);
    EXPECT_FALSE(sent->signedWithAppSecret);
    const auto user = KCMainUser::sharedInstance();
    EXPECT_EQ(user->loginCount(), 2u);
    // Account and digest must survive the refresh, or the archive would lose what the sign-in by
    // password had stored.
    EXPECT_EQ(user->loginAccount(), kXiaoming.account);
    EXPECT_EQ(user->md5Password(), md5(kXiaoming.password));
    // The refresh goes on with the session key it was sent with, and the file on disk still holds
    // that key afterwards.
    EXPECT_EQ(KCMainUser::readFromDisk(kXiaoming.uid)->sessionKey(), sessionKey);
    EXPECT_EQ(pageQuery("sid"), base::Value(*user->ticket()));
    EXPECT_EQ(cookie("t"), user->web_ticket());
    EXPECT_EQ(events.size(), 5u); // the notice and the four steps of the layers above
}

TEST_F(KCClientLoginRequestTest, TheStartUpChainLearnsOfASessionTheServerEnded) {
    // The chain's own handlers: 102 back to the login guide, anything else goes on.
    std::vector<std::string> chain;
    // The chain must be empty before each run, or the wait returns at once on the entry of the run
    // before. Settling afterwards lets a second callback add its entry, which the comparison of
    // the whole vector would then reject.
    auto startAutoLogin = [&] {
        auto login = KCClientLoginRequest::create();
        login->setOnLoginSuccess([&](const base::Value&) { chain.push_back("next step"); });
        login->setOnError([&](const KCError& error) {
            chain.push_back(error.code() == KCClientLoginRequest::kSessionInvalidCode ? "login guide" : "next step");
        });
        login->getClientInfo();
        ASSERT_TRUE(runUntil([&] { return !chain.empty(); }));
        settle();
    };

    // This member can sign in with its password, but the refresh of its session is refused. That
    // gives an ended session without a planted fault.
    ASSERT_EQ(login(kSignedOut)->completions, 1);
    testsupport::restart<KCMainUser>();
    startAutoLogin();
    EXPECT_EQ(chain, (std::vector<std::string>{"login guide"}));
    // An ended session found by the automatic login is reported to the chain's own error handler
    // only: no request to sign in again is broadcast and no alert appears.
    EXPECT_TRUE(signInAgainCodes.empty());
    EXPECT_TRUE(shown->alerts().empty());

    chain.clear();
    ASSERT_EQ(login(kXiaoming)->completions, 1);
    // The first run comes to "next step" through the error handler, since a server error is not
    // the code of an ended session. The second run has no new fault planted. Both record the same
    // text, because the chain goes on either way.
    server.failNext("client/getLoginInfo", server::Fault::ServerError);
    startAutoLogin();
    EXPECT_EQ(chain, (std::vector<std::string>{"next step"}));
    chain.clear();
    startAutoLogin();
    EXPECT_EQ(chain, (std::vector<std::string>{"next step"}));
}

TEST_F(KCClientLoginRequestTest, TheCookiesGoToEveryHostOfTheNetwork) {
    struct Case {
        const char* webHost;
        const char* domain;
    };
    // A host of three or more labels loses its first one, so "m.web" in front keeps "web". A host
    // of two labels stays whole, and both get a leading dot. A numeric address or a single label
    // is used without a dot. The port is cut off and capitals become small letters.
    const Case cases[] = {
        {"www.kelvor.com", ".kelvor.com"}, {"kelvor.com", ".kelvor.com"}, {"m.web.Kelvor.com", ".web.kelvor.com"},
        {"127.0.0.1:8080", "127.0.0.1"},   {"localhost", "localhost"},    {"www.kelvor.com:81", ".kelvor.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.webHost);
        // The last argument makes setenv replace the value of the row before. cookieDomain has to
        // read the variable on each call for the rows to differ.
        setenv("KELVOR_WEB_HOST", c.webHost, 1);
        EXPECT_EQ(KCClientLoginRequest::cookieDomain(), c.domain);
    }
    // The cookies registered below depend on the default host, and a value left behind would also
    // reach later tests in this process.
    unsetenv("KELVOR_WEB_HOST");

    // A session without tickets still sets both cookies, empty.
    auto user = KCMainUser::sharedInstance();
    // One ticket is absent and the other is an empty text, so both forms of a missing ticket are
    // covered.
    user->setTicket(std::nullopt);
    user->setWeb_ticket(std::string());
    KCClientLoginRequest::registerCookie();
    EXPECT_EQ(cookie("sid"), "");
    EXPECT_EQ(cookie("t"), "");
    // A host other than the web host itself receives both cookies, which is what the leading dot
    // of the domain is for.
    EXPECT_EQ(net::CookieStore::sharedInstance().cookieHeaderForURL("http://photo.kelvor.com/"), "sid=; t=");
}

TEST_F(KCClientLoginRequestTest, TheFirstProfileDetailsOfANewMember) {
    ASSERT_EQ(login({200000005, "chenjing@kelvor.test", "chenjing"})->completions, 1);
    EXPECT_TRUE(KCMainUser::sharedInstance()->checkIsNewUser());
    struct Case {
        const char* stage;
        bool male;
        const char* birth;
        const char* sentStage;
        const char* gender;
        const char* year;
        const char* month;
        const char* day;
    };
    // The stage goes out as a number in text form and the gender as a word, with false giving 女生.
    // The birth text is split at its hyphens and each part loses its leading zeros, so "1990-5-07"
    // is sent as 1990, 5 and 7.
    const Case cases[] = {
        {"大学生", false, "1990-5-07", "20", "女生", "1990", "5", "7"},
        {"工作者", true, "1985-12-31", "30", "男生", "1985", "12", "31"},
        {"中学生", true, "2000-01-01", "10", "男生", "2000", "1", "1"},
        {"退休", false, "1950-3-3", "90", "女生", "1950", "3", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        // Each row gets a request and a record of its own, so a count of one completion belongs to
        // that row.
        auto fill = KCFillInfoRequest::create();
        auto calls = record(*fill);
        fill->fillInfoWithName(std::string("陈静"), c.male, std::string(c.birth), std::string(c.stage));
        waitFor(*calls);
        EXPECT_EQ(calls->completions, 1);
        const auto sent = server.lastRequest("user/fillInfo");
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->params.value("name"), "陈静");
        EXPECT_EQ(sent->params.value("gender"), c.gender);
        EXPECT_EQ(sent->params.value("stage"), c.sentStage);
        EXPECT_EQ(sent->params.value("year"), c.year);
        EXPECT_EQ(sent->params.value("month"), c.month);
        EXPECT_EQ(sent->params.value("day"), c.day);
        EXPECT_EQ(sent->params.value("session_key"), KCMainUser::sharedInstance()->sessionKey());
    }

    // Nothing without a name, a whole birth text or a stage.
    const size_t sentBefore = server.requests().size();
    auto fill = KCFillInfoRequest::create();
    auto calls = record(*fill);
    fill->fillInfoWithName(std::nullopt, true, std::string("1990-5-7"), std::string("大学生"));
    fill->fillInfoWithName(std::string("陈静"), true, std::string("1990-5"), std::string("大学生"));
    fill->fillInfoWithName(std::string("陈静"), true, std::nullopt, std::string("大学生"));
    fill->fillInfoWithName(std::string("陈静"), true, std::string("1990-5-7"), std::nullopt);
    settle();
    EXPECT_EQ(calls->total(), 0);
    EXPECT_EQ(server.requests().size(), sentBefore);
}

} // namespace
} // namespace logintest
