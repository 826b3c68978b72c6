// The second single-sign-on form against the stand-in's API and web hosts: web sign-in with the stored account,
// the authorise page, the answers to the calling application, the retries after load failures, and the
// native sign-in form with its verification code.

#include "KNClasses/Accounts/KNAuthorizeViewController2.h"

#include "tests/KNClasses/Accounts/AlertTitles.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KVKeyChain.h"
#include "core/KCConfig.h"

#include "server/HttpListener.h"
#include "server/StandInServer.h"
#include "server/TlsAuthority.h"
#include "server/WebHost.h"

#include "platform/base/Keychain.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/UrlOpener.h"
#include "platform/net/CookieStore.h"
#include "platform/net/Reachability.h"
#include "platform/net/TrustSettings.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/UrlCache.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr uint64_t kAuthorizingMember = 200000001;
constexpr const char* kAuthorizingAccount = "xiaoming@kelvor.test";
constexpr const char* kAuthorizingPassword = "xiaoming123";
// Needs the verification code 7K3M.
constexpr const char* kCodeAuthorizingAccount = "zhaomin@kelvor.test";
constexpr const char* kCodeAuthorizingPassword = "zhaomin2013";

// Unwraps the optional digest, with empty text standing for a missing one. The stored password and
// the expected query values go through this same helper, so both sides of a comparison are made
// alike.
std::string md5(const std::string& text) {
    return NSStringEx::md5(text).value_or("");
}

// The value of a key in a query text, still percent-encoded.
std::string queryValue(const std::string& query, const std::string& key) {
    for (const std::string& part : base::text::split(query, "&")) {
        if (part.starts_with(key + "=")) {
            return part.substr(key.size() + 1);
        }
    }
    return "<none>";
}

