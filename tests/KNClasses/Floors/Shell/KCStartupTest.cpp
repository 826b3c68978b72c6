// The start-up chain against the stand-in server: the order of its steps for both types, the pause before
// locating, the friends list only when due, failures that lead on, the ended session that stops it, one chain
// at a time, the saved date, and the update offers. Steps of subsystems above the shell are recording hooks.

#include "KNClasses/Floors/Shell/KCStartup.h"

#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserLoader.h"
#include "KLBaseLibs/KLPropertyList.h"
#include "core/KCConfig.h"
#include "server/api/ShellApi.h"
#include "tests/KCCommon/ApiFixture.h"
#include "tests/support/ClientReset.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/device/Device.h"
#include "platform/device/UrlOpener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// The member's record: "userInfo" noted, then success or failure at once.
class RecordingLoader : public KCUserLoader {
public:
    // Both arguments are references into the test, so a test can set the flag after the loader is
    // installed, and the loader must be taken out before the test's fields go.
    RecordingLoader(Log& log, bool& fail) : log_(log), fail_(fail) {}
    // The callback runs inside this call, so the chain has already moved on when it returns.
    void getUserInfo(const std::string&, int32_t, Success<UserInfo> success, Failure failure) override {
        log_.push_back("userInfo");
        if (fail_) {
            failure(KCError::errorWithCode(20000, std::nullopt));
        } else {
            success(UserInfo{});
        }
    }
    // Succeeds without a note in the log, so the expected sequences below don't show this call.
    void getProfileInfo(const std::string&, int32_t, Success<ProfileInfo> success, Failure) override {
        success(ProfileInfo{});
    }

private:
    Log& log_;
    bool& fail_;
};

// What a showAlert() call asked for, kept so that the test can press the button itself through
// done. An empty cancelTitle means an offer with one button only.
struct Alert {
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::string doneTitle;
    std::function<void()> done;
    std::optional<std::string> cancelTitle;
};

class KCStartupTest : public apitest::ApiFixture {
protected:
    KCStartupTest() {
        device::UrlOpener::reset();
        KCUserLoader::install(std::make_shared<RecordingLoader>(log, loadFails));
        installHooks();
        // The notifications go into the same log as the hooks and the loader, so one comparison
        // covers the order across all of them.
        auto& center = base::NotificationCenter::defaultCenter();
        observers.push_back(center.addObserver(kNotificationUserLoginSuccess,
                                               [this](const base::Notification&) { log.push_back("loggedIn"); }));
        observers.push_back(center.addObserver(kUpdateMultiListNotification,
                                               [this](const base::Notification&) { log.push_back("multiList"); }));
        observers.push_back(center.addObserver(kServerKVUpdateNotification,
                                               [this](const base::Notification&) { log.push_back("serverKV"); }));
        observers.push_back(center.addObserver(kNotificationShowLoginGuide,
                                               [this](const base::Notification&) { log.push_back("loginGuide"); }));
    }
    // The observers hold this and the loader holds references to log and loadFails, so both are
    // let go before those fields are destroyed.
    ~KCStartupTest() override {
        observers.clear();
        KCUserLoader::install(nullptr);
        device::UrlOpener::reset();
    }
    // Every test starts as the latest release; those that want an offer from the server set an
    // older version themselves.
    void SetUp() override {
        ApiFixture::SetUp();
        KCConfig::globalConfig()->setVersion(std::string(server::ShellApi::kLatestVersion));
    }

    // A step that ends when the test says so (held) or at once.
    void step(const std::string& name, KSStepDone done) {
        log.push_back(name);
        if (holdSteps) {
            // The chain stays at this step until the test calls the stored function.
            held.push_back(std::move(done));
        } else {
            // Ends the step inside the hook's own call, so the chain can reach its next step
            // before the hook returns.
            done();
        }
    }

