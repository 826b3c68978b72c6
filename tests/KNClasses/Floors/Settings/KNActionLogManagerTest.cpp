// The action log: the misc text of every API call and the action counts.

#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/UncaughtExceptionHandler.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "tests/KCCommon/ApiFixture.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "core/KCConfig.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/CrashHandler.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Json.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/Reachability.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using net::NetworkStatus;

// Exercises the action log from the misc text of a call to the upload of counts and crash files,
// then the handler that writes a crash text. The manager, the network state and the user defaults
// are shared by the whole process, so state left by one test can reach the next. The upload tests
// make the server fail once, check that the data stays on the device, and upload again. The
// handler tests work in a forked child, because the process they watch has to die.
TEST(KNActionLogManagerTest, TheMiscTextNamesTheCodeAndTheNetwork) {
    struct Case {
        std::optional<std::string_view> code;
        NetworkStatus network;
        std::string misc;
    };
    // Three fields split by commas: the code or nothing, then 0 with a network and 1 without, then
    // 1 for Wi-Fi, 2 for WWAN and nothing when unreachable. Code 526 without a network therefore
    // gives "526,1,".
    const std::vector<Case> cases = {
        {std::nullopt, NetworkStatus::ReachableViaWiFi, ",0,1"},
        {std::nullopt, NetworkStatus::ReachableViaWWAN, ",0,2"},
        {std::nullopt, NetworkStatus::NotReachable, ",1,"},
        {"526", NetworkStatus::ReachableViaWiFi, "526,0,1"},
        {"526", NetworkStatus::ReachableViaWWAN, "526,0,2"},
        {"526", NetworkStatus::NotReachable, "526,1,"},
    };
    auto manager = KNActionLogManager::sharedInstance();
    EXPECT_EQ(manager, KNActionLogManager::sharedInstance());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.misc);
        net::Reachability::sharedInstance().setStatus(c.network);
        EXPECT_EQ(manager->getMiscWithHtf(c.code), c.misc);
    }
    // With a notice, so that the engine's width follows back.
    net::Reachability::sharedInstance().setStatus(NetworkStatus::ReachableViaWiFi);
}

TEST(KNActionLogManagerTest, ActionsAreCountedByCode) {
    auto manager = KNActionLogManager::sharedInstance();
    // The shared manager may still hold counts from elsewhere, and the comparison below is with
    // the whole dictionary.
    manager->setActionLogDic({});
    manager->addAnActionWithHtf("10481");
    manager->addAnActionWithHtf("10135");
    manager->addAnActionWithHtf("10135");
    EXPECT_EQ(manager->actionLogDic(), (base::Dictionary{{"10135", base::Value(2)}, {"10481", base::Value(1)}}));
    manager->setActionLogDic({});

    // A row's code: the base code plus its index; a base that is no number counts nothing.
    manager->addAnActionWithHtf("12057", 0);
    // The index is added as a number, not joined as text: 12057 + 20 is 12077. Index 0 gives 12057
    // itself, and index 3 used twice gives 12060 a count of 2.
    manager->addAnActionWithHtf("12057", 20);
    manager->addAnActionWithHtf("12057", 3);
    manager->addAnActionWithHtf("12057", 3);
    // Text that only starts with digits is refused too: if "12x" were read as 12, index 1 would
    // leave a count under 13.
    for (const char* bad : {"", "12x", "x"})
        manager->addAnActionWithHtf(bad, 1);
    EXPECT_EQ(manager->actionLogDic(),
              (base::Dictionary{{"12057", base::Value(1)}, {"12060", base::Value(2)}, {"12077", base::Value(1)}}));
    manager->setActionLogDic({});
}

class ActionLogMiscTest : public apitest::ApiFixture {
protected:
    // The source has to be in place before a request is sent, since the queries below pass no misc
    // of their own.
    ActionLogMiscTest() { KNActionLogManager::installMiscSource(); }
};

TEST_F(ActionLogMiscTest, EveryCallOfBothRequestLayersCarriesTheNetworkState) {
    auto request = KCBaseRequest::create();
    auto calls = record(*request);
    request->sendQuery(base::Dictionary{{"session_key", base::Value(session.sessionKey)}}, "user/getInfo");
    waitFor(*calls);
    // No code is given, so the first field is empty. The test does not set Wi-Fi itself but relies
    // on the state it starts with.
    EXPECT_EQ(server.lastRequest("user/getInfo")->params.value("misc"), ",0,1");

    // The state changes between two calls, so a text worked out once at installation would still
    // end in 1 below.
    net::Reachability::sharedInstance().setStatus(NetworkStatus::ReachableViaWWAN);
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    // This replaces the first record, so the completion counted below is the assistant's alone.
    calls = record(*assistant);
    assistant->sendQuery(base::Dictionary{{"session_key", base::Value(session.sessionKey)}}, "profile/getInfo");
    waitFor(*calls);
    EXPECT_EQ(calls->completions, 1);
    EXPECT_EQ(server.lastRequest("profile/getInfo")->params.value("misc"), ",0,2");
}

