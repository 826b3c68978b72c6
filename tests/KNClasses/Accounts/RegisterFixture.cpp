/*
 * Carries each accounts test from its fakes to its clean-up: the constructor installs the fakes
 * and empties the stored settings, SetUp starts the server and points the configuration at its
 * ports, and the destructor takes down the screens, the workers and the shared state. Taps and
 * keys go in as user input and then run the main loop until it is idle; settle adds one second of
 * the manual clock for animations and timers. The waits compare the server's count of received
 * requests with seenRequests_ and move it forward when they end, so a test waits after the action
 * that sends a request and before the next one.
 */
#include "tests/KNClasses/Accounts/RegisterFixture.h"

#include "tests/KNClasses/Accounts/AlertTitles.h"

#include "KNClasses/Accounts/KNAccountsScreens.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/KVKeyChain.h"
#include "core/KCConfig.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Keychain.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace registertest {

namespace {

// These settings are stored under keys made by userKey, which is why clearRegistrationSettings
// maps each one first. A new setting of this kind belongs in the list, or its value can carry over
// into the next test.
constexpr std::string_view kRegistrationKeys[] = {
    KNSettingManager::kUserRegisterStepKey, KNSettingManager::kVerifyCodeKey, KNSettingManager::kLoginByVerifyCodeKey,
    KNSettingManager::kRegistedMobilePhoneNumKey, KNSettingManager::kUserAllowUploadAddressKey};

void clearRegistrationSettings() {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    for (std::string_view key : kRegistrationKeys) {
        defaults.removeObjectForKey(KNSettingManager::userKey(key));
    }
    defaults.removeObjectForKey(KNSettingManager::kUserRegisterIsFreshmanKey);
}

} // namespace

RegisterTest::RegisterTest() {
    KVKeyChain::setKeychain(std::make_shared<base::Keychain>(dir.path() / "Keychain"));
    KCLoginSuccessSteps::install(nullptr);
    KSStartupChain::install(nullptr);
    clearRegistrationSettings();

    navigation->onPush = [this](const std::string& route, const base::Value& params, bool animated) {
        // Recorded first, so a route shows up in `opened` even when it names no accounts screen or
        // when there is no root yet. The push follows just for a class that screenClassNamed
        // finds.
        opened.push_back({route, params, animated});
        if (const auto* screenClass = KNAccountsScreens::screenClassNamed(route); screenClass && root) {
            root->pushViewController(screenClass->makeWithParams(params), animated);
        }
    };
    navigation->onOpenLogin = [this](const std::string& account) { loginAccounts.push_back(account); };
    navigation->onEnterMain = [this] { ++mainEntered; };
    KNAccountsNavigation::install(navigation);
    KNAccountsContacts::install(contacts);
    KSStartupChain::install(std::make_shared<CountingStartup>(startups));
}

RegisterTest::~RegisterTest() {
    if (root) {
        window->setRootViewController(nullptr);
        root.reset();
    }
    // The order matters: requests are cancelled and the server stopped, then the workers finish,
    // then the main loop runs what they left. This happens while the members that the hooks refer
    // to still exist. The start-up chain goes next, because it holds a reference to `startups`.
    NetvaneEngine::cancelAllRequest();
    server.stop();
    EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
    runUntilIdle();
    KSStartupChain::install(nullptr);
    clearRegistrationSettings();
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    KCConfig::setGlobalConfig(nullptr);
    KVKeyChain::setKeychain(nullptr);
    base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
    unsetenv("KELVOR_API_HOST");
    unsetenv("KELVOR_FAILOVER_HOST");
}

void RegisterTest::SetUp() {
    ASSERT_TRUE(server.start());
    // The ports are asked for after the start, and the host variables are set before the new
    // configuration is made. The count taken at the end leaves out requests received during
    // set-up.
    setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api))).c_str(), 1);
    setenv("KELVOR_FAILOVER_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Failover))).c_str(), 1);
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    runUntilIdle();
    seenRequests_ = server.log().received();
}

std::shared_ptr<ui::NavigationController> RegisterTest::showRoot(std::shared_ptr<ui::ViewController> first) {
    if (!first) {
        first = KNBaseViewController::make<KNBaseViewController>();
    }
    root = ui::NavigationController::create(first);
    // The screens draw their own bar, as on the client's navigation controllers.
    root->setNavigationBarHidden(true, false);
    window->setRootViewController(root);
    settle();
    return root;
}