    // The subsystems above the shell note what they were asked in `log`; questions answer from the fields.
    struct Notifications final : KSShellNotifications {
        // This hook and the ones below keep a reference to the test, so a field changed in the
        // middle of a test counts from the next call on.
        explicit Notifications(KCStartupTest& t) : t(t) {}
        void updateMessageList(KSStepDone done) override { t.step("messageList", std::move(done)); }
        void registerPushNotification() override { t.log.push_back("registerPush"); }
        KCStartupTest& t;
    };
    struct Chat final : KSShellChat {
        explicit Chat(KCStartupTest& t) : t(t) {}
        void setSocketColdStart(bool cold) override { t.log.push_back(cold ? "coldStart" : "warmStart"); }
        // In the sequences below, a socket that isn't connected is followed by "restartSession";
        // with a connected one that entry is missing.
        bool isSocketConnected() override { return t.socketConnected; }
        void forceRestartSession() override { t.log.push_back("restartSession"); }
        void loadAllPublicAccounts() override { t.log.push_back("publicAccounts"); }
        KCStartupTest& t;
    };
    struct Contacts final : KSShellContacts {
        explicit Contacts(KCStartupTest& t) : t(t) {}
        void deregisterForAddressBookChanges() override { t.log.push_back("addressBookOff"); }
        void registerForAddressBookChanges() override { t.log.push_back("addressBookOn"); }
        void preLocate() override { t.log.push_back("preLocate"); }
        void sendFriendsRequest(KSStepDone done) override { t.step("friends", std::move(done)); }
        KCStartupTest& t;
    };
    struct Settings final : KSShellSettings {
        explicit Settings(KCStartupTest& t) : t(t) {}
        bool watchAddressBookValue() override { return t.watchAddressBook; }
        // The update check is a request and not a hook, so reading the last tag serves as its mark
        // in the log. Writing the tag isn't noted.
        std::string lastTagForUpdate() override {
            t.log.push_back("updateCheck");
            return t.lastTag;
        }
        void setLastTagForUpdate(const std::string& tag) override { t.lastTag = tag; }
        KCStartupTest& t;
    };
    struct Content final : KSShellContent {
        explicit Content(KCStartupTest& t) : t(t) {}
        void upEmotionList(KSStepDone done) override { t.step("emotions", std::move(done)); }
        KCStartupTest& t;
    };
    struct Telemetry final : KSShellTelemetry {
        explicit Telemetry(KCStartupTest& t) : t(t) {}
        void sendStatisticParaRequest(KSStepDone done) override { t.step("statistics", std::move(done)); }
        KCStartupTest& t;
    };
    struct Screens final : KSShellScreens {
        explicit Screens(KCStartupTest& t) : t(t) {}
        void showAlert(const std::optional<std::string>& title, const std::optional<std::string>& message,
                       const std::string& doneTitle, std::function<void()> done,
                       const std::optional<std::string>& cancelTitle) override {
            // Nothing is shown and nothing is pressed; the chain goes on without an answer.
            t.alerts.push_back(Alert{title, message, doneTitle, std::move(done), cancelTitle});
        }
        KCStartupTest& t;
    };

    void installHooks() {
        KSShellNotifications::install(std::make_shared<Notifications>(*this));
        KSShellChat::install(std::make_shared<Chat>(*this));
        KSShellContacts::install(std::make_shared<Contacts>(*this));
        KSShellSettings::install(std::make_shared<Settings>(*this));
        KSShellContent::install(std::make_shared<Content>(*this));
        KSShellTelemetry::install(std::make_shared<Telemetry>(*this));
        KSShellScreens::install(std::make_shared<Screens>(*this));
    }

    std::shared_ptr<KCStartup> startup() { return KSAppContext::shareAppContext()->startup(); }

    // Runs until the chain is no longer running and every reply has been handled.
    void runChain() {
        // Not running can mean finished or idle, so callers check which of the two it was.
        ASSERT_TRUE(runUntil([&] { return startup()->startupReqStatus() != KCStartup::kStartupReqRunning; }));
        settle();
    }
    // A type-0 chain through its pause.
    void runTypeZero() {
        startup()->startupForType(KCStartup::kStartupTypeAuto);
        // "addressBookOn" is the last entry before the pause; "loginGuide" stands for a chain that
        // stops before it. The clock is moved only after that, since time passed before the pause
        // begins would not count towards it.
        ASSERT_TRUE(runUntil([&] { return contains("addressBookOn") || contains("loginGuide"); }));
        settle();
        advanceBy(KCStartup::kPreLocateDelay);
        runChain();
    }

