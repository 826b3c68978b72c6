// The apps-and-games centre against the stand-in: the web sign-in over TLS with the stored account before the
// centre shows, the member still signed in on the web going straight to it, a refused account asking for a
// sign-in again, and the sign-in address keeping an account's query characters.

#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Tessel/KNAppBaseViewController.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Main/KNCatalogItem.h"

#include "KLBaseLibs/Categories/NSStringEx.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"
#include "server/StandInServer.h"
#include "server/TlsHosts.h"

#include "platform/base/NotificationCenter.h"
#include "platform/device/UrlOpener.h"
#include "platform/net/TrustSettings.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kAppAccount = "xiaoming@kelvor.test";
constexpr const char* kAppPassword = "xiaoming123";

class KNAppGameViewControllerTest : public testsupport::TesselPageTest {
protected:
    KNAppGameViewControllerTest() {
        EXPECT_TRUE(server.start());
        EXPECT_TRUE(server.tls().start());
        const auto ca = dir.path() / "stand-in-ca.pem";
        EXPECT_TRUE(server.tls().authority().writeCaFile(ca));
        EXPECT_TRUE(net::TrustSettings::setExtraCaFile(ca));
        const std::string tls = server.tls().baseUrl(server::TlsHosts::Host::Web);
        setenv("KELVOR_LOGIN_HOST", tls.substr(std::string_view("https://").size()).c_str(), 1);
        // The centre and the mobile site as the stand-in names them for a client.
        for (const auto& [name, value] : server.clientEnvironment()) {
            if (name == "KELVOR_MOBILE_WEB_HOST" || name == "KELVOR_APP_CENTER_HOST") {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        // The configuration is made anew after the host variables are in place; a test that
        // changes a variable installs another one for the same reason.
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        const auto user = KCMainUser::sharedInstance();
        user->setUserId(7001);
        user->setSessionKey("session");
        user->setUserSecretKey("secret");
        user->setLoginAccount(std::string(kAppAccount));
        // The member keeps the MD5 of the password, not its text, and the sign-in address says so
        // with password_type=md5.
        user->setMd5Password(NSStringEx::md5(kAppPassword).value_or(""));
    }
    // The pages are released while the server still runs, and the server stops before the trust
    // and the configuration are withdrawn. The environment belongs to the whole process, so the
    // variables are removed to keep later tests from pointing at a stopped server.
    ~KNAppGameViewControllerTest() override {
        navigation.reset();
        server.stop();
        net::TrustSettings::clearExtraCaFile();
        KCConfig::setGlobalConfig(nullptr);
        for (const char* name : {"KELVOR_LOGIN_HOST", "KELVOR_MOBILE_WEB_HOST", "KELVOR_APP_CENTER_HOST"}) {
            unsetenv(name);
        }
    }
    // Returns as soon as the page is on screen, without waiting for the sign-in, so a test can
    // look at the state before it and then wait with settled().
    std::shared_ptr<KNAppGameViewController> open() {
        auto centre = KNBaseViewController::make<KNAppGameViewController>();
        show(centre);
        return centre;
    }
    // The clock moves only once the page's load of the moment is over: a clock run ahead of a slow engine
    // would time the sign-in out.
    bool settled(const std::function<bool()>& done) { return loadedWithin(30, done); }

    server::StandInServer server;
};

TEST_F(KNAppGameViewControllerTest, SignsInOnTheWebWithTheStoredAccountThenShowsTheCentre) {
    const auto centre = open();
    EXPECT_TRUE(centre->webView()->isHidden());
    // Both conditions are needed: the process says that the sign-in is over, the visible web view
    // that the member can see the result.
    ASSERT_TRUE(settled(
        [&] { return centre->process() == KNAppBaseViewController::kShown && !centre->webView()->isHidden(); }));
    EXPECT_EQ(centre->title(), "应用与游戏");
    EXPECT_EQ(centre->tempHomeUrl(), KCConfig::globalConfig()->appCenterURL());
    const std::string shown = centre->webView()->pageText();
    for (const char* app : {"凯沃游戏", "凯沃音乐"}) {
        EXPECT_NE(shown.find(app), std::string::npos) << app;
    }
    EXPECT_FALSE(centre->toolBar().gobackButton->isEnabled()) << "the centre's first page has no back";
    writePicture(*window, "app_center");

    // Signed in on the web now: the next visit needs no sign-in.
    const auto again = open();
    ASSERT_TRUE(
        settled([&] { return again->process() == KNAppBaseViewController::kShown && !again->webView()->isHidden(); }));
}

TEST_F(KNAppGameViewControllerTest, ARefusedAccountAsksTheMemberToSignInAgain) {
    // This is not the hash of the stored account's password, so the server turns the sign-in down.
    KCMainUser::sharedInstance()->setMd5Password("0000");
    int asked = 0;
    const auto token = base::NotificationCenter::defaultCenter().addObserver(
        kNotificationShowAlertLogin, [&](const base::Notification&) { ++asked; });
    const auto centre = open();
    ASSERT_TRUE(settled([&] { return asked == 1; }));
    EXPECT_TRUE(centre->webView()->isHidden());
    // A refusal leaves the process where it was: it neither moves on to the centre nor reveals the
    // web view.
    EXPECT_EQ(centre->process(), KNAppBaseViewController::kSigningIn);
}

// The order of the two rounds matters. The refused round puts the TLS host back at its end, so the
// second round reaches a live host and can fail only on the certificate. The cleared trust is not
// restored inside the loop, which is why that round comes last.
TEST_F(KNAppGameViewControllerTest, ACentreWhoseSignInPageCannotBeReachedEndsInTheErrorState) {
    // No sign-in host (refused), or one whose certificate is not trusted.
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "untrusted");
        if (refused) {
            host.refuseConnections();
            setenv("KELVOR_LOGIN_HOST", hostName().c_str(), 1);
        } else {
            net::TrustSettings::clearExtraCaFile();
        }
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        const auto centre = open();
        // Waits for any end of loading rather than for the error itself, so a wrong outcome shows
        // up in the check below instead of as a timeout.
        ASSERT_TRUE(settled([&] { return centre->overlayView()->status() != KNOverlayView::kStatusLoading; }))
            << "the centre spins on";
        EXPECT_EQ(centre->overlayView()->status(), KNOverlayView::kStatusError);
        EXPECT_TRUE(centre->webView()->isHidden());
        if (refused) {
            writePicture(*window, "app_center_unreachable");
        }
        const std::string tls = server.tls().baseUrl(server::TlsHosts::Host::Web);
        setenv("KELVOR_LOGIN_HOST", tls.substr(std::string_view("https://").size()).c_str(), 1);
    }
}

