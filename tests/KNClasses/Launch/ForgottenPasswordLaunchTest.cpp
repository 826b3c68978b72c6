// A member who forgot the password, from a fresh device: the login guide, the login screen's "忘记密码", the
// reset form served by the stand-in's web host, the account typed into it and sent, the answer's text-message
// link tapped on the page, the composer sends, and the member is back on the login screen that was already
// there.

#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Accounts/KNLoginGuideViewController.h"
#include "KNClasses/Accounts/Web/KNRegistrationViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Launch/KSAppLaunch.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/KCConfig.h"
#include "server/AccountsPages.h"

#include "platform/device/MessageComposer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

class ForgottenPasswordLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    ForgottenPasswordLaunchTest() {
        TesselSettings& pages = TesselSettings::shareInstance();
        savedHosts_ = pages.hostArray();
        savedDefaultHost_ = pages.defaultHost();
        savedMap_ = pages.urlMapSettings();
    }
    void SetUp() override {
        SignedInLaunchTest::SetUp();
        // As the program does with the stand-in's web host; the page addresses are read from it.
        TesselSettings::shareInstance().addTestingHost(hostOf(server::Endpoint::Web));
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        device::MessageComposer::reset();
    }
    ~ForgottenPasswordLaunchTest() override {
        device::MessageComposer::reset();
        TesselSettings& pages = TesselSettings::shareInstance();
        pages.setHostArray(savedHosts_);
        pages.setDefaultHost(savedDefaultHost_);
        pages.setUrlMapSettings(savedMap_);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
    }

    std::vector<std::string> savedHosts_;
    std::optional<std::string> savedDefaultHost_;
    base::Value savedMap_;
};

TEST_F(ForgottenPasswordLaunchTest, TheResetPageTextsTheServiceAndLeadsBackToTheLoginScreen) {
    const auto delegate = KSAppLaunch::prepare({});
    ASSERT_TRUE(delegate) << delegate.error();
    ui::Application::sharedInstance().launch(*delegate);
    std::shared_ptr<KNLoginGuideViewController> guide;
    ASSERT_TRUE(
        within(30, [&] { return (guide = std::dynamic_pointer_cast<KNLoginGuideViewController>(top())) != nullptr; }));
    tapOn(*guide->loginBtn());
    std::shared_ptr<KNLoginController> login;
    ASSERT_TRUE(within(30, [&] { return (login = std::dynamic_pointer_cast<KNLoginController>(top())) != nullptr; }));
    advanceBy(1);
    const size_t screensUnder = KNNavigation::appRootNavController()->viewControllers().size();

    tapOn(*login->forgetPasswordBtn());
    std::shared_ptr<KNRegistrationViewController> page;
    ASSERT_TRUE(within(30, [&] {
        page = std::dynamic_pointer_cast<KNRegistrationViewController>(top());
        return page && page->webView()->request() && !page->webView()->isLoading();
    }));
    advanceBy(1);
    EXPECT_EQ(page->title(), "找回密码");
    EXPECT_EQ(server.webHost().requestCount("/reset_password"), 1u);
    look("forgotten_password_page");

    // The account goes into the page's field through the keyboard, and the form is sent.
    web::WebView& form = *page->webView();
    ASSERT_NO_FATAL_FAILURE(tapInPage(form, "#account"));
    ASSERT_TRUE(runUntil([&] { return form.pageView()->isFirstResponder(); })) << "the field takes the keyboard";
    ui::Keyboard::sharedInstance().typeText("13800000001");
    ASSERT_TRUE(runUntil([&] {
        return form.stringByEvaluatingJavaScriptFromString("document.getElementById('account').value") == "13800000001";
    }));
    ASSERT_NO_FATAL_FAILURE(tapInPage(form, "button"));
    ASSERT_TRUE(runUntil([&] {
        return !form.isLoading() &&
               form.stringByEvaluatingJavaScriptFromString("document.getElementById('sms') ? 'sms' : ''") == "sms";
    })) << "the host answers with the text message to send";
    EXPECT_EQ(server.webHost().passwordResets(),
              std::vector<uint64_t>{server.world().accountByLogin("13800000001")->uid});
    EXPECT_EQ(page->title(), "找回密码");
    advanceBy(1);
    look("forgotten_password_sent");

    ASSERT_NO_FATAL_FAILURE(tapInPage(form, "#sms"));
    // The page handles the tap in the engine's own time, with the clock standing still.
    std::shared_ptr<ui::ComposeViewController> sheet;
    ASSERT_TRUE(runUntil([&] {
        return std::dynamic_pointer_cast<ui::ComposeViewController>(
                   KNNavigation::appRootNavController()->presentedViewController()) != nullptr;
    })) << "the link reaches the client";
    // The composer's sheet comes up with the service number and answers as the run chose (sent).
    ASSERT_TRUE(within(5, [&] {
        sheet = std::dynamic_pointer_cast<ui::ComposeViewController>(
            KNNavigation::appRootNavController()->presentedViewController());
        return sheet && sheet->appearanceState() == ui::ViewController::AppearanceState::Appeared;
    }));
    EXPECT_EQ(sheet->recipientsLabel()->text(), server::AccountsPages::kServiceNumber);
    look("forgotten_password_sms");
    ASSERT_TRUE(within(10, [&] { return top() == login; }));
    EXPECT_FALSE(KNNavigation::appRootNavController()->presentedViewController()) << "the sheet went";

    EXPECT_TRUE(device::MessageComposer::log().contains("sms " + std::string(server::AccountsPages::kServiceNumber)));
    EXPECT_EQ(KNNavigation::appRootNavController()->viewControllers().size(), screensUnder)
        << "the login screen already there, not a second one";
    EXPECT_EQ(server.webHost().requestCount("/reset_password"), 2u) << "the form and its sending; the link is no page";
}

} // namespace
