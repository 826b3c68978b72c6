/*
 * Builds and takes down everything a home screen test runs in. Process-wide services are replaced
 * first, then a local server starts, the configuration is made, the application launches and a
 * member is signed in. A test puts a home into the window, taps views and reads back from the
 * server's log what was sent. Waiting is layered: answered() repeats settle(), and settle() drains
 * the network on both sides of a clock step. Much of this state is global, so the destructor
 * undoes it in a fixed order.
 */
#include "tests/KNClasses/Home/HomeScreenFixture.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"
#include "KNClasses/Floors/RichText/KNNCustomRichLabel.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSStartupChain.h"
#include "KNClasses/NewsFeedCells/Module/NewsFeedCellsModule.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/KLAlertPresenter.h"
#include "KLBaseLibs/KVKeyChain.h"
#include "core/KCConfig.h"
#include "core/Persistence/KSQueuedPersistenceContext.h"

#include "platform/base/Json.h"
#include "platform/base/Keychain.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "tests/KCCommon/NetworkSettle.h"
#include "tests/support/ClientReset.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace hometest {

// Runs before SetUp launches the application, so the launch already finds the keychain under this
// test's own directory and the alert presenter that the fixture keeps in `shown`.
HomeScreenTest::HomeScreenTest() {
    KVKeyChain::setKeychain(std::make_shared<base::Keychain>(dir.path() / "Keychain"));
    KSStartupChain::install(nullptr);
    KLAlertPresenter::install(shown);
    NewsFeedCellsModule::install();
}

HomeScreenTest::~HomeScreenTest() {
    // The delegate can be null: a failed assertion in SetUp returns before the launch, and the
    // destructor still runs.
    if (auto window = KSAppDelegate::sharedInstance() ? KSAppDelegate::sharedInstance()->window() : nullptr) {
        window->setRootViewController(nullptr);
    }
    root = nullptr;
    testsupport::restart<ui::Application>();
    // Requests are cancelled before their server goes, and the workers are awaited after both. The
    // loop then runs once more, so what they queued is handled while the presenter, configuration
    // and keychain are still installed.
    NetvaneEngine::cancelAllRequest();
    server.stop();
    EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
    runUntilIdle();
    KLAlertPresenter::install(nullptr);
    // From here on, process-wide values that would outlive the fixture and reach the next test.
    base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    KCConfig::setGlobalConfig(nullptr);
    KVKeyChain::setKeychain(nullptr);
    unsetenv("KELVOR_API_HOST");
    unsetenv("KELVOR_FAILOVER_HOST");
}

void HomeScreenTest::SetUp() {
    ASSERT_TRUE(server.start());
    // The ports are read after start(), so the server comes first. The final 1 overwrites a host
    // already set in the environment.
    setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api))).c_str(), 1);
    setenv("KELVOR_FAILOVER_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Failover))).c_str(), 1);
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    ASSERT_TRUE(app().launch(KSAppDelegate::create()));
    KSAppDelegate::sharedInstance()->window()->makeKeyAndVisible();
    settle();
    // The feed pages are parsed for a member with a feed store.
    KCUserSession::provide<KNNNewsFeedPersistenceService>(
        [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext> database) {
            return std::make_shared<KNNNewsFeedPersistenceService>(std::move(database));
        });
    // No login screen is involved: the server issues the session, and its two keys are copied to
    // the main user.
    const server::Session session = server.signIn(kXiaoming);
    auto user = KCMainUser::sharedInstance();
    user->setUserId(kXiaoming);
    user->setSessionKey(session.sessionKey);
    user->setUserSecretKey(session.secretKey);
}

std::shared_ptr<KNNUserHomeViewController> HomeScreenTest::showHome(std::optional<int64_t> uid) {
    auto home = KNBaseViewController::make<KNNUserHomeViewController>();
    home->initWithUserId(uid);
    root = ui::NavigationController::create(home);
    root->setNavigationBarHidden(true, false);
    KSAppDelegate::sharedInstance()->window()->setRootViewController(root);
    answered();
    shownPage(*home);
    return home;
}

// The status is read once, not polled: a page still loading gets one extra network settle before
// the usual rounds.
void HomeScreenTest::shownPage(const KNNUserHomeViewController& home) {
    // Feed pages are parsed on a worker before they show.
    if (home.overlayView()->status() == KNOverlayView::kStatusLoading) {
        EXPECT_TRUE(netvanetest::settleNetwork());
    }
    answered();
}

// The touch is sent to a point, the view's centre, not to the view itself. Only the loop runs
// afterwards, so a tap that sends a request still needs settle() or answered().
void HomeScreenTest::tap(const ui::View& view) {
    const gfx::Rect r = view.convertRectTo(view.bounds(), nullptr);
    input().tap({r.midX(), r.midY()});
    runUntilIdle();
}

void HomeScreenTest::settle() {
    // The clock moves only once the requests, their workers and the pages' parsing are done with.
    EXPECT_TRUE(netvanetest::settleNetwork());
    // The second may fire timers that send new requests, hence another network settle before the
    // layout.
    advanceBy(1.0);
    EXPECT_TRUE(netvanetest::settleNetwork());
    for (const auto& shownWindow : app().windows()) {
        shownWindow->layoutIfNeeded();
    }
}

// Each round moves the clock a second, so showHome(), which comes here twice, costs at least six.
void HomeScreenTest::answered() {
    // A reply may start another request (the page after the profile): three rounds cover the chain.
    for (int round = 0; round < 3; ++round) {
        settle();
    }
}

// Empty both when the method was not called and when the call lacked the key.
std::optional<std::string> HomeScreenTest::sent(const std::string& method, const std::string& key) const {
    const auto request = server.lastRequest(method);
    return request ? request->params.get(key) : std::nullopt;
}

size_t HomeScreenTest::callsOf(const std::string& method) {
    return server.log().forMethod(method).size();
}

// Keeps two cases apart: nullopt for a parameter that was not sent, a default Value for text that
// is not JSON.
std::optional<base::Value> HomeScreenTest::sentJson(const std::string& method, const std::string& key) const {
    const auto text = sent(method, key);
    return text ? std::optional<base::Value>(base::Json::read(*text).value_or(base::Value())) : std::nullopt;
}

std::string HomeScreenTest::hudText(KNBaseViewController& screen) {
    const auto hud = ui::HUD::HUDForView(*screen.view());
    return hud ? hud->labelText() : std::string();
}

// Depth first, a view before its subviews. A hidden view ends the walk for its whole subtree, so
// visible labels inside it are left out.
std::string HomeScreenTest::textsOf(const ui::ViewPtr& view) {
    std::string texts;
    if (!view || view->isHidden()) {
        return texts;
    }
    if (const auto label = std::dynamic_pointer_cast<ui::Label>(view)) {
        texts += label->text() + "\n";
    }
    if (const auto rich = std::dynamic_pointer_cast<KNNCustomRichLabel>(view)) {
        texts += rich->getRichText() + "\n";
    }
    if (const auto field = std::dynamic_pointer_cast<ui::TextField>(view)) {
        texts += field->text() + "\n";
    }
    for (const auto& subview : view->subviews()) {
        texts += textsOf(subview);
    }
    return texts;
}

} // namespace hometest
