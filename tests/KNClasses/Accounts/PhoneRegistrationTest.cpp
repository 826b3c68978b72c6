// The two screens of the phone registration against the stand-in server: the number step (typing, checks,
// the SMS request and its answers, the terms page) and the code step (countdown, resend, registration,
// sign-in and the hand-over to the guide).
#include "KNClasses/Accounts/KNCofirmRegisterViewController.h"
#include "KNClasses/Accounts/KNRegisterGuideManager.h"
#include "KNClasses/Accounts/KNRegisterViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "platform/net/Reachability.h"
#include "tests/KNClasses/Accounts/RegisterFixture.h"

#include <gtest/gtest.h>

namespace {

using registertest::RegisterTest;

constexpr const char* kNewNumber = "13900001111";
constexpr const char* kMemberNumber = "13800000001"; // 王小明 has an account

class NumberStepTest : public RegisterTest {
protected:
    // Each call makes a new root, so a loop can open the step again without the screens of the
    // previous row beneath it. The stack is then the blank screen and the number step.
    std::shared_ptr<KNRegisterViewController> openNumberStep() {
        showRoot();
        return open<KNRegisterViewController>();
    }
};

TEST_F(NumberStepTest, OpeningStoresStepZeroFocusesTheFieldAndRecordsTheVisit) {
    // A step other than 0 is stored first, so that the 0 read below must have been written by the
    // opening screen.
    KNSettingManager::setUserRegisterStep(4);
    auto screen = openNumberStep();
    EXPECT_EQ(KNSettingManager::userRegisterStep(), 0);
    EXPECT_TRUE(screen->phoneNumberField()->isFirstResponder());
    EXPECT_FALSE(screen->nextButton()->isEnabled());
    EXPECT_TRUE(screen->checkButton()->isChecked());
    EXPECT_TRUE(screen->descLabel4kvService()->isChecked());
    const auto records = usageRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["extra1"].asString(), std::optional<std::string_view>("1"));
    writePicture(*window, "register_number_step");
}

TEST_F(NumberStepTest, OnlyElevenCharactersEnableNextAndATwelfthIsRefused) {
    auto screen = openNumberStep();
    type("1390000111");
    EXPECT_FALSE(screen->nextButton()->isEnabled());
    type("1");
    EXPECT_TRUE(screen->nextButton()->isEnabled());
    type("2");
    EXPECT_EQ(screen->phoneNumberField()->text(), kNewNumber);
    backspace();
    EXPECT_FALSE(screen->nextButton()->isEnabled());
    // pressReturn runs in any case, as the left operand. The check fails when the key was handled
    // and a request is in the log; a handled key without a request passes.
    EXPECT_FALSE(pressReturn() && callsOf("register/getVerifyCode") > 0);
}

TEST_F(NumberStepTest, LocalChecksStopTheRequestWithTheirMessage) {
    struct Case {
        const char* number;
        bool termsAccepted;
        const char* message;
    };
    const Case cases[] = {
        {"", true, "请输入11位手机号码"},
        {"1390000", true, "手机号不符合规范,请重新输入"},
        {kNewNumber, false, "请勾选“已阅读并将遵守凯沃网服务条款”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto screen = openNumberStep();
        // setText and setEnabled put the screen in states that typing would not reach, such as an
        // enabled button over an empty field, and goRegister is called directly. That way its
        // checks are tested apart from the button's state.
        screen->phoneNumberField()->setText(c.number);
        screen->nextButton()->setEnabled(true);
        if (!c.termsAccepted) {
            // The terms box starts checked, so one tap unchecks it. The number in this row has
            // eleven digits, which leaves the terms as the reason for the alert.
            tap(*screen->descLabel4kvService());
        }
        screen->goRegister();
        settle();
        EXPECT_EQ(alertTitles(), std::vector<std::string>{c.message});
        confirmAlert();
        EXPECT_TRUE(alertTitles().empty());
    }
    EXPECT_EQ(callsOf("register/getVerifyCode"), 0u);
}

TEST_F(NumberStepTest, SentCodeHandsTheNumberToTheGuideWhichOpensTheCodeStep) {
    auto screen = openNumberStep();
    type(kNewNumber);
    tap(*screen->checkButton()); // no address-book upload
    // Held at the server, so that the screen is seen while it waits.
    server.failNext("register/getVerifyCode", server::Fault::Stall);
    tap(*screen->nextButton());
    ASSERT_TRUE(server.waitForStalled(1));
    EXPECT_FALSE(screen->nextButton()->isEnabled());
    EXPECT_FALSE(screen->phoneNumberField()->isEnabled());
    server.releaseStalled();
    waitForRequests(1);

    EXPECT_EQ(sent("register/getVerifyCode", "phone_num"), kNewNumber);
    EXPECT_TRUE(sent("register/getVerifyCode", "uniq_id").has_value());
    EXPECT_EQ(server.lastRequest("register/getVerifyCode")->signature, server::SignatureCheck::Valid);
    EXPECT_EQ(KNSettingManager::userRegisterStep(), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].route, "KNCofirmRegisterViewController");
    EXPECT_EQ(opened[0].params, base::Value(base::Dictionary{{"phoneNumber", base::Value(kNewNumber)},
                                                             {"areaCode", base::Value("+86")},
                                                             {"isUploadAddreebook", base::Value(false)}}));
    EXPECT_TRUE(KNRegisterGuideManager::sharedInstance().isGuiding());
    // The onPush hook has built the screen class found for the route from these parameters and
    // pushed it, so the hand-over is checked up to the real screen, not just the recorded route.
    EXPECT_NE(std::dynamic_pointer_cast<KNCofirmRegisterViewController>(topScreen()), nullptr);
    EXPECT_TRUE(screen->phoneNumberField()->isEnabled());
}