void RegisterTest::push(const std::shared_ptr<ui::ViewController>& screen) {
    if (!root) {
        showRoot();
    }
    root->pushViewController(screen, false);
    settle();
}

std::shared_ptr<ui::ViewController> RegisterTest::topScreen() const {
    return root && !root->viewControllers().empty() ? root->viewControllers().back() : nullptr;
}

void RegisterTest::signIn(int64_t uid) {
    // No client/login is sent: the session comes straight from the server object, and its two keys
    // go into KCMainUser, so that both sides hold the same ones.
    const server::Session session = server.signIn(static_cast<uint64_t>(uid));
    auto user = KCMainUser::sharedInstance();
    user->setUserId(uid);
    user->setSessionKey(session.sessionKey);
    user->setUserSecretKey(session.secretKey);
}

void RegisterTest::waitForRequests(size_t count) {
    // With 3 requests seen and a count of 1 the target is 4, whether the fourth arrived during the
    // tap or is still to come. More than the target also ends the wait.
    const uint64_t target = seenRequests_ + count;
    ASSERT_TRUE(runUntil([&] { return server.log().received() >= target; }));
    waitForAnswers();
}

void RegisterTest::waitForAnswers() {
    settle();
    // The answer travels back through the engine's workers to the main loop.
    ASSERT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
    settle();
    seenRequests_ = server.log().received();
}

void RegisterTest::waitUntil(const std::function<bool()>& predicate) {
    ASSERT_TRUE(runUntil(predicate));
    settle();
    seenRequests_ = server.log().received();
}

void RegisterTest::settle() {
    runUntilIdle();
    // The extra second also moves the screens' countdowns: a 60-second one shows 59 after it.
    advanceBy(1.0);
    runUntilIdle();
}

std::vector<std::string> RegisterTest::alertTitles() const {
    return accountstest::shownAlertTitles();
}

void RegisterTest::confirmAlert() {
    const auto& panels = BlockBackground::sharedInstance()->subviews();
    ASSERT_FALSE(panels.empty());
    const auto panel = panels.back();
    for (const auto& part : panel->subviews()) {
        if (auto button = std::dynamic_pointer_cast<ui::Button>(part); button && button->tag() == 1) {
            tap(*button);
            settle();
            return;
        }
    }
    FAIL() << "the alert has no button";
}

void RegisterTest::tap(const ui::View& view) {
    const gfx::Rect r = view.convertRectTo(view.bounds(), nullptr);
    input().tap({r.midX(), r.midY()});
    runUntilIdle();
}

void RegisterTest::type(const std::string& text) {
    ui::Keyboard::sharedInstance().typeText(text);
    runUntilIdle();
}

void RegisterTest::paste(const std::string& text) {
    ui::Keyboard::sharedInstance().commitText(text);
    runUntilIdle();
}

void RegisterTest::backspace(int times) {
    for (int i = 0; i < times; ++i) {
        ui::Keyboard::sharedInstance().pressBackspace();
    }
    runUntilIdle();
}

bool RegisterTest::pressReturn() {
    const bool pressed = ui::Keyboard::sharedInstance().pressReturn();
    runUntilIdle();
    return pressed;
}

std::optional<std::string> RegisterTest::sent(const std::string& method, const std::string& key) const {
    const auto request = server.lastRequest(method);
    // nullopt stands for two cases: no request of this method, and a request without this key. A
    // test that expects a missing key should also find another key of the same request.
    return request ? request->params.get(key) : std::nullopt;
}

size_t RegisterTest::callsOf(const std::string& method) {
    return server.log().forMethod(method).size();
}

std::vector<base::Value> RegisterTest::usageRecords() {
    // Drained first, so that records still queued reach the buffer. The buffer is walked backwards
    // because it has the newest record first.
    base::DispatchQueue::global().drain();
    std::vector<base::Value> records;
    const base::Array buffered = KNStatistician::sharedStatistican()->bufferedRecords();
    for (auto it = buffered.rbegin(); it != buffered.rend(); ++it) {
        if ((*it)["identifier"].asString() == std::optional<std::string_view>("register")) {
            records.push_back(*it);
        }
    }
    return records;
}

} // namespace registertest