    bool contains(std::string_view name) const { return std::find(log.begin(), log.end(), name) != log.end(); }
    size_t requests(std::string_view method) const {
        const auto all = server.requests();
        return static_cast<size_t>(
            std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.method == method; }));
    }
    // Reads the file itself and not the chain's state; a missing file, an unreadable one and one
    // without the key all give no date.
    std::optional<double> savedDate() const {
        const auto stored = KLPropertyList::readFile(KCStartup::persistPath());
        return stored ? (*stored)[KCStartup::kLastUpdateTimeKey].asDouble() : std::nullopt;
    }

    // Hooks, loader and observers all add to this one list in the order they are called, and tests
    // clear it between chains.
    Log log;
    bool loadFails = false;
    bool socketConnected = false;
    bool watchAddressBook = true;
    bool holdSteps = false;
    // The end functions of steps stopped by holdSteps, oldest first.
    std::vector<std::function<void()>> held;
    std::string lastTag;
    std::vector<Alert> alerts;
    std::vector<base::ObserverToken> observers;
};

TEST_F(KCStartupTest, AnAutomaticChainRunsEveryStepInOrderWithItsPauseAndSavesItsDate) {
    startup()->startupForType(KCStartup::kStartupTypeAuto);
    // The state changes within the call, before any reply has come.
    EXPECT_EQ(startup()->startupReqStatus(), KCStartup::kStartupReqRunning);
    ASSERT_TRUE(runUntil([&] { return contains("addressBookOn"); }));
    settle();
    EXPECT_EQ(log, (Log{"messageList", "registerPush", "warmStart", "restartSession", "loggedIn", "addressBookOff",
                        "addressBookOn"}));

    // Locating waits 4 s on the clock.
    advanceBy(KCStartup::kPreLocateDelay - 0.1);
    // At 3.9 s nothing has happened; the remaining 0.1 s completes the 4 s and the chain goes on.
    EXPECT_FALSE(contains("preLocate"));
    advanceBy(0.1);
    runChain();
    // The socket is dealt with twice, once before the login's success is announced and once more
    // after the friends list, hence the second "warmStart" and "restartSession".
    EXPECT_EQ(log, (Log{"messageList", "registerPush", "warmStart", "restartSession", "loggedIn", "addressBookOff",
                        "addressBookOn", "preLocate", "userInfo", "updateCheck", "emotions", "friends", "warmStart",
                        "restartSession", "publicAccounts", "multiList", "serverKV", "statistics"}));
    EXPECT_EQ(startup()->startupReqStatus(), KCStartup::kStartupReqFinished);
    ASSERT_TRUE(savedDate().has_value());
    // The date is the time at which the chain ended, not the time it began, which was 4 s earlier.
    EXPECT_NEAR(*savedDate(), clock().now(), 1e-3);
    EXPECT_EQ(KCStartup::persistPath(), KCMainUser::sharedInstance()->userDocumentPath() / "LAST_UPDATE_FILE.data");
    EXPECT_TRUE(KCMultiListManager::readFromDisk().has_value());
    // The chain must not stay behind as the member's load delegate once it is over.
    EXPECT_EQ(KCMainUser::sharedInstance()->userLoadDelegate(), nullptr);
    EXPECT_EQ(requests("client/getLoginInfo"), 1u);
    EXPECT_EQ(requests("uapp/getMultiList"), 1u);
    // Nothing of the chain reaches the screen by itself.
    EXPECT_TRUE(shown->headsUps().empty());
}