class ActionLogUploadTest : public apitest::ApiFixture {
protected:
    ActionLogUploadTest() {
        // Both the counts and the first-run tag outlive a test, so they are cleared before and
        // after each one.
        manager->setActionLogDic({});
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KCConfig::globalConfig()->firstRunTag());
    }
    ~ActionLogUploadTest() override {
        manager->setActionLogDic({});
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KCConfig::globalConfig()->firstRunTag());
    }
    // Runs until the server has had `count` calls of the method and the client has handled the answers.
    void waitForCalls(std::string_view method, size_t count) {
        // The count is a running total for the test: after one upload, the second one waits for 2.
        EXPECT_TRUE(runUntil([&] { return server.log().forMethod(method).size() >= count; }));
        // A call in the server's log does not mean the client has handled the answer. Checking the
        // counts or the crash file without these two steps could still see the state from before
        // it.
        EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        settle();
    }
    // Although declared last, this member is set before the constructor's body runs, which already
    // uses it.
    std::shared_ptr<KNActionLogManager> manager = KNActionLogManager::sharedInstance();
};

TEST_F(ActionLogUploadTest, CountsLeaveOnlyWhenTheServerHasThem) {
    manager->addAnActionWithHtf("10135");
    manager->addAnActionWithHtf("10135");
    manager->addAnActionWithHtf("10136");

    // The fault is used up by one call, so the second upload below gets through without any
    // further setup.
    server.failNext("phoneclient/actionLog", server::Fault::error(500, "服务器忙"));
    manager->uploadActionLog();
    waitForCalls("phoneclient/actionLog", 1);
    EXPECT_EQ(manager->actionLogDic(), (base::Dictionary{{"10135", base::Value(2)}, {"10136", base::Value(1)}}))
        << "a failed upload keeps the counts";

    manager->uploadActionLog();
    manager->addAnActionWithHtf("10135"); // counted while the upload runs
    waitForCalls("phoneclient/actionLog", 2);
    // The log also holds the failed call, so the newest entry is the one to read.
    const auto sent = server.log().forMethod("phoneclient/actionLog").back();
    // Text that is not JSON becomes a null value and fails the comparison instead of ending the
    // test run.
    EXPECT_EQ(base::Json::read(sent.params.value("data")).value_or(base::Value()),
              base::Value(base::Dictionary{{"10135", base::Value(2)}, {"10136", base::Value(1)}}));
    EXPECT_EQ(sent.params.value("session_key"), session.sessionKey);
    EXPECT_EQ(sent.params.value("version"), KCConfig::globalConfig()->version());
    // Success takes off what was sent and does not empty the log. 10135 went from 2 to 3 during
    // the upload, and 3 - 2 leaves 1; 10136 had 1, all of it sent, so its entry is gone.
    EXPECT_EQ(manager->actionLogDic(), (base::Dictionary{{"10135", base::Value(1)}}));

    // Without a member nothing is sent and the counts wait.
    KCMainUser::sharedInstance()->setSessionKey("");
    manager->uploadActionLog();
    settle();
    // The two calls are the failed upload and the successful one; a third would have left without
    // a session.
    EXPECT_EQ(server.log().forMethod("phoneclient/actionLog").size(), 2u);
    EXPECT_EQ(manager->actionLogDic(), (base::Dictionary{{"10135", base::Value(1)}}));
}

TEST_F(ActionLogUploadTest, TheFirstRunOfAVersionIsReportedOnceAndAgainAfterAnError) {
    server.failNext("phoneclient/activeClient", server::Fault::error(500, "服务器忙"));
    manager->isFirstRun();
    waitForCalls("phoneclient/activeClient", 1);
    manager->isFirstRun();
    // After the failed report the version still counts as unreported, so the same call sends it
    // again.
    waitForCalls("phoneclient/activeClient", 2);
    const auto sent = server.log().forMethod("phoneclient/activeClient").back();
    // This compares the raw text, so a change in key order or spacing fails here as well.
    EXPECT_EQ(sent.params.value("data"), R"([{"type":1,"num":1}])");
    // The report carries no member's session and is signed with the app's secret.
    EXPECT_TRUE(sent.signedWithAppSecret);
    EXPECT_FALSE(sent.params.has("session_key"));
    manager->isFirstRun();
    // A wrong third call needs time to arrive before the size is checked.
    settle();
    EXPECT_EQ(server.log().forMethod("phoneclient/activeClient").size(), 2u) << "once per version";
}

