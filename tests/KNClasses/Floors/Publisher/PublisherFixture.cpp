/*
 * Runs the whole application in the test process against a local server and gives publisher tests
 * the verbs to drive it. The constructor replaces process-wide state, SetUp() starts the server,
 * points the client at its ports, launches and signs in, and the destructor undoes this once
 * network work has ended. Tests act through touches and the keyboard, then let settle() or
 * waitForCalls() bring the run loop, the manual clock and the HTTP workers to rest before they
 * read the server's log or the recorded messages.
 */
#include "tests/KNClasses/Floors/Publisher/PublisherFixture.h"

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Publisher/KNPublisherBottomBar.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/KSStartupChain.h"
#include "platform/ui/NavigationController.h"
#include "tests/KNClasses/Accounts/AlertTitles.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/KLAlertPresenter.h"
#include "KLBaseLibs/KLServerKVSource.h"
#include "KLBaseLibs/KVKeyChain.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"
#include "KNClasses/Floors/PhotosShared/KNPhotosUploadManager.h"
#include "core/KCConfig.h"
#include "core/Persistence/KSQueuedPersistenceContext.h"

#include "platform/base/Keychain.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "tests/KCCommon/NetworkSettle.h"
#include "tests/support/ClientReset.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace publishtest {

namespace {

// Runs before and after a test, since the standard defaults outlive the fixture and a leftover
// switch or login id would reach the next test.
void clearPublishingDefaults() {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(KNPublisherBottomBar::kPublishLocationStateKey);
    defaults.removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
}

} // namespace

PublisherTest::PublisherTest() {
    KVKeyChain::setKeychain(std::make_shared<base::Keychain>(dir.path() / "Keychain"));
    KSStartupChain::install(nullptr);
    KLAlertPresenter::install(shown);
    clearPublishingDefaults();
}

// The order matters: the application goes first, then requests are cancelled and the server
// stopped, so that the workers can come to rest. The run loop is drained while the presenter,
// configuration and keychain are still installed, so callbacks left in the queue do not find them
// replaced by null.
PublisherTest::~PublisherTest() {
    testsupport::restart<ui::Application>();
    NetvaneEngine::cancelAllRequest();
    server.stop();
    // A non-fatal check, because ASSERT_TRUE returns from the function and cannot stand in a
    // destructor; the global state below has to be reset even if the workers stay busy.
    EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
    runUntilIdle();
    KLAlertPresenter::install(nullptr);
    KLServerKVSource::install(nullptr);
    clearPublishingDefaults();
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    KCConfig::setGlobalConfig(nullptr);
    KVKeyChain::setKeychain(nullptr);
    unsetenv("KELVOR_API_HOST");
    unsetenv("KELVOR_FAILOVER_HOST");
}

void PublisherTest::SetUp() {
    ASSERT_TRUE(server.start());
    server.faults().setStallObserver([] { base::RunLoop::main().wakeUp(); });
    setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api))).c_str(), 1);
    setenv("KELVOR_FAILOVER_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Failover))).c_str(), 1);
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(app().launch(KSAppDelegate::create()));
    // Nobody is signed in at launch, so nothing showed the main window yet.
    KSAppDelegate::sharedInstance()->window()->makeKeyAndVisible();
    settle();
    // Editors start without locating; the location tests switch it on themselves.
    base::UserDefaults::standardUserDefaults().setBool(false, KNPublisherBottomBar::kPublishLocationStateKey);
    // After the launch, which installs the shell's own table.
    KLServerKVSource::install([](std::string_view key) -> std::optional<std::string> {
        if (key == "40051") {
            return R"({"msg_cn":"内容尚未发送，确定离开吗？"})";
        }
        if (key == "40052") {
            return R"({"msg_cn":"请输入内容"})";
        }
        if (key == "40057") {
            return R"({"msg_cn":"字数超过限制"})";
        }
        return std::nullopt;
    });
    // The signed-in member's feed cache, as the launch provides it: feed voices ask it whether they were heard.
    KCUserSession::provide<KNNNewsFeedPersistenceService>(
        [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
            return std::make_shared<KNNNewsFeedPersistenceService>(std::move(database));
        });
    // The server opens the session and its keys are copied to the current user, so both sides hold
    // the same credentials.
    const server::Session session = server.signIn(kXiaoming);
    auto user = KCMainUser::sharedInstance();
    user->setUserId(kXiaoming);
    user->setSessionKey(session.sessionKey);
    user->setUserSecretKey(session.secretKey);
}