// Runs the screen against two local hosts that share one world of members: the API with its
// failover, and the web pages. A test usually stores an account, puts a ticket in the cookie
// store, opens the screen and drives the loop until a process value, a panel or an opened address
// shows the result. Sites, cookies, keychain, config and environment are process-wide, so the
// constructor and SetUp() set them and the destructor takes them back.
class KNAuthorizeViewController2Test : public testsupport::ScreensTest {
protected:
    // The hosts are built here but not started, which SetUp() does. Cookies and opened addresses
    // are cleared first because several tests compare whole lists of them. The registered scheme
    // is the one that request() puts into its answers.
    KNAuthorizeViewController2Test()
        : webHost(api.world()), webListener(
                                    "web", [this](httplib::Server& server) { webHost.install(server); }, 4) {
        // The keychain lies in the test's own directory, so stored credentials stay apart from
        // those of other runs. The destructor detaches it again.
        KVKeyChain::setKeychain(std::make_shared<base::Keychain>(dir.path() / "Keychain"));
        KCLoginSuccessSteps::install(nullptr);
        net::CookieStore::sharedInstance().deleteAllCookies();
        device::UrlOpener::reset();
        device::UrlOpener::registerScheme("thirdapp");
    }
    // The order matters. The screen goes first, so nothing new is asked; then requests are
    // cancelled and the hosts stopped. The workers must be idle and the loop drained before the
    // shared settings below are reset, or late work could run against settings that are already
    // gone.
    ~KNAuthorizeViewController2Test() override {
        root.reset();
        window->setRootViewController(nullptr);
        NetvaneEngine::cancelAllRequest();
        api.stop();
        webListener.stop();
        EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        runUntilIdle();
        // With no sites of its own the process falls back to the network's addresses, so a later
        // test must set its own before it opens a screen. SetUp() does so for this fixture.
        KNAuthorizeSites::setCurrent(std::nullopt);
        net::TrustSettings::clearExtraCaFile();
        net::CookieStore::sharedInstance().deleteAllCookies();
        device::UrlOpener::reset();
        web::UrlCache::setShared(nullptr);
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        KCConfig::setGlobalConfig(nullptr);
        KVKeyChain::setKeychain(nullptr);
        // User defaults outlive the fixture, so the id of the last member signed in is removed by
        // hand.
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
        unsetenv("KELVOR_API_HOST");
        unsetenv("KELVOR_FAILOVER_HOST");
    }
    // Both hosts must be listening before anything else, as the environment and the site addresses
    // are built from their ports. The web listener asks for port 0, which lets the system pick a
    // free one.
    void SetUp() override {
        ASSERT_TRUE(api.start());
        ASSERT_TRUE(webListener.start("127.0.0.1", 0));
        setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(api.port(server::Endpoint::Api))).c_str(), 1);
        setenv("KELVOR_FAILOVER_HOST", ("127.0.0.1:" + std::to_string(api.port(server::Endpoint::Failover))).c_str(),
               1);
        // Made after the environment is filled, so the new config can take up the hosts of this
        // run.
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        const std::string base = webBase();
        // All sites share one host here, so the ticket of the web sign-in also counts on the
        // authorise page. Tests that need the hosts apart, or pages over TLS, replace this value
        // before they open the screen.
        KNAuthorizeSites::setCurrent(KNAuthorizeSites{.loginBase = base,
                                                      .authorizeBase = base,
                                                      .authorizeRedirectBase = base,
                                                      .mobileSiteBase = base,
                                                      .cookieDomain = "127.0.0.1",
                                                      .cancelUrl = base + "/oauth/cancel"});
        runUntilIdle();
    }

    std::string webBase() const { return "http://127.0.0.1:" + std::to_string(webListener.port()); }

    // The version picks the form of the exchange: "2.0" asks the newer authorise page, and none at
    // all asks the older one. The token type is left unset so that the screen's own default shows.
    static std::shared_ptr<KNSSOInfo> request(std::optional<std::string> apiVersion) {
        auto info = std::make_shared<KNSSOInfo>();
        info->clientId = "c-3310";
        info->appId = "A1";
        // Already percent-encoded, as initWithQuery() leaves it. The pages and the answer carry it
        // in just this form, so it must not be encoded a second time.
        info->scope = "read_user%20status";
        info->urlScheme = "thirdapp";
        info->apiVersion = std::move(apiVersion);
        return info;
    }
    // What the client keeps of the last sign-in.
    static void storeAccount(const std::string& account, const std::string& password) {
        // Must run before open(), since the screen starts the web sign-in at once when it finds an
        // account. The digest is stored rather than the password, and the web sign-in sends that
        // digest on with the password type "md5".
        auto user = KCMainUser::sharedInstance();
        user->setLoginAccount(account);
        user->setMd5Password(md5(password));
    }
    // The "mt" cookie that the web sign-in leaves behind.
    void signedInOnTheWeb() {
        // The domain equals the cookieDomain of the sites. Cookies are not bound to a port, so the
        // same ticket also serves the TLS listener on another port of 127.0.0.1.
        net::CookieStore::sharedInstance().setCookie({"mt", webHost.signIn(kAuthorizingMember), "127.0.0.1", "/"});
    }

    // Puts the screen above a plain first controller, so a stack of size one later proves that the
    // screen has left. Nothing is animated and the layout is forced, so panels and buttons have
    // their places before the first tap. A second call replaces the whole stack of the first.
    std::shared_ptr<KNAuthorizeViewController2> open(std::shared_ptr<KNSSOInfo> info) {
        auto first = KNBaseViewController::make<KNBaseViewController>();
        root = ui::NavigationController::create(first);
        root->setNavigationBarHidden(true, false);
        window->setRootViewController(root);
        auto screen = KNAuthorizeViewController2::create(std::move(info));
        root->pushViewController(screen, false);
        window->layoutIfNeeded();
        return screen;
    }
    void waitForProcess(const KNAuthorizeViewController2& screen, int32_t process) {
        // The process value alone is not enough, because it can be reached while the page still
        // loads. The idle run afterwards lets whatever the loaded page set off reach the screen.
        ASSERT_TRUE(runUntil([&] { return screen.process() == process && !screen.authorizeWebview()->isLoading(); }))
            << "process " << screen.process();
        runUntilIdle();
    }
    // The panel the member sees (the bar aside).
    static std::shared_ptr<ui::View> frontPanel(KNAuthorizeViewController2& screen) {
        // Later subviews lie in front, so the walk goes from the back of the list and returns the
        // first visible panel. The bar, the email prompt, the overlay and the extension's view are
        // passed over, as they can lie above a panel without being one. With the list {web view,
        // prepare view, bar} the answer is the prepare view; null means that no panel is visible.
        const auto& subviews = screen.view()->subviews();
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
            if (*it != screen.navBar() && *it != screen.loginEmailPromptView() && !(*it)->isHidden() &&
                *it != screen.overlayView() && *it != screen.extendViewController()->view()) {
                return *it;
            }
        }
        return nullptr;
    }
    // Taps the middle of the view: bounds of 100 by 40 give the point (50, 20) in the view's own
    // coordinates.
    void tap(const ui::View& view) { tapAt(view, {view.bounds().width() / 2, view.bounds().height() / 2}); }
    void tapAt(const ui::View& view, gfx::Point point) {
        // A null target converts the point to window coordinates, which the input works in. The
        // touch therefore lands on whatever lies in front at that place, so a covered view does
        // not get it.
        input().tap(view.convertPointTo(point, nullptr));
        runUntilIdle();
    }
    // The authorise page's buttons, tapped where the page laid them out.
    void tapGrantLink(const KNAuthorizeViewController2& screen) { tapInPage(*screen.authorizeWebview(), "#grant"); }
    void tapCancelLink(const KNAuthorizeViewController2& screen) { tapInPage(*screen.authorizeWebview(), "#cancel"); }
    // Text goes to whichever field is first responder, so a test must focus the field beforehand
    // or know that the screen has done so.
    void type(const std::string& text) {
        ui::Keyboard::sharedInstance().typeText(text);
        runUntilIdle();
    }
    static std::vector<std::string> alertTitles() { return accountstest::shownAlertTitles(); }
    void confirmAlert() {
        // The newest alert is the last panel on the shared background. Its button is known by tag
        // 1.
        const auto& panels = BlockBackground::sharedInstance()->subviews();
        ASSERT_FALSE(panels.empty());
        // Copies the shared pointer, so the panel stays alive when the tap takes it out of the
        // list that "panels" refers to.
        const auto panel = panels.back();
        for (const auto& part : panel->subviews()) {
            if (auto button = std::dynamic_pointer_cast<ui::Button>(part); button && button->tag() == 1) {
                tap(*button);
                // Gives the closing animation time to end and runs what the alert does on closing,
                // such as clearing the password or moving the focus. The return then leaves the
                // loop before it touches a list that the tap may have changed.
                advanceBy(1);
                runUntilIdle();
                return;
            }
        }
        FAIL() << "the alert has no button";
    }
    // Types both fields and taps the sign-in button; returns once the server's answer was handled.
    void signInByHand(const KNAuthorizeViewController2& screen, const std::string& account,
                      const std::string& password) {
        ASSERT_TRUE(screen.emailField()->becomeFirstResponder());
        type(account);
        ASSERT_TRUE(screen.passwordField()->becomeFirstResponder());
        type(password);
        ASSERT_TRUE(screen.loginBtn()->isEnabled());
        // Counted before the tap, so that requests of an earlier sign-in in the same test do not
        // end the wait below.
        const uint64_t before = api.log().received();
        tap(*screen.loginBtn());
        // Moves the clock past the start of the sign-in's animation. The host's log is then
        // awaited in real time, since the request runs on a worker.
        advanceBy(0.6);
        ASSERT_TRUE(runUntil([&] { return api.log().received() > before; }));
        // A logged request has arrived but need not be answered. Waiting for the workers brings
        // the answer in, the idle run hands it to the screen, and the last half second finishes
        // the animation or alert that follows.
        ASSERT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        runUntilIdle();
        advanceBy(0.5);
    }

    // The order of these members matters: the web host is built on the API's world and the
    // listener's routes refer to the web host. Members are destroyed in reverse, so each goes
    // before what it depends on.
    server::StandInServer api;
    server::WebHost webHost;
    server::HttpListener webListener;
    std::shared_ptr<ui::NavigationController> root;
};

