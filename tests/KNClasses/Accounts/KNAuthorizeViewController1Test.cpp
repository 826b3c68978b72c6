// The first single-sign-on form against the stand-in's API: opened through the application delegate from the
// calling application's URL, the page of the application, authorising as the client's member or another
// account, the answers at the calling application's scheme, and the failures.

#include "KNClasses/Accounts/KNAuthorizeViewController1.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KNClasses/Accounts/KNAccountsShell.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/Categories/NSDataBase64.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Categories/PercentEscape.h"
#include "KLBaseLibs/KLBundle.h"
#include "core/KCConfig.h"

#include "server/StandInServer.h"

#include "platform/base/UserDefaults.h"
#include "platform/device/UrlOpener.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "tests/KCCommon/NetworkSettle.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace authorize1test {

// The member who is signed in on the client, with the account and password that belong to the same
// id on the server.
constexpr uint64_t kMember = 200000001;
constexpr const char* kAccount = "xiaoming@kelvor.test";
constexpr const char* kPassword = "xiaoming123";
constexpr uint64_t kOtherMember = 200000002;
constexpr const char* kDemoAppId = "410023";
constexpr const char* kDemoApiKey = "5b02261f1f1d85f0f1fae4e2cafa8a03";
constexpr const char* kDemoSecret = "8e083c87b3f280c8447ffeb38f69895b";
// The key and secret of a second application, whose information has no name. They go together and
// replace the demo pair in demoURL().
constexpr const char* kNamelessApiKey = "0d7ea69a291999392c3598aef531ccc6";
constexpr const char* kNamelessSecret = "c4790daa8677c3db17d72a95ec83038c";

std::string digest(const std::string& text) {
    return NSStringEx::md5(text).value_or("");
}

// The API key stands first on purpose: the delegate does not open the form when another key leads
// the query.
std::string demoURL(const std::string& apiKey = kDemoApiKey, const std::string& secret = kDemoSecret) {
    return "kelvoriphone://authorize?api_key=" + apiKey + "&app_id=" + kDemoAppId + "&app_secretkey=" + secret;
}

// The decoded value of a key in the answer's query.
std::string answerValue(const std::string& url, const std::string& key) {
    // Without a "?" the search gives npos, and adding 1 wraps to 0, so the whole text is then
    // searched.
    const std::string query = url.substr(url.find('?') + 1);
    for (const std::string& part : base::text::split(query, "&")) {
        // The "=" belongs to the prefix, so a key does not match a longer one that merely begins
        // with it.
        if (part.starts_with(key + "=")) {
            return PercentEscape::decode(part.substr(key.size() + 1)).value_or("<undecodable>");
        }
    }
    return "<none>";
}

