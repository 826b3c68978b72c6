// The password-reset and SMS-registration pages against the stand-in's web host: the form of each type filled
// in the page and sent, the answer's "sms:" link through the message composer, and the way back to the login
// screen.

#include "KNClasses/Accounts/Web/KNRegistrationViewController.h"

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/Netvane/NetvaneEngine.h"
#include "core/KCConfig.h"

#include "server/HttpListener.h"
#include "server/StandInServer.h"
#include "server/WebHost.h"

#include "platform/device/MessageComposer.h"
#include "platform/net/Reachability.h"
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

namespace registrationpage {

class RegistrationPageTest : public testsupport::ScreensTest {
protected:
    RegistrationPageTest()
        : webHost(api.world()), webListener(
                                    "web", [this](httplib::Server& server) { webHost.install(server); }, 2) {
        device::MessageComposer::reset();
        KNActionLogManager::sharedInstance()->setActionLogDic({});
    }
    // The root navigation is released and open requests are cancelled before the servers stop, and
    // the loop is then drained so that late callbacks run while the members still exist. The
    // shared composer, log and config are put back last, after those callbacks can no longer
    // change them.
    ~RegistrationPageTest() override {
        root.reset();
        NetvaneEngine::cancelAllRequest();
        webListener.stop();
        api.stop();
        runUntilIdle();
        device::MessageComposer::reset();
        KNActionLogManager::sharedInstance()->setActionLogDic({});
        KCConfig::setGlobalConfig(nullptr);
    }
    void SetUp() override {
        ASSERT_TRUE(api.start());
        // Port 0 lets the system pick a free port, which is why the base address can be built only
        // after the listener has started.
        ASSERT_TRUE(webListener.start("127.0.0.1", 0));
        auto config = std::make_shared<KCConfig>();
        const std::string base = "http://127.0.0.1:" + std::to_string(webListener.port());
        config->setRegisterURL(base + "/register");
        config->setFindPasswordURL(base + "/reset_password");
        KCConfig::setGlobalConfig(config);
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        delegate = KSAppDelegate::create();
        app().launch(delegate);
        login = KNBaseViewController::make<KNLoginController>();
        // The login controller is the bottom of the stack. The tests keep this pointer to tell a
        // return to the same screen from a newly made one.
        root = ui::NavigationController::create(login);
        root->setNavigationBarHidden(true, false);
        delegate->setRootNavViewController(root);
        runUntilIdle();
    }
    std::shared_ptr<KNRegistrationViewController> open(int32_t type) {
        auto page = KNRegistrationViewController::create(type);
        root->pushViewController(page, false);
        delegate->window()->layoutIfNeeded();
        // `isLoading()` alone would also be false before the load begins, so the wait asks for a
        // request as well.
        EXPECT_TRUE(runUntil([&] { return page->webView()->request() && !page->webView()->isLoading(); }));
        runUntilIdle();
        return page;
    }
    // Types into the form's one field as the member does and sends it; returns once the host's answer shows.
    void send(KNRegistrationViewController& page, const std::string& field, const std::string& text) {
        web::WebView& view = *page.webView();
        ASSERT_NO_FATAL_FAILURE(typeInPage(view, field, text));
        // Marks the form's document, so that only the answer's document counts.
        view.stringByEvaluatingJavaScriptFromString("window.sentForm = true");
        // An ASSERT inside the helper leaves just the helper. The wrapper makes `send` stop too,
        // instead of waiting for an answer to a form that was never sent.
        ASSERT_NO_FATAL_FAILURE(tapInPage(view, "button"));
        // The new document has no `sentForm`, so the old form cannot end the wait. Either the sms
        // link or a warning counts as an answer, which lets the same helper serve accepted and
        // refused input.
        ASSERT_TRUE(runUntil([&] {
            return !view.isLoading() &&
                   view.stringByEvaluatingJavaScriptFromString(
                       "!window.sentForm && document.querySelector('#sms, .kv-warn') ? 'answered' : ''") == "answered";
        }));
        runUntilIdle();
    }
    // The "sms:" link of the page the host answered, followed as the member taps it.
    bool followSmsLink(KNRegistrationViewController& page) {
        // A missing element gives an empty string, which then fails the "sms:" test below instead
        // of raising a script error.
        const std::string link = page.webView()->stringByEvaluatingJavaScriptFromString(
            "(function (a) { return a ? a.getAttribute('href') : ''; })(document.getElementById('sms'))");
        if (!link.starts_with("sms:")) {
            ADD_FAILURE() << "no sms link in the page";
            return true;
        }
        net::UrlRequest request;
        request.url = link;
        // The page's load decision is asked directly, without a tap in the web view. False means
        // that the web view is not to load the link.
        const bool loads = page.shouldStartLoadWithRequest(*page.webView(), request, web::NavigationType::LinkClicked);
        runUntilIdle();
        // The composer's sheet, over the root navigation with the number, answers as the test chose.
        if (const auto sheet = std::dynamic_pointer_cast<ui::ComposeViewController>(root->presentedViewController())) {
            // `substr(4)` drops the "sms:" prefix, so "sms:1069009988" leaves the recipient
            // 1069009988.
            EXPECT_EQ(sheet->recipientsLabel()->text(), link.substr(4));
            // One step past the answer delay makes the sheet give its result, after which it has
            // to be gone from the root navigation.
            advanceBy(ui::ComposeViewController::kAnswerDelay + 1);
            runUntilIdle();
            EXPECT_FALSE(root->presentedViewController());
        }
        return loads;
    }