TEST_F(KNAuthorizeViewController2Test, RequestFromTheOpeningQueryAndTokenParameters) {
    // Every value is a list, as a query may repeat a key. The first key still carries the address
    // in front of its "?", and the scope is found all the same. Of "c1" and "c2" the first counts,
    // a null entry leaves the token type unset, and the blank in the scope becomes %20.
    const base::Value query(
        base::Dictionary{{"kelvorios://authorize?scope", base::Value(base::Array{base::Value("read_user status")})},
                         {"client_id", base::Value(base::Array{base::Value("c1"), base::Value("c2")})},
                         {"api_version", base::Value(base::Array{base::Value("2.0")})},
                         {"url_scheme", base::Value(base::Array{base::Value("thirdapp")})},
                         {"token_type", base::Value(base::Array{base::Value()})}});
    const auto info = KNSSOInfo::initWithQuery(query);
    EXPECT_EQ(info->scope, "read_user%20status");
    EXPECT_EQ(info->clientId, "c1");
    EXPECT_EQ(info->apiVersion, "2.0");
    EXPECT_EQ(info->urlScheme, "thirdapp");
    EXPECT_FALSE(info->appId);
    EXPECT_FALSE(info->tokenType);

    // Without a run's own sites, the network's: the fixed schemes and paths on its hosts.
    KNAuthorizeSites::setCurrent(std::nullopt);
    const KNAuthorizeSites sites = KNAuthorizeSites::current();
    EXPECT_EQ(sites.loginEndpoint(), "https://login.kelvor.com/mlogin/auth/login");
    EXPECT_EQ(sites.oldAuthorizeEndpoint(), "https://login.kelvor.com/mlogin/auth/auth");
    EXPECT_EQ(sites.authorizeEndpoint(), "https://graph.kelvor.com/oauth/v2/authorize");
    EXPECT_EQ(sites.loginSuccessRedirect(), "http://graph.kelvor.com/oauth/login_success.html");
    EXPECT_EQ(sites.mobileSiteRoot(), "http://m.kelvor.com/");

    using Params = std::optional<base::Dictionary>;
    // The parser wants exactly the order access_token, expires_in, scope. The same pairs in
    // another order, a missing scope or empty text give nothing instead of a partial result.
    // Values stay encoded, as "a%20b" shows.
    const std::vector<std::pair<std::string, Params>> cases{
        {"access_token=T1&expires_in=3600&scope=a%20b", base::Dictionary{{"access_token", base::Value("T1")},
                                                                         {"expires_in", base::Value("3600")},
                                                                         {"scope", base::Value("a%20b")}}},
        {"expires_in=3600&access_token=T1&scope=a", std::nullopt},
        {"access_token=T1&expires_in=3600", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(base::optionalOf(KNAuthorizeViewController2::parseURLParams(text)), expected) << text;
    }
}

TEST_F(KNAuthorizeViewController2Test, OpenedFromTheQueryAndDroppedWithWhatLiesAboveIt) {
    const auto first = KNBaseViewController::make<KNBaseViewController>();
    root = ui::NavigationController::create(first);
    window->setRootViewController(root);
    const auto screen = KNAuthorizeViewController2::openOn(
        *root, base::Value(base::Dictionary{{"client_id", base::Value(base::Array{base::Value("c9")})}}));
    // Lets the push finish before the stack is read.
    advanceBy(1);
    ASSERT_EQ(root->viewControllers().back(), screen);
    EXPECT_EQ(screen->ssoInfo()->clientId, "c9");

    root->pushViewController(KNBaseViewController::make<KNBaseViewController>(), false);
    // The screen is second of three here, so it goes together with the plain controller above it
    // and only the first remains.
    KNAuthorizeViewController2::dropFrom(*root);
    EXPECT_EQ(root->viewControllers(), ui::NavigationController::Stack{first});
    // Nothing to drop: the stack stays.
    KNAuthorizeViewController2::dropFrom(*root);
    EXPECT_EQ(root->viewControllers().size(), 1u);
}

TEST_F(KNAuthorizeViewController2Test, StoredAccountGoesStraightToTheAuthorisePageAndAnswersWithTheToken) {
    // The full path without a touch before the grant: stored account, web sign-in, authorise page,
    // grant, answer to the application. The account and the ticket must both be in place before
    // the screen opens.
    storeAccount(kAuthorizingAccount, kAuthorizingPassword);
    signedInOnTheWeb();
    const auto screen = open(request("2.0"));
    EXPECT_EQ(screen->process(), KNAuthorizeViewController2::kProcessWebSignIn);
    EXPECT_EQ(frontPanel(*screen), screen->authorizePrepareView());
    // The bar stays in front of every panel shown here, which is why frontPanel() has to skip it.
    EXPECT_EQ(screen->view()->subviews().back(), screen->navBar());

    waitForProcess(*screen, KNAuthorizeViewController2::kProcessAuthorizeShown);
    EXPECT_EQ(frontPanel(*screen), screen->authorizeWebview());
    writePicture(*window, "authorize_page");
    // A cold engine on a loaded machine may ask a load again that did not start in time: each asks the same.
    const auto logins = webHost.queries(std::string(server::WebHost::kLoginPath));
    ASSERT_FALSE(logins.empty());
    for (const std::string& login : logins) {
        // queryValue() does not decode, so this also shows that the "@" is sent as it stands.
        EXPECT_EQ(queryValue(login, "email"), kAuthorizingAccount);
        EXPECT_EQ(queryValue(login, "password"), md5(kAuthorizingPassword));
        EXPECT_EQ(queryValue(login, "password_type"), "md5");
        EXPECT_EQ(queryValue(login, "login_type"), "1");
    }

    const auto pages = webHost.queries(std::string(server::WebHost::kAuthorizePath));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(queryValue(pages[0], "client_id"), "c-3310");
    EXPECT_EQ(queryValue(pages[0], "scope"), "read_user%20status");
    // The page gets the ticket as a parameter too, with the value that the cookie store holds at
    // this moment.
    EXPECT_EQ(queryValue(pages[0], "sid"), net::CookieStore::sharedInstance().cookies().front().value);
    // No token type asked for: "bearer" is sent and kept.
    EXPECT_EQ(queryValue(pages[0], "token_type"), "bearer");
    EXPECT_EQ(screen->ssoInfo()->tokenType, "bearer");
    EXPECT_EQ(queryValue(pages[0], "redirect_uri"), webBase() + "/oauth/login_success.html");
    EXPECT_EQ(queryValue(pages[0], "cancel_url"), screen->cancelUrl());
    // The sign-in form is already in the view tree, but behind the page, ready for a later
    // failure.
    EXPECT_TRUE(screen->authorizeLoginView()->superview());
    EXPECT_NE(frontPanel(*screen), screen->authorizeLoginView());

    tapGrantLink(*screen);
    ASSERT_TRUE(runUntil([&] { return !device::UrlOpener::opened().empty(); }));
    const auto grants = webHost.grants();
    // Exactly one grant: the token in the answer is the one that the host gave out for this tap,
    // not a second one.
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].uid, kAuthorizingMember);
    // Whatever the fragment holds stands between the application id and the version.
    EXPECT_EQ(device::UrlOpener::opened(),
              std::vector<std::string>{"thirdapp://success?app_id=A1&access_token=" + grants[0].accessToken +
                                       "&token_type=bearer&expires_in=2592000&scope=read_user%20status"
                                       "&api_version=2.0"});
    // The redirect target was never loaded, and the screen left the stack.
    EXPECT_EQ(webHost.requestCount(std::string(server::WebHost::kLoginSuccessPath)), 0u);
    EXPECT_EQ(root->viewControllers().size(), 1u);
}