TEST_F(NumberStepTest, ServerErrorsLeadToTheSignInScreenOrTheirMessage) {
    auto screen = openNumberStep();
    // A number with an account: the sign-in screen with the number filled in.
    type(kMemberNumber);
    tap(*screen->nextButton());
    waitForRequests(1);
    // This answer goes through openLoginWithAccount, which fills loginAccounts and adds nothing to
    // `opened`. The code step takes another way for a number with an account and pushes the route
    // "login".
    EXPECT_EQ(loginAccounts, std::vector<std::string>{kMemberNumber});
    EXPECT_TRUE(alertTitles().empty());

    // Eleven characters that are not all digits pass the local check; the server refuses them.
    screen->phoneNumberField()->setText("1390000111a");
    screen->goRegister();
    waitForRequests(1);
    EXPECT_EQ(sent("register/getVerifyCode", "phone_num"), "1390000111a");
    ASSERT_EQ(alertTitles().size(), 1u);
    EXPECT_FALSE(alertTitles()[0].empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(screen->nextButton()->isEnabled());
}

TEST_F(NumberStepTest, LeavingWhileTheRequestRunsCancelsIt) {
    auto screen = openNumberStep();
    server.failNext("register/getVerifyCode", server::Fault::Stall);
    type(kNewNumber);
    tap(*screen->nextButton());
    ASSERT_TRUE(server.waitForStalled(1));
    // The screen is popped while its request is held, and the local `screen` keeps it alive. So
    // silence after the release comes from the cancelled request, not from a destroyed screen. The
    // step stays at the 0 written on opening.
    root->popViewControllerAnimated(false);
    server.releaseStalled();
    settle();
    advanceBy(5);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(alertTitles().empty());
    EXPECT_EQ(KNSettingManager::userRegisterStep(), 0);
}

TEST_F(NumberStepTest, TermsPageNeedsTheNetwork) {
    std::vector<std::string> pages;
    // A page has to be returned: the fake answers nullptr when this entry is empty, and the count
    // of 3 below stands for the blank root, the number step and this page.
    navigation->onMakeWebPage = [&pages](const std::string& url) {
        pages.push_back(url);
        return KNBaseViewController::make<KNBaseViewController>();
    };
    TesselSettings::shareInstance().setDefaultHost(std::string("web.kelvor.test"));
    auto screen = openNumberStep();
    tap(*screen->kvServiceButton());
    settle();
    EXPECT_EQ(pages, std::vector<std::string>{"http://web.kelvor.test/privacy.jsp?client=1"});
    EXPECT_EQ(root->viewControllers().size(), 3u);

    root->popViewControllerAnimated(false);
    settle();
    // The status is shared by the whole process and outlasts the test body; the fixture's
    // destructor puts it back to Wi-Fi. `pages` staying at 1 shows that no second page was made.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    settle();
    tap(*screen->kvServiceButton());
    settle();
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"网络不给力，请稍后再试"});
}

class CodeStepTest : public RegisterTest {
protected:
    static base::Value params(const std::string& number, bool upload = true) {
        return base::Value(base::Dictionary{{"phoneNumber", base::Value(number)},
                                            {"areaCode", base::Value("+86")},
                                            {"isUploadAddreebook", base::Value(upload)}});
    }
    // The server sends a code to the number first (it refuses a registration without one).
    std::shared_ptr<KNCofirmRegisterViewController> openAfterCodeSent(const std::string& number, bool upload = true) {
        // The request bypasses the number step but does go to the server. waitForRequests takes it
        // into the fixture's count, so a later waitForRequests(1) in a test means the registration
        // and not this one.
        auto request = KCClientRegisterRequest::create();
        request->registerGetVerifyCode(number);
        waitForRequests(1);
        showRoot();
        return open<KNCofirmRegisterViewController>(params(number, upload));
    }
    static std::string disabledTitle(const KNCofirmRegisterViewController& screen) {
        return screen.timerButton()->titleForState(ui::ControlStateDisabled).value_or("");
    }
};

