/*
 * Builds and takes down the surroundings of a place screen's test. The constructor swaps
 * process-wide services for test ones, SetUp starts the server, launches the application against
 * it and signs a member in, and the destructor undoes this in an order that lets running work end
 * first. In between, tests present a screen, tap it, settle and then ask the server which requests
 * it received.
 */
#include "tests/KNClasses/Places/PlacesFixture.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSStartupChain.h"
#include "KNClasses/Places/Module/PlacesModule.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/KLAlertPresenter.h"
#include "KLBaseLibs/KVKeyChain.h"
#include "core/KCConfig.h"

#include "platform/base/Keychain.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/NavigationController.h"
#include "tests/KCCommon/NetworkSettle.h"
#include "tests/support/ClientReset.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace placestest {

PlacesTest::PlacesTest() {
    // The keychain lies in the test's temporary folder, so nothing is read from or left in a
    // shared one.
    KVKeyChain::setKeychain(std::make_shared<base::Keychain>(dir.path() / "Keychain"));
    KSStartupChain::install(nullptr);
    KLAlertPresenter::install(shown);
}

PlacesTest::~PlacesTest() {
    if (auto window = KSAppDelegate::sharedInstance() ? KSAppDelegate::sharedInstance()->window() : nullptr) {
        window->setRootViewController(nullptr);
    }
    // The screens go first, then the requests are cancelled and the server stopped. Only when the
    // workers are idle and the loop has run dry are the alert presenter, configuration and
    // keychain taken away, as late callbacks could still use them.
    testsupport::restart<ui::Application>();
    NetvaneEngine::cancelAllRequest();
    server.stop();
    EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
    runUntilIdle();
    KLAlertPresenter::install(nullptr);
    base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
    // A test may have changed the reachability, which is shared by the whole process.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    KCConfig::setGlobalConfig(nullptr);
    KVKeyChain::setKeychain(nullptr);
    unsetenv("KELVOR_API_HOST");
    unsetenv("KELVOR_FAILOVER_HOST");
}

void PlacesTest::SetUp() {
    ASSERT_TRUE(server.start());
    setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api))).c_str(), 1);
    setenv("KELVOR_FAILOVER_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Failover))).c_str(), 1);
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(app().launch(KSAppDelegate::create()));
    KSAppDelegate::sharedInstance()->window()->makeKeyAndVisible();
    settle();
    PlacesModule::install();
    // The server issues the session first; the client then takes over its key and secret, so both
    // sides hold the same ones.
    const server::Session session = server.signIn(kXiaoming);
    auto user = KCMainUser::sharedInstance();
    user->setUserId(kXiaoming);
    user->setSessionKey(session.sessionKey);
    user->setUserSecretKey(session.secretKey);
}

void PlacesTest::present(const std::shared_ptr<ui::ViewController>& screen) {
    // A failed assertion leaves only this method, not the calling test.
    ASSERT_TRUE(screen);
    KSAppDelegate::sharedInstance()->presentModelViewController(screen, 1);
    advanceBy(1.0);
    runUntilIdle();
}

std::shared_ptr<ui::ViewController> PlacesTest::topModal() const {
    // This local hides the member of the same name, which is the alert presenter.
    const auto shown = KSAppDelegate::sharedInstance()->currentModelViewContrller();
    // The modal stack wraps a screen in a navigation controller of its own.
    const auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(shown);
    return wrapper && !wrapper->viewControllers().empty() ? wrapper->viewControllers().front() : shown;
}

void PlacesTest::tap(const ui::View& view) {
    // The tap goes to the middle of the view in window coordinates, through the input and not to
    // the view itself, so the view must be laid out and uncovered.
    const gfx::Rect r = view.convertRectTo(view.bounds(), nullptr);
    input().tap({r.midX(), r.midY()});
    runUntilIdle();
}

void PlacesTest::settle() {
    EXPECT_TRUE(netvanetest::settleNetwork());
    // The second on the clock can fire timers that send new requests, hence the network settles
    // once more after it.
    advanceBy(1.0);
    EXPECT_TRUE(netvanetest::settleNetwork());
    for (const auto& shownWindow : app().windows()) {
        shownWindow->layoutIfNeeded();
    }
}

std::optional<std::string> PlacesTest::sent(const std::string& method, const std::string& key) const {
    const auto request = server.lastRequest(method);
    // Looks at the last call of the method only. An empty result means either that there was no
    // call or that it lacked the key.
    return request ? request->params.get(key) : std::nullopt;
}

size_t PlacesTest::callsOf(const std::string& method) const {
    size_t calls = 0;
    for (const auto& request : server.requests()) {
        calls += request.method == method ? 1 : 0;
    }
    return calls;
}

} // namespace placestest