TEST_F(KNAuthorizeViewController2Test, OlderFormReadsTheThreePairsIntoTheRequest) {
    storeAccount(kAuthorizingAccount, kAuthorizingPassword);
    signedInOnTheWeb();
    // The request is kept in the test because the screen writes the granted token, lifetime and
    // scope into this same object.
    const auto info = request(std::nullopt);
    const auto screen = open(info);
    waitForProcess(*screen, KNAuthorizeViewController2::kProcessAuthorizeShown);
    const auto pages = webHost.queries(std::string(server::WebHost::kOldAuthorizePath));
    ASSERT_EQ(pages.size(), 1u);
    // The older page is sent back to the root of the mobile site and gets no "sid" parameter,
    // unlike the newer one.
    EXPECT_EQ(queryValue(pages[0], "redirect_uri"), webBase() + "/");
    EXPECT_EQ(queryValue(pages[0], "sid"), "<none>");

    tapGrantLink(*screen);
    ASSERT_TRUE(runUntil([&] { return !device::UrlOpener::opened().empty(); }));
    const auto grants = webHost.grants();
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(info->accessToken, grants[0].accessToken);
    EXPECT_EQ(info->expire, "2592000");
    EXPECT_EQ(info->scope, "read_user%20status");
    // This answer is built from the parsed fields, not from the fragment as it came. So the scope
    // stands before the lifetime, the lifetime is called "expire", and neither token type nor
    // version appears.
    EXPECT_EQ(device::UrlOpener::opened(),
              std::vector<std::string>{"thirdapp://success?app_id=A1&access_token=" + grants[0].accessToken +
                                       "&scope=read_user%20status&expire=2592000"});
}