TEST_F(CodeStepTest, ShowsTheMaskedNumberAndCountsDownOncePerSecond) {
    showRoot();
    auto screen = open<KNCofirmRegisterViewController>(params(kNewNumber));
    // Six leading digits, four stars and the last digit: in 13900001111 the stars hide 0111,
    // places 7 to 10.
    EXPECT_EQ(screen->phoneNumLabel()->text(), "你的手机：+86 139000****1");
    EXPECT_EQ(KNSettingManager::userRegisterStep(), 1);
    EXPECT_TRUE(screen->verifyCode()->isFirstResponder());
    writePicture(*window, "register_code_step");

    // The pushed screen's set-up took one settle of 1 s: the first tick came.
    EXPECT_FALSE(screen->timerButton()->isEnabled());
    EXPECT_EQ(disabledTitle(*screen), "重新获取(59')");
    // 59 seconds remain after the settle, so 57 more leave 2 and the next one leaves 1 with the
    // button still disabled. The 60th second ends the countdown, enables the button and stops the
    // timer.
    advanceBy(57);
    EXPECT_EQ(disabledTitle(*screen), "重新获取(2')");
    advanceBy(1);
    EXPECT_FALSE(screen->timerButton()->isEnabled());
    advanceBy(1);
    EXPECT_TRUE(screen->timerButton()->isEnabled());
    EXPECT_EQ(screen->timerButton()->currentTitle(), "重新获取");
    EXPECT_FALSE(screen->isTimerRunning());
}

TEST_F(CodeStepTest, CodeFieldTakesFiveCharactersAndClearingDisablesNext) {
    showRoot();
    auto screen = open<KNCofirmRegisterViewController>(params(kNewNumber));
    // Four characters already enable the button. Of "05" the field takes the 0 as its fifth
    // character and refuses the 5.
    type("2013");
    EXPECT_TRUE(screen->nextButton()->isEnabled());
    type("05");
    EXPECT_EQ(screen->verifyCode()->text(), "20130");
    screen->textFieldShouldClear(*screen->verifyCode());
    EXPECT_FALSE(screen->nextButton()->isEnabled());
    // Five backspaces empty a full field, whatever the clear call did to its text. The action is
    // then called directly, as the button is disabled, and must stop before the request.
    backspace(5);
    screen->goNextButtonAction();
    settle();
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"请填写验证码"});
    EXPECT_EQ(callsOf("register/noPassword"), 0u);
}

TEST_F(CodeStepTest, RegistrationSignsInStoresTheSettingsAndOpensTheNameStep) {
    auto screen = openAfterCodeSent(kNewNumber, false);
    type("20130");
    tap(*screen->nextButton());
    // One tap starts a chain: register/noPassword, then client/login, then the next screen.
    // Waiting for that screen saves counting the requests between.
    waitUntil([&] { return !opened.empty(); });

    EXPECT_EQ(sent("register/noPassword", "verify_code"), "20130");
    EXPECT_EQ(sent("register/noPassword", "phone_num"), kNewNumber);
    EXPECT_FALSE(sent("register/noPassword", "password").has_value());
    EXPECT_EQ(sent("client/login", "user"), kNewNumber);
    EXPECT_FALSE(screen->isTimerRunning());
    EXPECT_TRUE(KCMainUser::sharedInstance()->checkLoginInfo());
    // Ends the test on an empty password, since the comparisons below would also hold with an
    // empty one on both sides.
    ASSERT_FALSE(screen->initialPassword().empty());
    EXPECT_EQ(sent("client/login", "password"), NSStringEx::md5(screen->initialPassword()));
    EXPECT_EQ(KNSettingManager::verityCode(), screen->initialPassword());
    EXPECT_TRUE(KNSettingManager::loginByVerifyCode());
    EXPECT_EQ(KNSettingManager::registedMobilePhoneNum(), kNewNumber);
    EXPECT_FALSE(KNSettingManager::userAllowUploadAddress());
    EXPECT_EQ(KNSettingManager::userRegisterStep(), 2);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].route, "KNInputRealNameRegisterViewController");
    EXPECT_EQ(opened[0].params, base::Value(base::Dictionary{{"phoneNumber", base::Value(kNewNumber)},
                                                             {"isUploadAddreebook", base::Value(false)}}));
}