TEST_F(ActionLogUploadTest, ACrashLogLeavesAtTheNextLaunchOnlyOnceTheServerHasIt) {
    // The folders have to exist before the crash file can be written.
    ASSERT_TRUE(base::FileLocations::sharedInstance().createAll());
    const auto path = UncaughtExceptionHandler::crashLogPath();
    const std::string text = UncaughtExceptionHandler::crashText("std::runtime_error: boom", {"0 a", "1 b", "2 c"});
    // The reason comes first and each frame follows on its own line, with no line break at the
    // end.
    EXPECT_EQ(text, "std::runtime_error: boom\n0 a\n1 b\n2 c");
    ASSERT_TRUE(base::AtomicFile::write(path, text));

    // Signed out: the file waits.
    const std::string key = KCMainUser::sharedInstance()->sessionKey();
    // Only the session key is emptied, and it is put back afterwards so that the same session can
    // upload the file.
    KCMainUser::sharedInstance()->setSessionKey("");
    manager->uploadCrashLog();
    settle();
    EXPECT_TRUE(server.log().forMethod("phoneclient/eventLog").empty());
    KCMainUser::sharedInstance()->setSessionKey(key);

    server.failNext("phoneclient/eventLog", server::Fault::error(500, "服务器忙"));
    manager->uploadCrashLog();
    waitForCalls("phoneclient/eventLog", 1);
    EXPECT_TRUE(std::filesystem::exists(path)) << "a failed upload keeps the file";

    manager->uploadCrashLog();
    waitForCalls("phoneclient/eventLog", 2);
    const auto sent = server.log().forMethod("phoneclient/eventLog").back();
    // The whole file goes up as the stack, including the line with the reason.
    EXPECT_EQ(sent.params.value("stack_info"), text);
    EXPECT_EQ(sent.params.value("event_type"), "10000");
    EXPECT_EQ(sent.params.value("exception_type"), "crash_log");
    // Once the server has accepted the log the file goes, so a later launch does not send it
    // again.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Runs the body in a child process with the handler writing the crash text to a file: the child's end (the
// signal that ended it, 0 when it exited) and the file's text.
struct ChildCrash {
    int signal = 0;
    std::string text;
};
// The child installs the handler and runs the body; the parent waits for its end and then reads
// the file from the folder both of them know. The text stays empty if the handler wrote nothing.
ChildCrash crashInChild(bool fatalSignals, const std::function<void()>& body) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.path() / "crashLog";
    const pid_t child = fork();
    if (child == 0) {
        // Installed after the fork and only in the child, so the test runner's own process keeps
        // its handling of crashes.
        base::CrashHandler::install(
            [&file](const std::string& reason, const std::vector<std::string>& stack) {
                (void)base::AtomicFile::write(file, UncaughtExceptionHandler::crashText(reason, stack));
            },
            fatalSignals);
        body();
        // Returning here would let the child go on through the remaining tests as a second runner.
        // _exit also skips the exit handlers inherited from the parent.
        _exit(0);
    }
    int status = 0;
    ChildCrash crash;
    // A failed fork gives -1, which waitpid would take as a wait for any child, so it is ruled out
    // first. A normal exit leaves the signal at 0.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status)) {
        crash.signal = WTERMSIG(status);
    }
    if (const auto written = base::AtomicFile::read(file)) {
        crash.text.assign(written->begin(), written->end());
    }
    return crash;
}

TEST(UncaughtExceptionHandlerTest, AnUncaughtExceptionInAChildLeavesItsNameAndStack) {
    // On a thread of its own: the test runner would catch it on the test's thread.
    const ChildCrash crash = crashInChild(false, [] { std::thread([] { throw std::runtime_error("boom"); }).join(); });
    // The process still ends as an uncaught exception ends it.
    EXPECT_EQ(crash.signal, SIGABRT);
    EXPECT_NE(crash.text.find("runtime_error: boom\n"), std::string::npos) << crash.text;
    // Each frame adds one line break after the reason, so more than 2 means at least three frames.
    EXPECT_GT(std::count(crash.text.begin(), crash.text.end(), '\n'), 2) << crash.text;
}

TEST(UncaughtExceptionHandlerTest, AFatalSignalIsReportedWhenAskedAndStillEndsTheChild) {
    // The flag adds fatal signals to what the handler reports; the test above gets its exception
    // text with the flag off.
    const ChildCrash crash = crashInChild(true, [] { std::raise(SIGBUS); });
    EXPECT_EQ(crash.signal, SIGBUS);
    // Searching backwards from position 0 can only match at the start, so this checks a prefix.
    // SIGBUS is 7 on common Linux platforms, but the number differs on other systems such as
    // macOS.
    EXPECT_EQ(crash.text.rfind("signal 7", 0), 0u) << crash.text;
}

} // namespace