TEST_F(KCStartupTest, TheUpdateCheckSendsTheClientsIdentityAndTheLastTagOnlyWhenThereIsOne) {
    auto config = KCConfig::globalConfig();
    config->setPubdate("20130520");
    config->setFromID("9100301");
    auto profile = device::Device::profile();
    profile.systemVersion = "6.1 beta";
    profile.machine = "Kelvor Phone 1,1"; // a model without a name of its own goes as its code
    device::Device::setProfile(profile);

    for (const std::string tag : {"", "release-1"}) {
        lastTag = tag;
        startup()->checkUpdateInfo();
        // The check leads on to the emoticons even when it is called by itself, so that entry
        // shows it has ended. The log is cleared in each round, or the second wait would be over
        // at once on the first round's entry.
        ASSERT_TRUE(runUntil([&] { return contains("emotions"); }));
        settle();
        log.clear();
        const auto sent = server.lastRequest(KCStartup::kUpdateInfoMethod);
        ASSERT_TRUE(sent.has_value());
        // No value means that the parameter must be absent, as lastTag is for an empty tag. Spaces
        // become underscores, so "6.1 beta" is sent as "6.1_beta"; the comma in the model's name
        // stays.
        const std::vector<std::pair<std::string, std::optional<std::string>>> expected = {
            {"session_key", session.sessionKey},
            {"name", "0"},
            {"property", "6"},
            {"subproperty", "0"},
            {"version", std::string(server::ShellApi::kLatestVersion)},
            {"pubdate", "20130520"},
            {"os", "6.1_beta"},
            {"channelId", "9100301"},
            {"up", "1"},
            {"lastTag", tag.empty() ? std::nullopt : std::optional<std::string>(tag)},
        };
        for (const auto& [key, value] : expected) {
            EXPECT_EQ(sent->params.get(key), value) << key;
        }
        EXPECT_EQ(sent->params.get("ua"), "Kelvor_Phone_1,1");
    }
    // The profile is shared by the whole process, so the default is put back for the tests that
    // follow.
    device::Device::setProfile(device::DeviceProfile());
}

TEST_F(KCStartupTest, AfterASignInTheChainSkipsTheLoginAndThePauseAndAlwaysAsksForFriends) {
    // A complete chain a moment ago: an automatic one would not ask for friends now.
    KCStartup::saveUpdatedDate();
    // Makes sure that the friends list isn't due; otherwise finding "friends" in the log would
    // prove nothing about the sign-in.
    ASSERT_FALSE(KCStartup::isNeedUpdate());
    socketConnected = true;
    watchAddressBook = false;

    startup()->startupForType(KCStartup::kStartupTypeFromLogin);
    // The clock isn't moved at all, so a pause before locating would keep this chain from
    // finishing.
    runChain();
    EXPECT_EQ(log, (Log{"messageList", "registerPush", "preLocate", "userInfo", "updateCheck", "emotions", "friends",
                        "coldStart", "publicAccounts", "multiList", "serverKV", "statistics"}));
    EXPECT_EQ(requests("client/getLoginInfo"), 0u);
    EXPECT_EQ(startup()->startupReqStatus(), KCStartup::kStartupReqFinished);
}

TEST_F(KCStartupTest, TheFriendsListIsAskedForOnlyADayAfterTheLastCompleteChain) {
    runTypeZero();
    ASSERT_TRUE(contains("statistics"));
    const auto completed = savedDate();
    ASSERT_TRUE(completed.has_value());

    // Within the day (the chain's own pause included) it ends after the emoticons, finished, and keeps the date.
    log.clear();
    // Take T as the saved date. The chain starts at T plus the interval less 4 s, and its pause
    // brings the friends check to exactly T plus the interval, which is still not enough.
    clock().advance(KCStartup::kFriendsListInterval - KCStartup::kPreLocateDelay);
    runTypeZero();
    EXPECT_EQ(log.back(), "emotions");
    for (const char* step : {"friends", "publicAccounts", "multiList", "serverKV", "statistics"}) {
        EXPECT_FALSE(contains(step)) << step;
    }
    EXPECT_EQ(requests("uapp/getMultiList"), 1u);
    // Ending early counts as finished, not idle, although no date is saved.
    EXPECT_EQ(startup()->startupReqStatus(), KCStartup::kStartupReqFinished);
    // If a short chain renewed the date, each automatic start would put the friends list off
    // further and frequent starts could keep it from ever being due.
    EXPECT_EQ(savedDate(), completed);

    // A second later it is due again.
    log.clear();
    // Counting its own pause, this chain reaches the check 5 s past the interval.
    clock().advance(1);
    runTypeZero();
    EXPECT_EQ(log.back(), "statistics");
    EXPECT_TRUE(contains("friends"));
}