// The authorisation host apart from the login host knows none of its tickets: its page asks the member to sign
// in, the member fills the page's form, and the page comes back with the decision whose 授权 grants.
TEST_F(KNAuthorizeViewController2Test, AMemberUnknownToTheAuthorisePageSignsInInThePageAndGrants) {
    // A second web host on the same world knows the same members and passwords but keeps its own
    // tickets and grants. The listener is declared after it and so goes first.
    server::WebHost authorizeHost(api.world());
    server::HttpListener authorizeListener(
        "authorize", [&authorizeHost](httplib::Server& server) { authorizeHost.install(server); }, 4);
    ASSERT_TRUE(authorizeListener.start("127.0.0.1", 0));
    const std::string other = "http://127.0.0.1:" + std::to_string(authorizeListener.port());
    // Only the sign-in stays on the fixture's host. Its ticket means nothing to the other one,
    // which therefore answers with its sign-in form.
    KNAuthorizeSites::setCurrent(KNAuthorizeSites{.loginBase = webBase(),
                                                  .authorizeBase = other,
                                                  .authorizeRedirectBase = other,
                                                  .mobileSiteBase = other,
                                                  .cookieDomain = "127.0.0.1",
                                                  .cancelUrl = other + "/oauth/cancel"});
    storeAccount(kAuthorizingAccount, kAuthorizingPassword);
    const auto screen = open(request("2.0"));
    waitForProcess(*screen, KNAuthorizeViewController2::kProcessAuthorizeShown);
    EXPECT_EQ(frontPanel(*screen), screen->authorizeWebview());
    web::WebView& page = *screen->authorizeWebview();
    ASSERT_NO_FATAL_FAILURE(typeInPage(page, "#email", kAuthorizingAccount));
    ASSERT_NO_FATAL_FAILURE(typeInPage(page, "#password", kAuthorizingPassword));
    writePicture(*window, "authorize_page_sign_in");
    tapInPage(page, "#login");
    ASSERT_TRUE(runUntil([&] {
        // The first request brought the sign-in form, the second comes after the form was posted.
        // The script checks that the decision is really in the document, since the count rises
        // before the page is ready to tap.
        return authorizeHost.requestCount(server::WebHost::kAuthorizePath) == 2 && !page.isLoading() &&
               page.stringByEvaluatingJavaScriptFromString("document.getElementById('grant') ? 'grant' : ''") ==
                   "grant";
    })) << "the sign-in goes back to the authorise page";
    EXPECT_EQ(authorizeHost.requestCount(server::WebHost::kLoginPath), 1u) << "the form was posted once";
    EXPECT_EQ(screen->process(), KNAuthorizeViewController2::kProcessAuthorizeShown);

    tapGrantLink(*screen);
    ASSERT_TRUE(runUntil([&] { return !device::UrlOpener::opened().empty(); }));
    const auto grants = authorizeHost.grants();
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].uid, kAuthorizingMember);
    EXPECT_EQ(grants[0].clientId, "c-3310");
    // The host stores the scope decoded, although the query carried it as "read_user%20status".
    EXPECT_EQ(grants[0].scope, "read_user status");
    EXPECT_TRUE(webHost.grants().empty());
    // A search from the end limited to position 0 finds the text only at the very start, so this
    // compares a prefix. The rest of the answer is checked in the test of the stored account.
    EXPECT_EQ(device::UrlOpener::opened().front().rfind(
                  "thirdapp://success?app_id=A1&access_token=" + grants[0].accessToken + "&", 0),
              0u);
    // Stopped while its host still exists, so no request can reach routes whose host is gone.
    authorizeListener.stop();
}