TEST_F(CodeStepTest, RefusedRegistrationsShowTheServerMessageAndActOnConfirmation) {
    struct Case {
        const char* name;
        std::string number;
        std::string code;
        bool sendCodeFirst;
        bool staysWithCode; // the code remains in the field
        bool clearsCode;    // -5
        bool popsBack;      // any other status
    };
    // The server refuses every row; what differs is the state after the alert is confirmed. Row 1
    // empties the field, row 2 keeps both the code and the screen, and row 3 leaves the screen,
    // whose field still holds the code.
    const Case cases[] = {
        {"wrong code (-5)", "13900002222", "11111", true, false, true, false},
        {"no code sent (-1009)", "13900003333", "20130", false, true, false, false},
        {"not a number (-2)", "1390000444a", "20130", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<KNCofirmRegisterViewController> screen;
        if (c.sendCodeFirst) {
            screen = openAfterCodeSent(c.number);
        } else {
            showRoot();
            screen = open<KNCofirmRegisterViewController>(params(c.number));
        }
        type(c.code);
        tap(*screen->nextButton());
        waitForRequests(1);
        ASSERT_EQ(alertTitles().size(), 1u);
        EXPECT_FALSE(alertTitles()[0].empty());
        EXPECT_TRUE(screen->verifyCode()->isEnabled());
        confirmAlert();
        EXPECT_EQ(screen->verifyCode()->text(), c.staysWithCode ? c.code : (c.clearsCode ? "" : c.code));
        if (c.clearsCode) {
            EXPECT_FALSE(screen->nextButton()->isEnabled());
            EXPECT_TRUE(screen->isTimerRunning());
        }
        // Rows 1 and 2 expect the screen on top, row 3 expects it gone. `screen` still owns the
        // popped controller, so it can be read and compared after it has left the stack.
        EXPECT_EQ(topScreen() == screen, !c.popsBack);
        EXPECT_FALSE(KCMainUser::sharedInstance()->checkLoginInfo());
        EXPECT_TRUE(opened.empty());
    }
}

TEST_F(CodeStepTest, NumberWithAnAccountOpensTheSignInScreen) {
    auto screen = openAfterCodeSent(kMemberNumber);
    type("20130");
    tap(*screen->nextButton());
    waitForRequests(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].route, "login");
    EXPECT_FALSE(screen->isTimerRunning());
    EXPECT_TRUE(alertTitles().empty());
}

TEST_F(CodeStepTest, ResendRestartsTheCountdownOrReportsTheFailure) {
    struct Case {
        const char* number;
        bool sent;
    };
    for (const Case c : {Case{kNewNumber, true}, Case{"17000001111", false}}) {
        SCOPED_TRACE(c.number);
        showRoot();
        auto screen = open<KNCofirmRegisterViewController>(params(c.number));
        // 59 seconds are left after open, so 60 ends the countdown with one to spare. The button
        // has to be enabled before it can be tapped.
        advanceBy(60);
        ASSERT_TRUE(screen->timerButton()->isEnabled());
        // Holding the request at the server makes the state in between visible: button hidden,
        // activity indicator shown. Otherwise the answer could be handled before these checks.
        server.failNext("register/getVerifyCode", server::Fault::Stall);
        tap(*screen->timerButton());
        ASSERT_TRUE(server.waitForStalled(1));
        EXPECT_TRUE(screen->timerButton()->isHidden());
        EXPECT_FALSE(screen->activityIndicatorView()->isHidden());
        server.releaseStalled();
        // An ASSERT inside waitForRequests returns from that method alone. The macro passes the
        // failure on and ends the test before the effects of the answer are checked.
        ASSERT_NO_FATAL_FAILURE(waitForRequests(1));
        EXPECT_FALSE(screen->timerButton()->isHidden());
        EXPECT_TRUE(screen->activityIndicatorView()->isHidden());
        EXPECT_EQ(sent("register/getVerifyCode", "phone_num"), c.number);
        // A sent code starts a new countdown, which disables the button again. A failure leaves
        // the countdown off and the button enabled for another try.
        if (c.sent) {
            EXPECT_TRUE(screen->isTimerRunning());
            EXPECT_FALSE(screen->timerButton()->isEnabled());
            EXPECT_TRUE(alertTitles().empty());
        } else {
            EXPECT_FALSE(screen->isTimerRunning());
            EXPECT_TRUE(screen->timerButton()->isEnabled());
            EXPECT_EQ(alertTitles(), std::vector<std::string>{"验证码获取失败"});
            confirmAlert();
        }
    }
}

} // namespace