// Runs the real delegate, screens and network engine against a local server. A test reads the
// outcome in two places: the server's log of calls, and the list of addresses handed to the URL
// opener, which is how the calling application gets its answer.
class AuthorizeForm1Test : public testsupport::ScreensTest {
protected:
    // The opener's state is shared by the process, so it is cleared first. The calling
    // application's scheme is "km" followed by its app id, here km410023, and is registered so
    // that an answer has a receiver.
    AuthorizeForm1Test() {
        KCLoginSuccessSteps::install(nullptr);
        device::UrlOpener::reset();
        device::UrlOpener::registerScheme(std::string("km") + kDemoAppId);
    }
    // The order matters: the screens go first, then the open requests are cancelled and the server
    // stopped, and the workers must be idle before the last callbacks run. Only then are the
    // shared hooks and the configuration taken away, since a late callback might still use them.
    ~AuthorizeForm1Test() override {
        root.reset();
        window->setRootViewController(nullptr);
        NetvaneEngine::cancelAllRequest();
        api.stop();
        EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        runUntilIdle();
        device::UrlOpener::reset();
        KSShellAccounts::install(nullptr);
        KSShellAppAuthorize::install(nullptr);
        KCConfig::setGlobalConfig(nullptr);
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
        // Otherwise a later test in this process would be pointed at a server that has stopped.
        unsetenv("KELVOR_API_HOST");
        unsetenv("KELVOR_FAILOVER_HOST");
    }
    void SetUp() override {
        // The ports are asked for after the start, and the environment is set before the
        // configuration object is made.
        ASSERT_TRUE(api.start());
        setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(api.port(server::Endpoint::Api))).c_str(), 1);
        setenv("KELVOR_FAILOVER_HOST", ("127.0.0.1:" + std::to_string(api.port(server::Endpoint::Failover))).c_str(),
               1);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        delegate = KSAppDelegate::create();
        // The delegate is launched before it is given a navigation stack. The stack's root is a
        // plain screen, so an authorisation form on top can only come from an opened URL.
        app().launch(delegate);
        root = ui::NavigationController::create(KNBaseViewController::make<KNBaseViewController>());
        root->setNavigationBarHidden(true, false);
        // The delegate's own window, over the fixture's, holds the stack.
        delegate->setRootNavViewController(root);
        KNAccountsShell::install();
        runUntilIdle();
    }

    // The client's own member, signed in on the server.
    void signedIn() {
        // The session is made on the server and its keys are copied into the shared user, so
        // requests carry a session the server can find. The user holds the password as a digest,
        // the same form in which it is later sent.
        const auto session = api.signIn(kMember);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(static_cast<int64_t>(kMember));
        user->setUserName("王小明");
        user->setLoginAccount(std::string(kAccount));
        user->setMd5Password(digest(kPassword));
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
    }
    // The calling application opens the URL; the screen that it led to, if any.
    std::shared_ptr<KNAuthorizeViewController1> openFromApp(const std::string& url) {
        app().receiveOpenURL(url, "com.example.reader");
        runUntilIdle();
        advanceBy(0.5); // the push slides in
        // The cast gives null when the URL opened no first form, which is how a refused URL shows
        // itself.
        return std::dynamic_pointer_cast<KNAuthorizeViewController1>(root->topViewController());
    }
    // The requests under way answered and handled, then a second of the clock.
    void settle() {
        // A failed ASSERT leaves just this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(netvanetest::settleNetwork());
        advanceBy(1);
    }
    std::shared_ptr<KNAuthorizeViewController1> openReady(const std::string& url = demoURL()) {
        // Counted before opening, because a test may open the form twice: waiting for more calls
        // than before makes the second opening wait for its own request and not be satisfied by
        // the first one's.
        const size_t asked = api.log().forMethod("app/getInfo").size();
        auto screen = openFromApp(url);
        EXPECT_TRUE(screen);
        if (screen) {
            delegate->window()->layoutIfNeeded();
            EXPECT_TRUE(runUntil([&] { return api.log().forMethod("app/getInfo").size() > asked; }));
            settle();
        }
        return screen;
    }
    // The panel in front (the bar and the completion list aside).
    static std::shared_ptr<ui::View> frontPanel(KNAuthorizeViewController1& screen) {
        // Later subviews lie above earlier ones, so the search runs from the back of the list and
        // stops at the first visible view that is a panel. The bar, the completion list, the
        // overlay and the extending controller's view are passed over, as they may lie above the
        // panel without being one.
        const auto& subviews = screen.view()->subviews();
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
            if (*it != screen.navBar() && *it != screen.loginEmailPromptView() && !(*it)->isHidden() &&
                *it != screen.overlayView() && *it != screen.extendViewController()->view()) {
                return *it;
            }
        }
        return nullptr;
    }
    void tap(const ui::View& view) {
        // Goes through the input system at the view's centre instead of calling the button's
        // action, so a covered or wrongly placed button makes the test fail.
        input().tap(view.convertPointTo({view.bounds().width() / 2, view.bounds().height() / 2}, nullptr));
        runUntilIdle();
    }
    void type(const std::string& text) {
        // The text goes to whichever field has the keyboard, so a test must make the field first
        // responder beforehand.
        ui::Keyboard::sharedInstance().typeText(text);
        runUntilIdle();
    }
    // Taps "授权" and waits for the answer to be handled.
    void authorize(KNAuthorizeViewController1& screen) {
        tap(*screen.authorizeBtn());
        settle();
    }

    server::StandInServer api;
    std::shared_ptr<KSAppDelegate> delegate;
    std::shared_ptr<ui::NavigationController> root;
};