TEST_F(KCStartupTest, TheFriendsListIsDueWithoutAReadableDateOrWithOneAfterNow) {
    EXPECT_TRUE(KCStartup::isNeedUpdate()); // no file
    ASSERT_TRUE(base::AtomicFile::write(KCStartup::persistPath(), std::string_view("not a property list")));
    // A file that can't be read counts as no date, so damage leads to one more request and not to
    // a list that is never renewed.
    EXPECT_TRUE(KCStartup::isNeedUpdate());
    KCStartup::saveUpdatedDate();
    EXPECT_FALSE(KCStartup::isNeedUpdate());
    // The saved date now lies 60 s ahead. Treating it as recent would hold the friends list back
    // until the clock had caught up and a day more had passed.
    clock().setNow(clock().now() - 60); // the phone's date set back
    EXPECT_TRUE(KCStartup::isNeedUpdate());

    KCMainUser::sharedInstance()->setUserId(std::nullopt);
    EXPECT_TRUE(KCStartup::persistPath().empty());
    KCStartup::saveUpdatedDate(); // nowhere to write: nothing happens
    // With nobody signed in there is no file and so no date, which again counts as due.
    EXPECT_TRUE(KCStartup::isNeedUpdate());
}

TEST_F(KCStartupTest, AnEndedSessionStopsTheChainAndAsksForTheLoginGuide) {
    // The session ends on the server only. The client still holds its key, so the chain starts as
    // usual and learns of it from the reply to the login step.
    ASSERT_TRUE(server.signOut(session.sessionKey));
    runTypeZero();
    EXPECT_EQ(log, (Log{"messageList", "registerPush", "warmStart", "restartSession", "loginGuide"}));
    // The chain was broken off and not completed, so it is idle, and no date is saved that could
    // delay the next friends list.
    EXPECT_EQ(startup()->startupReqStatus(), KCStartup::kStartupReqIdle);
    EXPECT_EQ(requests(KCStartup::kUpdateInfoMethod), 0u);
    EXPECT_FALSE(savedDate().has_value());

    // Idle again, so the next automatic start runs.
    log.clear();
    startup()->startupForType(KCStartup::kStartupTypeAuto);
    // The first step runs inside the start call, so the log can be read without waiting.
    EXPECT_EQ(log.front(), "messageList");
    // Lets the new chain run on to its stop, so that none is left running when the test's fields
    // go.
    runChain();
}