    // Declaration order matters: the web host is built from the world of `api`, and the listener's
    // callback uses the host. Members are built in this order and destroyed in reverse.
    server::StandInServer api;
    server::WebHost webHost;
    server::HttpListener webListener;
    std::shared_ptr<KSAppDelegate> delegate;
    std::shared_ptr<KNLoginController> login;
    std::shared_ptr<ui::NavigationController> root;
};

TEST_F(RegistrationPageTest, ASentMessageLeadsBackToTheLoginScreenUnderThePage) {
    const auto page = open(KNRegistrationViewController::kTypeResetPassword);
    EXPECT_EQ(page->title(), "找回密码");
    EXPECT_NE(page->webView()->request()->url.find("/reset_password"), std::string::npos);
    EXPECT_EQ(webHost.requestCount("/reset_password"), 1u);
    EXPECT_EQ(page->webView()->stringByEvaluatingJavaScriptFromString("document.getElementById('sms') ? 'sms' : ''"),
              "")
        << "the text message comes once the account is given";

    ASSERT_NO_FATAL_FAILURE(send(*page, "#account", "lina@kelvor.test"));
    // Exactly one reset, recorded under the uid that the shared world holds for this login.
    EXPECT_EQ(webHost.passwordResets(), std::vector<uint64_t>{api.world().accountByLogin("lina@kelvor.test")->uid});
    EXPECT_EQ(page->title(), "找回密码");
    writePicture(*delegate->window(), "reset_password_sent");
    EXPECT_FALSE(followSmsLink(*page)) << "an sms link is not loaded";
    EXPECT_TRUE(device::MessageComposer::log().contains("sms 1069009988"));
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic(), (base::Dictionary{{"10502", base::Value(1)}}));
    // A single controller means that the page was popped. Comparing the pointer as well rules out
    // a fresh login screen put in its place.
    ASSERT_EQ(root->viewControllers().size(), 1u);
    EXPECT_EQ(root->topViewController(), login) << "the login screen already there, not a second one";
}

TEST_F(RegistrationPageTest, ACancelledMessageOrADeviceWithoutTextsKeepsThePage) {
    const auto page = open(KNRegistrationViewController::kTypeSmsRegistration);
    EXPECT_EQ(page->title(), "短信注册");
    EXPECT_NE(page->webView()->request()->url.find("/register"), std::string::npos);
    // A number that has an account already is refused in the page; the member corrects it and sends again.
    ASSERT_NO_FATAL_FAILURE(send(*page, "#mobile", "13800000001"));
    // The refusal arrives as text in the answered page, and the form there still has its field, so
    // the next `send` works on the same page object.
    EXPECT_NE(page->webView()->stringByEvaluatingJavaScriptFromString("document.body.innerText").find("已注册"),
              std::string::npos);
    ASSERT_NO_FATAL_FAILURE(send(*page, "#mobile", "13912345678"));
    // One entry shows that the refused number left no registration behind.
    EXPECT_EQ(webHost.registrations(), std::vector<std::string>{"13912345678"});
    writePicture(*delegate->window(), "register_sent");

    device::MessageComposer::setResult(device::MessageComposeResult::Cancelled);
    followSmsLink(*page);
    EXPECT_EQ(root->topViewController(), page);
    // The action is counted although the message was cancelled, and under a different key from the
    // password reset's.
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic(), (base::Dictionary{{"10405", base::Value(1)}}));

    // The reset separates the two tries, so that the empty log below speaks for the second one.
    device::MessageComposer::reset();
    device::MessageComposer::setCanSendText(false);
    followSmsLink(*page);
    EXPECT_EQ(root->topViewController(), page);
    EXPECT_TRUE(device::MessageComposer::log().entries().empty()) << "no composer without texts";
    // The alert is looked for among the subviews of the shared background, so a non-empty list
    // stands for an alert on screen.
    EXPECT_FALSE(BlockBackground::sharedInstance()->subviews().empty()) << "the alert says why";
}

} // namespace registrationpage