TEST_F(KNAuthorizeViewController2Test, RefusalInThePageAndTheBackButtonAnswerCancel) {
    storeAccount(kAuthorizingAccount, kAuthorizingPassword);
    signedInOnTheWeb();
    const auto screen = open(request("2.0"));
    waitForProcess(*screen, KNAuthorizeViewController2::kProcessAuthorizeShown);
    tapCancelLink(*screen);
    ASSERT_TRUE(runUntil([&] { return !device::UrlOpener::opened().empty(); }));
    EXPECT_EQ(device::UrlOpener::opened(), std::vector<std::string>{"thirdapp://cancel"});
    // The marker is never loaded.
    EXPECT_EQ(webHost.requestCount("/oauth/cancel"), 0u);
    EXPECT_FALSE(screen->authorizeWebview()->isLoading());

    tap(*screen->navBar()->backButton());
    // The list of opened addresses is not cleared in between, so the back button adds a second
    // entry to that of the page's refusal.
    EXPECT_EQ(device::UrlOpener::opened(), (std::vector<std::string>{"thirdapp://cancel", "thirdapp://cancel"}));
}

TEST_F(KNAuthorizeViewController2Test, WrongStoredPasswordBringsTheFormAndAHandSignInCarriesOn) {
    storeAccount(kAuthorizingAccount, "not-the-password");
    signedInOnTheWeb();
    const auto screen = open(request("2.0"));
    ASSERT_TRUE(runUntil([&] { return frontPanel(*screen) == screen->authorizeLoginView(); }));
    // Showing the form does not move the process on: it still stands at the web sign-in, which the
    // hand sign-in then repeats.
    EXPECT_EQ(screen->process(), KNAuthorizeViewController2::kProcessWebSignIn);
    EXPECT_TRUE(screen->emailField()->isFirstResponder());
    EXPECT_EQ(screen->view()->subviews().back(), screen->navBar());
    writePicture(*window, "authorize_sign_in_form");

    signInByHand(*screen, kAuthorizingAccount, kAuthorizingPassword);
    const auto login = api.lastRequest("client/login");
    ASSERT_TRUE(login);
    // The host received exactly what was typed, so the form had opened with an empty account field
    // despite the stored account.
    EXPECT_EQ(login->params.value("user"), kAuthorizingAccount);
    EXPECT_EQ(login->params.value("password"), md5(kAuthorizingPassword));
    EXPECT_EQ(login->params.value("isverify"), "1");
    // The accepted account and digest are kept on the screen for the next web sign-in, in place of
    // the stored pair that was refused.
    EXPECT_EQ(screen->lastAccount(), kAuthorizingAccount);
    EXPECT_EQ(screen->lastPassword(), md5(kAuthorizingPassword));
    waitForProcess(*screen, KNAuthorizeViewController2::kProcessAuthorizeShown);
    // One sign-in with the stored password, refused, and one with the password typed by hand.
    EXPECT_EQ(webHost.requestCount(std::string(server::WebHost::kLoginPath)), 2u);
    EXPECT_EQ(frontPanel(*screen), screen->authorizeWebview());
}

TEST_F(KNAuthorizeViewController2Test, WebSignInIsTriedFourTimesThenTheFormShows) {
    storeAccount(kAuthorizingAccount, kAuthorizingPassword);
    // Exactly as many drops as there are tries. A fifth request would be answered and would bring
    // the authorise page instead of the form.
    webHost.dropNext(server::WebHost::kLoginPath, 4);
    const auto screen = open(request("2.0"));
    ASSERT_TRUE(runUntil([&] { return frontPanel(*screen) == screen->authorizeLoginView(); }));
    runUntilIdle();
    EXPECT_EQ(webHost.requestCount(std::string(server::WebHost::kLoginPath)), 4u);
    // Counts the repeats, not the requests: one first try and three more make the four above.
    EXPECT_EQ(screen->saveCacheTryCount(), 3);
    EXPECT_EQ(screen->process(), KNAuthorizeViewController2::kProcessWebSignIn);
    EXPECT_TRUE(screen->emailField()->isFirstResponder());
}

TEST_F(KNAuthorizeViewController2Test, AuthorisePageFailureShowsTheErrorPanelAndTryAgainLoadsIt) {
    storeAccount(kAuthorizingAccount, kAuthorizingPassword);
    signedInOnTheWeb();
    // Every time until the panel shows: the engine sends a request again when a reused connection drops it.
    webHost.dropNext(server::WebHost::kAuthorizePath, server::WebHost::kForever);
    const auto screen = open(request("2.0"));
    ASSERT_TRUE(runUntil([&] { return frontPanel(*screen) == screen->authorizeErrorView(); }));
    EXPECT_EQ(screen->process(), KNAuthorizeViewController2::kProcessAuthorizeRequested);
    EXPECT_EQ(screen->errorLabel()->text(), "授权失败，请再试一次");
    writePicture(*window, "authorize_error");
    webHost.clearFaults();
    // Taken after the faults are cleared and used as a base. How often the engine itself sent the
    // failed request again is not fixed, so the check below asks for exactly one more rather than
    // a total.
    const uint64_t asked = webHost.requestCount(std::string(server::WebHost::kAuthorizePath));

    // The touch alone, without running the loop: the page's answer reaches the screen only through the loop,
    // so the wait panel is seen however fast the host answers.
    const auto& again = *screen->tryAgainBtn();
    input().tap(again.convertPointTo({again.bounds().width() / 2, again.bounds().height() / 2}, nullptr));
    EXPECT_EQ(frontPanel(*screen), screen->authorizeWaitView());
    waitForProcess(*screen, KNAuthorizeViewController2::kProcessAuthorizeShown);
    EXPECT_EQ(frontPanel(*screen), screen->authorizeWebview());
    EXPECT_EQ(webHost.requestCount(std::string(server::WebHost::kAuthorizePath)), asked + 1);
}