std::shared_ptr<KNPublisherViewController> PublisherTest::open(int32_t type, const base::Value& info) {
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(info);
    publisher->setPublishType(type);
    KSAppDelegate::sharedInstance()->presentModelViewController(publisher, KNPublisherViewController::kSlideAnimation);
    settle();
    return publisher;
}

bool PublisherTest::closed() const {
    return KSAppDelegate::sharedInstance()->currentModelViewContrller() == nullptr;
}

// Takes the root of the navigation controller, so something pushed above the publisher does not
// change the result. It is null without a delegate, when the modal is no navigation controller,
// when its stack is empty, or when the root has another class.
std::shared_ptr<KNPublisherViewController> PublisherTest::shownPublisher() const {
    const auto app = KSAppDelegate::sharedInstance();
    const auto shown =
        app ? std::dynamic_pointer_cast<ui::NavigationController>(app->currentModelViewContrller()) : nullptr;
    return shown && !shown->viewControllers().empty()
               ? std::dynamic_pointer_cast<KNPublisherViewController>(shown->viewControllers().front())
               : nullptr;
}

// Converts the bounds out of the view's own coordinates and touches the midpoint: a view at (10,
// 20) sized 100 by 40 is tapped at (60, 40).
void PublisherTest::tap(const ui::View& view) {
    const gfx::Rect r = view.convertRectTo(view.bounds(), nullptr);
    input().tap({r.midX(), r.midY()});
    runUntilIdle();
}

void PublisherTest::type(const std::string& text) {
    ui::Keyboard::sharedInstance().typeText(text);
    runUntilIdle();
}

void PublisherTest::send(KNPublisherViewController& publisher) {
    tap(*publisher.accessoryBar()->rightButton());
    settle();
}

// The first drain lets pending work start its timers, the one-second step makes the short ones
// due, and the second drain runs what they queued. Timers longer than a second stay pending.
void PublisherTest::settle() {
    runUntilIdle();
    advanceBy(1.0);
    runUntilIdle();
    // As before a frame is drawn: what the test reads or taps next is laid out.
    for (const auto& shownWindow : app().windows()) {
        shownWindow->layoutIfNeeded();
    }
}

bool PublisherTest::within(double seconds, const std::function<bool()>& done) {
    return testsupport::stepClockUntil(
        seconds, 0.1, [] { EXPECT_TRUE(netvanetest::settleNetwork()); }, done);
}

void PublisherTest::waitForCall(const std::string& method) {
    waitForCalls(method, 1);
}

// Counts over the server's whole log, not from this call on: after two earlier calls, waiting for
// one more needs a count of 3. A failed ASSERT leaves only this helper, so the test itself goes
// on.
void PublisherTest::waitForCalls(const std::string& method, size_t count) {
    ASSERT_TRUE(runUntil([&] { return callsOf(method) >= count; })) << method;
    ASSERT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
    settle();
}

// Looks at the latest request only, so an earlier call of the same method is hidden; a method not
// called yet gives nullopt.
std::optional<std::string> PublisherTest::sent(const std::string& method, const std::string& key) const {
    const auto request = server.lastRequest(method);
    return request ? request->params.get(key) : std::nullopt;
}

size_t PublisherTest::callsOf(const std::string& method) {
    return server.log().forMethod(method).size();
}

std::vector<std::string> PublisherTest::headsUps() const {
    std::vector<std::string> texts;
    for (const auto& headsUp : shown->headsUps()) {
        texts.push_back(headsUp.text);
    }
    return texts;
}

std::vector<std::string> PublisherTest::alertTitles() const {
    return accountstest::shownAlertTitles();
}

void PublisherTest::pressAlertButton(int tag) {
    const auto& panels = BlockBackground::sharedInstance()->subviews();
    ASSERT_FALSE(panels.empty());
    for (const auto& part : panels.back()->subviews()) {
        if (auto button = std::dynamic_pointer_cast<ui::Button>(part); button && button->tag() == tag) {
            tap(*button);
            settle();
            // Returning at once also ends the walk over subviews that the tap may have changed.
            return;
        }
    }
    FAIL() << "the alert has no button " << tag;
}

} // namespace publishtest