TEST_F(KCStartupTest, FailingStepsLeadToTheNextOne) {
    // An error other than an ended session doesn't stop the chain. The pause still follows, which
    // is why runTypeZero() can be used here.
    server.failNext("client/getLoginInfo", server::Fault::error(10001, "账号不存在"));
    server.failNext(KCStartup::kUpdateInfoMethod, server::Fault::error(20000, "不存在"));
    server.failNext("uapp/getMultiList", server::Fault::error(20000, "不存在"));
    loadFails = true;
    runTypeZero();
    // Against the full sequence only "loggedIn" and "multiList" are missing, the two notices that
    // depend on a successful reply. Each failed step is still followed by the next one.
    EXPECT_EQ(log, (Log{"messageList", "registerPush", "warmStart", "restartSession", "addressBookOff", "addressBookOn",
                        "preLocate", "userInfo", "updateCheck", "emotions", "friends", "warmStart", "restartSession",
                        "publicAccounts", "serverKV", "statistics"}));
    EXPECT_EQ(startup()->startupReqStatus(), KCStartup::kStartupReqFinished);
    // A chain is complete when it reaches its last step, even if steps on the way failed, so the
    // date is saved all the same.
    EXPECT_TRUE(savedDate().has_value());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(KCStartupTest, StepsWithoutHooksEndAtOnce) {
    // Takes out the hooks the fixture installed. The chain then has to end those steps itself, or
    // it would wait for a report that never comes.
    testsupport::restartSlots(KSShellHooks::slots());
    startup()->startupForType(KCStartup::kStartupTypeFromLogin);
    runChain();
    EXPECT_EQ(startup()->startupReqStatus(), KCStartup::kStartupReqFinished);
    // The chain's own requests don't depend on hooks and are sent as before.
    EXPECT_EQ(requests(KCStartup::kUpdateInfoMethod), 1u);
    EXPECT_EQ(requests("uapp/getMultiList"), 1u);
    EXPECT_TRUE(savedDate().has_value());
}

TEST_F(KCStartupTest, OnlyAStartAfterASignInJoinsARunningChain) {
    // Keeps each chain at "messageList". "registerPush" has no end to report, so it is noted right
    // after it.
    holdSteps = true;
    startup()->startupForType(KCStartup::kStartupTypeAuto);
    startup()->startupForType(KCStartup::kStartupTypeAuto);
    // Two starts but one pair of entries: the second automatic start found a chain running and was
    // dropped.
    EXPECT_EQ(log, (Log{"messageList", "registerPush"}));

    // Another type changes the field and starts nothing.
    startup()->startupForType(7);
    EXPECT_EQ(startup()->startupType(), 7);
    EXPECT_EQ(log.size(), 2u);

    startup()->startupForType(KCStartup::kStartupTypeFromLogin);
    EXPECT_EQ(log, (Log{"messageList", "registerPush", "messageList", "registerPush"}));

    // A step that reports its end twice moves its chain on once: both chains now go on as type 1.
    holdSteps = false;
    // One waiting step for each chain, the automatic one first.
    ASSERT_EQ(held.size(), 2u);
    held[0]();
    // If this second call counted, a third run of the remaining steps would begin and "preLocate"
    // would be noted three times.
    held[0]();
    held[1]();
    // Both chains share one state, which can read finished while the other is still under way, so
    // the wait is for the last step of each and not for runChain().
    ASSERT_TRUE(runUntil([&] { return std::count(log.begin(), log.end(), "statistics") == 2; }));
    settle();
    EXPECT_EQ(std::count(log.begin(), log.end(), "preLocate"), 2);
    // The type is looked up when a step ends, not remembered from the start. The first chain began
    // as an automatic one, but goes on without login or pause because the field has since become
    // the after-sign-in type.
    EXPECT_EQ(requests("client/getLoginInfo"), 0u);
    EXPECT_EQ(startup()->startupReqStatus(), KCStartup::kStartupReqFinished);
}

TEST_F(KCStartupTest, TheApplicationDelegateStartsTheContextsChain) {
    auto delegate = KSAppDelegate::create();
    delegate->backgroundRequest();
    EXPECT_EQ(startup()->startupReqStatus(), KCStartup::kStartupReqRunning);
    EXPECT_EQ(startup()->startupType(), KCStartup::kStartupTypeAuto);
    EXPECT_EQ(log.front(), "messageList");
    // Its own start changes nothing, as the chain is already running; it only carries that chain
    // through the pause to the end.
    runTypeZero();
}

TEST_F(KCStartupTest, AnUpdateOfferIsShownOnlyWhenItCanBeShownAndItsTagIsKept) {
    const base::Value config(base::Dictionary{{"title", "新版本"}, {"leftKey", "更新"}, {"rightKey", "以后"}});
    // A null argument leaves its key out of the reply, so the cases can tell a missing entry from
    // one with an unusual value.
    auto reply = [&](base::Value type, base::Value configInfo) {
        base::Dictionary made{{"info", "更快"}, {"url", "http://example.test/get"}, {"lastTag", "t1"}};
        if (!type.isNull()) {
            made.set("type", std::move(type));
        }
        if (!configInfo.isNull()) {
            made.set("configInfo", std::move(configInfo));
        }
        return base::Value(std::move(made));
    };
    // tagKept and shown are separate because a reply can be understood, and its tag stored,
    // without leading to an alert. For a case that shows none, cancelTitle and opens aren't looked
    // at.
    struct Case {
        base::Value reply;
        bool tagKept;
        bool shown;
        std::optional<std::string> cancelTitle;
        std::string opens;
    };
    const std::string review = KCConfig::globalConfig()->storeReviewURL();
    // A reply without type, configInfo or leftKey is dropped along with its tag. Types 4 and 0
    // keep the tag but show nothing. Type 1 has one button; 2 and 3 have two, and 3 opens the
    // store's review page in place of the reply's url. The type may also come as text, as "2"
    // does. In the last case rightKey is missing and the second button falls back to "取消"; a
    // missing title is no obstacle.
    const Case cases[] = {
        {reply(base::Value(), config), false, false, std::nullopt, ""},
        {reply(2, base::Value()), false, false, std::nullopt, ""},
        {reply(2, base::Value(base::Dictionary{{"title", "新版本"}})), false, false, std::nullopt, ""},
        {reply(4, config), true, false, std::nullopt, ""},
        {reply(0, config), true, false, std::nullopt, ""},
        {reply(1, config), true, true, std::nullopt, "http://example.test/get"},
        {reply("2", config), true, true, "以后", "http://example.test/get"},
        {reply(3, config), true, true, "以后", review},
        {reply(2, base::Value(base::Dictionary{{"leftKey", "更新"}})), true, true, "取消", "http://example.test/get"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(base::Json::write(c.reply));
        // All cases share one test object, so the tag, the alerts and the opened addresses of the
        // case before are cleared first.
        lastTag.clear();
        alerts.clear();
        device::UrlOpener::reset();
        // The reply is handed over directly, without a server, and the alert is there when the
        // call returns.
        startup()->dealUpdateInfo(c.reply);
        EXPECT_EQ(lastTag, c.tagKept ? "t1" : "");
        ASSERT_EQ(alerts.size(), c.shown ? 1u : 0u);
        if (!c.shown) {
            continue;
        }
        EXPECT_EQ(alerts[0].message, "更快");
        EXPECT_EQ(alerts[0].doneTitle, "更新");
        EXPECT_EQ(alerts[0].cancelTitle, c.cancelTitle);
        // Presses the first button. Comparing the whole list also shows that exactly one address
        // was opened.
        alerts[0].done();
        EXPECT_EQ(device::UrlOpener::opened(), std::vector<std::string>{c.opens});
    }
}

TEST_F(KCStartupTest, TheStandInsOfferIsShownOnceAndItsTagSentBack) {
    server.setUpdateOffer(server::UpdateOffer::Newer);
    KCConfig::globalConfig()->setVersion("8.2");
    startup()->checkUpdateInfo();
    // The offer itself is awaited here. In the next round no offer is expected, so the wait there
    // is for the step after the check.
    ASSERT_TRUE(runUntil([&] { return !alerts.empty(); }));
    settle();
    EXPECT_EQ(alerts[0].doneTitle, "立即更新");
    EXPECT_EQ(alerts[0].cancelTitle, "以后再说");
    EXPECT_EQ(lastTag, server::ShellApi::kReleaseTag);

    // Asked again with the tag, the stand-in offers nothing more.
    alerts.clear();
    // The first check has already noted "emotions"; without clearing it the next wait would end
    // before the second reply had come.
    log.clear();
    startup()->checkUpdateInfo();
    ASSERT_TRUE(runUntil([&] { return contains("emotions"); }));
    settle();
    EXPECT_EQ(server.lastRequest(KCStartup::kUpdateInfoMethod)->params.get("lastTag"),
              std::string(server::ShellApi::kReleaseTag));
    EXPECT_TRUE(alerts.empty());

    // A release too old to run gets the offer with one button, whatever it saw before.
    KCConfig::globalConfig()->setVersion("3.9");
    startup()->checkUpdateInfo();
    // The list is known to be empty from the check above, so this alert belongs to the third
    // request. lastTag still holds the release's tag, which shows that the tag doesn't hold this
    // offer back.
    ASSERT_TRUE(runUntil([&] { return !alerts.empty(); }));
    settle();
    EXPECT_EQ(alerts[0].cancelTitle, std::nullopt);
}

} // namespace