// Each character that has a meaning in a query must be escaped: & becomes %26, = becomes %3D, +
// becomes %2B and @ becomes %40. With a bare & the email would end after "a", and a bare + may be
// read as a space.
TEST_F(KNAppGameViewControllerTest, TheSignInAddressKeepsTheAccountWhole) {
    KCMainUser::sharedInstance()->setLoginAccount(std::string("a&b=c+d@kelvor.test"));
    const std::string address = KNAppBaseViewController::signInURL();
    EXPECT_NE(address.find("?email=a%26b%3Dc%2Bd%40kelvor.test&password="), std::string::npos);
    EXPECT_TRUE(address.ends_with("&password_type=md5"));
}

TEST_F(KNAppGameViewControllerTest, AnApplicationSignsInThenShowsItsStartPageUnderItsOwnTitle) {
    KNCatalogItem item;
    item.name = "凯沃相册";
    item.type = 1;
    item.isCanOauth = true;
    item.startURL = "http://127.0.0.1:" + std::to_string(server.port(server::Endpoint::Web)) + "/appcenter";
    item.downloadURL = "http://127.0.0.1:" + std::to_string(server.port(server::Endpoint::Web)) + "/";
    const auto app = KNBaseViewController::make<KNAppViewController>(item);
    show(app);
    // Until a page has loaded the title is the item's own name; the loaded page's title then takes
    // its place, as the checks after the wait show.
    EXPECT_EQ(app->title(), "凯沃相册");
    ASSERT_TRUE(
        settled([&] { return app->process() == KNAppBaseViewController::kShown && !app->webView()->isHidden(); }));
    EXPECT_EQ(app->webViewTitle(), "应用中心");
    EXPECT_EQ(app->title(), "应用中心");

    // A store link goes to the store and closes the page, without the failure alert.
    device::UrlOpener::registerScheme("itms-apps");
    // The link is followed from inside the page, so it passes through the web view's own
    // navigation handling as a tap would. The scheme is registered beforehand, and the opener's
    // list must then hold just this one address.
    app->webView()->stringByEvaluatingJavaScriptFromString("location.href = 'itms-apps://store/app/1'");
    runUntilIdle();
    EXPECT_TRUE(app->isInnerError());
    EXPECT_EQ(device::UrlOpener::opened(), std::vector<std::string>{"itms-apps://store/app/1"});
}

TEST_F(KNAppGameViewControllerTest, ARecommendedWebApplicationSignsInThenShowsItsOwnPage) {
    // As the menu lists it: a web application that needs the web sign-in and opens its download address.
    const std::string games = server.baseUrl(server::Endpoint::Web) + "/apps/games";
    KNCatalogItem item;
    item.name = "凯沃游戏";
    item.type = 2;
    item.isCanOauth = true;
    item.startURL = games;
    item.downloadURL = games;
    int alerts = 0;
    const auto app = KNBaseViewController::make<KNAppViewController>(item);
    show(app);
    ASSERT_TRUE(settled([&] {
        // Sampled on each check of the wait, so an alert that comes and goes before the page shows
        // is still noticed. The number counts checks that saw an alert, not alerts, and only zero
        // has a meaning here.
        alerts += BlockBackground::sharedInstance()->heldOwnerCount() > 0 ? 1 : 0;
        return app->process() == KNAppBaseViewController::kShown && !app->webView()->isHidden();
    }));
    EXPECT_EQ(alerts, 0) << "no \"启动应用失败，请稍后重试\"";
    EXPECT_EQ(app->title(), "凯沃游戏");
    const std::string shown = app->webView()->pageText();
    EXPECT_NE(shown.find("欢乐斗地主"), std::string::npos) << shown;
}

// Built directly and not put on screen, so only what the constructor derives from the item is
// tested and nothing is fetched. With type 2 the download address wins over the start address, and
// without isCanOauth the process begins at kShown.
TEST_F(KNAppGameViewControllerTest, DownloadableApplicationsAlwaysOpenTheirDownloadPage) {
    KNCatalogItem item;
    item.type = 2;
    item.startURL = "http://start.invalid/";
    item.downloadURL = "http://download.invalid/";
    const KNAppViewController app(item);
    EXPECT_EQ(app.startURL(), "http://download.invalid/");
    EXPECT_EQ(app.process(), KNAppBaseViewController::kShown) << "no web sign-in without the need";
}

} // namespace