// The sign-in and authorise pages over TLS: refused while the host's authority is unknown, answered once it
// is trusted.
TEST_F(KNAuthorizeViewController2Test, PagesOverTlsNeedTheTrustedAuthority) {
    server::TlsAuthority authority;
    // Serves the routes of the plain listener over TLS, so the fixture's web host counts the
    // requests of both.
    server::HttpListener tls("web-tls", webListener.routes(),
                             server::TlsAuthority::serverFactory(authority.issue({"127.0.0.1"})), 4);
    ASSERT_TRUE(tls.start("127.0.0.1", 0));
    // As the client's own sites: pages over https, the redirect and cancel addresses (only ever matched,
    // never loaded) in plain http.
    const std::string host = "127.0.0.1:" + std::to_string(tls.port());
    KNAuthorizeSites::setCurrent(KNAuthorizeSites{.loginBase = "https://" + host,
                                                  .authorizeBase = "https://" + host,
                                                  .authorizeRedirectBase = "http://" + host,
                                                  .mobileSiteBase = "http://" + host,
                                                  .cookieDomain = "127.0.0.1",
                                                  .cancelUrl = "http://" + host + "/oauth/cancel"});
    storeAccount(kAuthorizingAccount, kAuthorizingPassword);
    signedInOnTheWeb();

    auto screen = open(request("2.0"));
    ASSERT_TRUE(runUntil([&] { return frontPanel(*screen) == screen->authorizeLoginView(); }));
    // The handshake fails before any HTTP is sent, so the host has seen no request although the
    // screen has given up and shows its form.
    EXPECT_EQ(webHost.requestCount(std::string(server::WebHost::kLoginPath)), 0u);

    // The authority's file must be written before the settings can read it. The screen is then
    // opened anew, as the first one has already ended its tries.
    ASSERT_TRUE(authority.writeCaFile(dir.path() / "ca.pem"));
    ASSERT_TRUE(net::TrustSettings::setExtraCaFile(dir.path() / "ca.pem"));
    screen = open(request("2.0"));
    waitForProcess(*screen, KNAuthorizeViewController2::kProcessAuthorizeShown);
    EXPECT_EQ(webHost.requestCount(std::string(server::WebHost::kLoginPath)), 1u);
    tapGrantLink(*screen);
    ASSERT_TRUE(runUntil([&] { return !device::UrlOpener::opened().empty(); }));
    const auto grants = webHost.grants();
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(device::UrlOpener::opened().front().rfind(
                  "thirdapp://success?app_id=A1&access_token=" + grants[0].accessToken + "&", 0),
              0u);
    tls.stop();
}

TEST_F(KNAuthorizeViewController2Test, FormButtonFollowsTheFieldsAndTheEmptyFormIsRefused) {
    // No account is stored, so there is nothing for a web sign-in to send: the form shows at once
    // and the process stays at its first value.
    const auto screen = open(request("2.0"));
    EXPECT_EQ(frontPanel(*screen), screen->authorizeLoginView());
    EXPECT_EQ(screen->process(), KNAuthorizeViewController2::kProcessMade);
    EXPECT_TRUE(screen->emailField()->isFirstResponder());
    EXPECT_FALSE(screen->loginBtn()->isEnabled());

    // The button needs text in both fields: "a" with no password keeps it off, "a" with "b" turns
    // it on, and deleting the "b" turns it off again.
    type("a");
    EXPECT_FALSE(screen->loginBtn()->isEnabled());
    ASSERT_TRUE(ui::Keyboard::sharedInstance().pressReturn());
    EXPECT_TRUE(screen->passwordField()->isFirstResponder());
    type("b");
    EXPECT_TRUE(screen->loginBtn()->isEnabled());
    ui::Keyboard::sharedInstance().pressBackspace();
    EXPECT_FALSE(screen->loginBtn()->isEnabled());

    // The return key signs in even while the button is off: an empty password is refused with an alert.
    ASSERT_TRUE(ui::Keyboard::sharedInstance().pressReturn());
    advanceBy(1);
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"帐号/密码不能为空"});
    // The refusal is made on the screen itself, and no request reached the host.
    EXPECT_EQ(api.lastRequest("client/login"), std::nullopt);
    confirmAlert();

    // Touches in the two field bands focus the fields; elsewhere every field lets go.
    tapAt(*screen->view(), {10, 120});
    EXPECT_TRUE(screen->passwordField()->isFirstResponder());
    tapAt(*screen->view(), {10, 80});
    EXPECT_TRUE(screen->emailField()->isFirstResponder());
    tapAt(*screen->view(), {10, 300});
    EXPECT_FALSE(screen->emailField()->isFirstResponder());
    EXPECT_FALSE(screen->passwordField()->isFirstResponder());
}