TEST_F(AuthorizeForm1Test, TheDelegateSplitsTheWholeURLIntoTheRequest) {
    struct Row {
        std::string url;
        bool opens;
        std::optional<std::string> apiKey, appId, appSecretKey;
    };
    // The form opens when api_key leads and an app_id has a value. "&" and ";" both separate and
    // empty pieces are skipped. A piece with two "=" is dropped: "api_key=K=1" opens the form
    // without an API key. Of two app ids the first, 7, is kept, and S%2B1 is decoded to S+1. A
    // bare "app_id" has no value, so that URL opens nothing.
    const std::vector<Row> rows{
        {"kelvoriphone://authorize?api_key=K1&app_id=7&app_secretkey=S1", true, "K1", "7", "S1"},
        {"kelvoriphone://authorize?app_id=7&api_key=K1", false, {}, {}, {}},
        {"kelvoriphone://authorize?api_key=K1&app_id=7&app_id=8", true, "K1", "7", {}},
        {"kelvoriphone://authorize?api_key=K=1&app_id=7", true, {}, "7", {}},
        {"kelvoriphone://authorize?api_key=K1;;app_id=7&&app_secretkey=S%2B1", true, "K1", "7", "S+1"},
        {"kelvoriphone://authorize?api_key=K1&app_id", false, {}, {}, {}},
    };
    for (const Row& row : rows) {
        // Back to the root before each row; otherwise a refused URL would find the form of the row
        // before on top and seem to have opened it.
        while (root->viewControllers().size() > 1) {
            root->popViewControllerAnimated(false);
        }
        const auto screen = openFromApp(row.url);
        ASSERT_EQ(screen != nullptr, row.opens) << row.url;
        if (!screen) {
            continue;
        }
        EXPECT_EQ(screen->ssoInfo()->apiKey, row.apiKey) << row.url;
        EXPECT_EQ(screen->ssoInfo()->appId, row.appId) << row.url;
        EXPECT_EQ(screen->ssoInfo()->appSecretKey, row.appSecretKey) << row.url;
        EXPECT_FALSE(screen->ssoInfo()->scope) << row.url;
    }
    // The second form's first key carries the scope: a percent-escaped blank is a blank, a "+" stays.
    app().receiveOpenURL("kelvorios://authorize?scope=read%20user+x&client_id=c1", "com.example.reader");
    runUntilIdle();
    const auto second = std::dynamic_pointer_cast<KNAuthorizeViewController2>(root->topViewController());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->ssoInfo()->scope, "read%20user+x");
    EXPECT_EQ(second->ssoInfo()->clientId, "c1");
}

TEST_F(AuthorizeForm1Test, ThePageNamesTheApplicationAndWhatItMayDo) {
    const std::string pageTemplate = "[appName]|[appIcon]|[des1]|[des2]|[des3]";
    struct Row {
        base::Value reply;
        std::string page;
    };
    // The description is cut at line breaks and used when it gives exactly three parts. An empty
    // middle part counts, so the second row keeps its gap. Two or four parts bring in the three
    // standard texts instead. A missing name or icon leaves empty text.
    const std::vector<Row> rows{
        {base::Value(base::Dictionary{{"app_name", base::Value("悦读")},
                                      {"app_icon_url_small", base::Value("http://i/a.png")},
                                      {"auth_desc", base::Value("甲\n乙\n丙")}}),
         "悦读|http://i/a.png|甲|乙|丙"},
        {base::Value(base::Dictionary{{"app_name", base::Value("悦读")}, {"auth_desc", base::Value("甲\n\n丙")}}),
         "悦读||甲||丙"},
        {base::Value(base::Dictionary{{"auth_desc", base::Value("甲\n乙")}}),
         "||获取您的个人信息|分享内容至凯沃网|成为该应用的关注者"},
        {base::Value(base::Dictionary{{"auth_desc", base::Value("甲\n乙\n丙\n丁")}}),
         "||获取您的个人信息|分享内容至凯沃网|成为该应用的关注者"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(KNAuthorizeViewController1::thirdAppPage(pageTemplate, row.reply), row.page);
    }
}

TEST_F(AuthorizeForm1Test, TheSignedInMemberAuthorisesAndTheAppGetsItsOwnSession) {
    signedIn();
    const auto screen = openReady();
    ASSERT_TRUE(screen);
    EXPECT_EQ(frontPanel(*screen), screen->authorizeView());
    EXPECT_EQ(screen->loginIDLabel()->text(), "将以王小明身份登录,");
    EXPECT_NE(screen->loadedPage().find("悦读书房"), std::string::npos);
    writePicture(*delegate->window(), "authorize_first_form");

    authorize(*screen);
    const auto sent = api.log().forMethod("client/login");
    // Authorising is itself a login call. The client's own session was made directly on the
    // server, so it does not appear in this count.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params.value("user"), kAccount);
    EXPECT_EQ(sent[0].params.value("password"), digest(kPassword));
    // The call carries the client's present session next to the calling application's API key, and
    // the server answers with a session of its own for that application.
    EXPECT_EQ(sent[0].params.value("session_key"), KCMainUser::sharedInstance()->sessionKey());
    EXPECT_EQ(sent[0].params.value("api_key"), kDemoApiKey);

    const auto opened = device::UrlOpener::opened();
    ASSERT_EQ(opened.size(), 1u);
    const std::string& answer = opened[0];
    ASSERT_TRUE(answer.starts_with(std::string("km") + kDemoAppId + "://success?")) << answer;
    const std::string sessionKey = answerValue(answer, "app_sessionkey");
    // Looking the key up on the server shows that it is a working session and not just some text
    // in the right place.
    const auto session = api.sessions().find(sessionKey);
    ASSERT_TRUE(session) << "the answer carries a session the server knows";
    EXPECT_NE(sessionKey, KCMainUser::sharedInstance()->sessionKey()) << "the application's own session";
    // The calling application decrypts with the bytes of its secret text (the decrypting helper takes its key
    // as Base64).
    const std::string secretText = kDemoSecret;
    const std::string keyAsBase64 =
        NSDataBase64::base64EncodedString(base::Bytes(secretText.begin(), secretText.end()));
    EXPECT_EQ(NSStringEx::AES128DecryptWithKey(answerValue(answer, "user_secretkey"), keyAsBase64), session->secretKey);
    EXPECT_EQ(answerValue(answer, "page_id"), "0");
    // Every value escaped: the Base64 secret's "+", "/" and "=" never stand bare in the answer.
    const std::string query = answer.substr(answer.find('?') + 1);
    EXPECT_EQ(query.find_first_of("+/"), std::string::npos) << answer;
    // Four key and value pairs hold four "=", which cut the query into five pieces. An unescaped
    // "=" at the end of a Base64 value would make more.
    EXPECT_EQ(base::text::split(query, "=").size(), 5u) << answer;
}

TEST_F(AuthorizeForm1Test, AnotherAccountSignsInWithoutReplacingTheMemberAndAuthorises) {
    signedIn();
    const auto screen = openReady();
    ASSERT_TRUE(screen);
    // Leads from the panel of the signed-in member to the login panel, where another account can
    // be entered.
    tap(*screen->otherLoginBtn());
    EXPECT_EQ(frontPanel(*screen), screen->authorizeLoginView());
    // The login that follows must not be stored as the client's user. With this flag set, the
    // check further down that the client's member stays could not hold.
    EXPECT_FALSE(screen->loginRequest()->persistUser());

    ASSERT_TRUE(screen->emailField()->becomeFirstResponder());
    type("13800000002");
    ASSERT_TRUE(screen->passwordField()->becomeFirstResponder());
    type("lina2012");
    tap(*screen->loginBtn());
    // Lets the clock run on after the tap before the open requests are settled.
    advanceBy(0.6);
    settle();
    ASSERT_TRUE(screen->otherUserInfo());
    EXPECT_EQ(frontPanel(*screen), screen->authorizeView());
    EXPECT_EQ(KCMainUser::sharedInstance()->userId(), static_cast<int64_t>(kMember)) << "the client's member stays";

    authorize(*screen);
    const auto sent = api.log().forMethod("client/login");
    // The first call signs the other account in, and the second authorises the application with
    // it. The checks below therefore look at index 1.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].params.value("user"), "13800000002");
    EXPECT_EQ(sent[1].params.value("password"), digest("lina2012"));
    // The session sent is the one kept in otherUserInfo, not the shared user's; the server's
    // record of it must name the other member.
    EXPECT_EQ(sent[1].params.value("session_key"), (*screen->otherUserInfo())["session_key"].asString().value_or(""));
    const auto other = api.sessions().find(sent[1].params.value("session_key"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->uid, kOtherMember);
    ASSERT_EQ(device::UrlOpener::opened().size(), 1u);
    EXPECT_TRUE(device::UrlOpener::opened()[0].starts_with(std::string("km") + kDemoAppId + "://success?"));
}

TEST_F(AuthorizeForm1Test, CancelAndBackAnswerCancelEvenWhileTheInformationIsOnItsWay) {
    signedIn();
    // The reply is held back, so the back button is tapped while the form is still waiting for the
    // application's information.
    api.failNext("app/getInfo", server::Fault::Stall);
    // openReady() would not do here: it settles the network, and this request cannot finish until
    // it is released.
    auto screen = openFromApp(demoURL());
    ASSERT_TRUE(screen);
    delegate->window()->layoutIfNeeded();
    tap(*screen->navBar()->backButton());
    EXPECT_EQ(device::UrlOpener::opened(), std::vector<std::string>{std::string("km") + kDemoAppId + "://cancel"});
    ASSERT_TRUE(api.faults().waitForStalled(1)); // the worker may not have sent it yet
    api.faults().releaseStalled();
    // Lets the late reply arrive after the cancel answer has gone out and the form has been left.
    settle();

    // Empties the list of opened addresses, so the second part again expects exactly one. The
    // scheme is registered anew, as in the fixture's constructor.
    device::UrlOpener::reset();
    device::UrlOpener::registerScheme(std::string("km") + kDemoAppId);
    while (root->viewControllers().size() > 1) {
        root->popViewControllerAnimated(false);
    }
    screen = openReady();
    ASSERT_TRUE(screen);
    // The cancel button gives the same answer as the back button, this time with the information
    // loaded and the panel showing.
    tap(*screen->cancelAuthorizeBtn());
    EXPECT_EQ(device::UrlOpener::opened(), std::vector<std::string>{std::string("km") + kDemoAppId + "://cancel"});
}

TEST_F(AuthorizeForm1Test, FailuresShowTheErrorOrTheLoginPanelAndNeverAnswer) {
    signedIn();
    // A sign-in-again code on the application's information ends the waiting.
    api.failNext("app/getInfo", server::Fault::error(102, "登录已失效"));
    auto screen = openReady();
    ASSERT_TRUE(screen);
    EXPECT_EQ(frontPanel(*screen), screen->authorizeErrorView());
    // The fault was used up by the first call, so trying again asks for the information once more
    // and gets it.
    tap(*screen->tryAgainBtn());
    settle();
    EXPECT_EQ(frontPanel(*screen), screen->authorizeView());

    // A refused authorisation, and a reply without the session's keys, return to the login panel.
    api.failNext("client/login", server::Fault::error(10002, "密码错误"));
    authorize(*screen);
    EXPECT_EQ(frontPanel(*screen), screen->authorizeLoginView());
    // The form falls back to the stage where the application's information is known, so the member
    // can log in without loading it again.
    EXPECT_EQ(screen->process(), KNAuthorizeViewController1::kProcessAppInfo);

    // Without the member's password digest nothing is sent.
    KCMainUser::sharedInstance()->setMd5Password(std::nullopt);
    // The refusal left the login panel in front; this brings back the panel with the authorise
    // button for the next tap.
    screen->toAuthorizeView();
    advanceBy(0.5); // the keyboard slides away
    // The refused call above is already in the log, so the check compares with this count and not
    // with zero.
    const size_t before = api.log().forMethod("client/login").size();
    tap(*screen->authorizeBtn());
    settle();
    EXPECT_EQ(api.log().forMethod("client/login").size(), before);
    EXPECT_EQ(frontPanel(*screen), screen->authorizeErrorView());
    // Covers the whole test: after three different failures the calling application has been told
    // nothing, neither success nor cancel.
    EXPECT_TRUE(device::UrlOpener::opened().empty());
}

TEST_F(AuthorizeForm1Test, AnApplicationWithoutANameGetsEmptyTextsInItsPage) {
    signedIn();
    // The key and the secret are changed together, while the app id stays that of the demo
    // application.
    const auto screen = openReady(demoURL(kNamelessApiKey, kNamelessSecret));
    ASSERT_TRUE(screen);
    // A missing name is no failure: the authorise panel comes up as usual.
    EXPECT_EQ(frontPanel(*screen), screen->authorizeView());
    // Looks for the raw placeholders, which would still stand in the page if a missing value were
    // skipped instead of replaced by empty text.
    EXPECT_EQ(screen->loadedPage().find("[appName]"), std::string::npos);
    EXPECT_EQ(screen->loadedPage().find("[appIcon]"), std::string::npos);
}

} // namespace authorize1test