TEST_F(KNAuthorizeViewController2Test, ServerAsksForACodeAndTypingTheAccountDropsTheDemand) {
    const auto screen = open(request("2.0"));
    signInByHand(*screen, kCodeAuthorizingAccount, kCodeAuthorizingPassword);
    ASSERT_EQ(alertTitles().size(), 1u);
    EXPECT_TRUE(screen->isNeedVerifyCode());
    EXPECT_EQ(screen->verifyCodeUrl(), api.imageUrl() + "/captcha/4294967397.jpg");
    ASSERT_NE(screen->verifyCodeView(), nullptr);
    // The panel for the code exists as soon as the answer is handled but stays hidden until the
    // alert is confirmed.
    EXPECT_TRUE(screen->verifyMsgView()->isHidden());
    confirmAlert();
    EXPECT_FALSE(screen->verifyMsgView()->isHidden());
    EXPECT_FALSE(screen->verifyCodeView()->isHidden());
    // Confirming also empties the password, so it has to be typed again along with the code.
    EXPECT_EQ(screen->passwordField()->text(), "");
    EXPECT_FALSE(screen->loginBtn()->isEnabled());
    EXPECT_TRUE(screen->passwordField()->isFirstResponder());
    writePicture(*window, "authorize_verify_code");

    // A password alone does not enable signing in while a code is required.
    type(kCodeAuthorizingPassword);
    EXPECT_FALSE(screen->loginBtn()->isEnabled());
    ASSERT_TRUE(screen->verifyCodeField()->becomeFirstResponder());
    type("7K3M");
    EXPECT_TRUE(screen->loginBtn()->isEnabled());

    // A change of the account hides the code panel and the next sign-in goes without a code.
    ASSERT_TRUE(screen->emailField()->becomeFirstResponder());
    // One letter added to the account is enough, because the demand belonged to the account as it
    // was sent. The short wait lets the panel finish hiding.
    type("x");
    advanceBy(0.3);
    EXPECT_FALSE(screen->isNeedVerifyCode());
    EXPECT_TRUE(screen->verifyMsgView()->isHidden());
    EXPECT_TRUE(screen->verifyCodeView()->isHidden());
}

TEST_F(KNAuthorizeViewController2Test, WrongPasswordClearsItAndCancelStopsTheSignIn) {
    const auto screen = open(request("2.0"));
    signInByHand(*screen, kAuthorizingAccount, "wrong-password");
    ASSERT_EQ(alertTitles().size(), 1u);
    // After the refusal the form is back at rest: the register button fully visible, the sign-in
    // button at its usual place and no cancel button.
    EXPECT_EQ(screen->registKelVor()->alpha(), 1);
    EXPECT_EQ(screen->loginBtn()->center().x, 229.5);
    EXPECT_TRUE(screen->cancelButton()->isHidden());
    confirmAlert();
    EXPECT_EQ(screen->passwordField()->text(), "");
    EXPECT_FALSE(screen->loginBtn()->isEnabled());
    EXPECT_TRUE(screen->passwordField()->isFirstResponder());

    // While the sign-in runs, the cancel button takes the back button's place; it stops the request.
    api.failNext("client/login", server::Fault::Stall);
    // The password field has the focus after the alert and the account is still in its own field,
    // so typing the password is enough to turn the button on.
    type(kAuthorizingPassword);
    tap(*screen->loginBtn());
    advanceBy(0.6);
    EXPECT_FALSE(screen->cancelButton()->isHidden());
    EXPECT_FALSE(screen->activityIndicatorView()->isHidden());
    EXPECT_FALSE(screen->emailField()->isEnabled());
    tap(*screen->cancelButton());
    // Let go only after the cancel, so that an answer could still arrive late. The checks at the
    // end show that it neither moves the process on nor raises an alert.
    api.releaseStalled();
    EXPECT_TRUE(screen->cancelButton()->isHidden());
    EXPECT_TRUE(screen->activityIndicatorView()->isHidden());
    EXPECT_TRUE(screen->emailField()->isEnabled());
    EXPECT_EQ(screen->registKelVor()->center().x, 90.5);
    EXPECT_TRUE(screen->passwordField()->isFirstResponder());
    // Waits for the worker and then drains the loop. Without this the last two checks could pass
    // merely because the late answer had not been handled yet.
    ASSERT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
    runUntilIdle();
    EXPECT_EQ(screen->process(), KNAuthorizeViewController2::kProcessMade);
    EXPECT_TRUE(alertTitles().empty());
}

} // namespace
