// The login screen against the stand-in server: the prefilled account, the login button's rule, the e-mail
// completions, the local checks, a sign-in and where it leads, the verification code, a frozen account, a
// wrong password and a cancel while sending.
#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KCServerKVManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLServerKVSource.h"

#include "server/Fault.h"
#include "tests/KNClasses/Accounts/RegisterFixture.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Layer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using registertest::RegisterTest;

constexpr const char* kAccount = "xiaoming@kelvor.test";
constexpr const char* kPassword = "xiaoming123";
constexpr const char* kCodeAccount = "zhaomin@kelvor.test";
constexpr const char* kCodePassword = "zhaomin2013";

// Adds to the shared register fixture what a sign-in needs: recorded web pages, the introduction
// flag and the dialog texts. The typing helpers take no target, so a test must put the focus in
// the right field before it types.
class LoginControllerTest : public RegisterTest {
protected:
    LoginControllerTest() {
        // A plain screen stands in for the web page, so the push goes through without loading
        // anything, and the requested URL is kept for the frozen-account test.
        navigation->onMakeWebPage = [this](const std::string& url) {
            webPages.push_back(url);
            return KNBaseViewController::make<KNBaseViewController>();
        };
    }
    // The source is installed through a static call, so without this it would stay in place for
    // whichever test runs next in the process.
    ~LoginControllerTest() override { KLServerKVSource::install(nullptr); }
    void SetUp() override {
        RegisterTest::SetUp();
        // With this flag set a sign-in leads to the main container. The sign-in test clears it
        // halfway through to reach the introduction instead.
        KNSettingManager::setFeaturesShowedValue(true);
        // The dialogs take their texts from the shell's table of error texts, as in the running client.
        KCServerKVManager::shareManager()->readFromDisk();
        KCServerKVManager::installKeyValueSource();
    }
    // Each call opens a new screen, so one test can work through several. Counters such as
    // mainEntered and the server's recorded calls are not reset in between and run on across them.
    std::shared_ptr<KNLoginController> openLogin() {
        auto screen = open<KNLoginController>();
        return screen;
    }
    // Types account and password into their fields, as a person would.
    void fill(KNLoginController& screen, const std::string& account, const std::string& password) {
        screen.emailField()->becomeFirstResponder();
        type(account);
        screen.passwordField()->becomeFirstResponder();
        // The focus stays in the password field, so a following pressReturn() or type() acts
        // there.
        type(password);
    }
    // Presses the login button and lets the button animation hand over to the request.
    void pressLogin(KNLoginController& screen) {
        tap(*screen.loginBtn());
        // Only the clock is moved here and the server's answer is not awaited. Callers follow with
        // waitUntil(), settle() or waitForStalled(), depending on what they expect.
        advanceBy(0.5);
        runUntilIdle();
    }

    std::vector<std::string> webPages;
};

TEST_F(LoginControllerTest, TheAccountComesFromTheCallerOrTheLastLogin) {
    KNSettingManager::setLastLoginUserAccount("lina@kelvor.test");
    auto screen = openLogin();
    EXPECT_EQ(screen->emailField()->text(), "lina@kelvor.test");
    EXPECT_TRUE(screen->passwordField()->isFirstResponder());
    // The prefilled account is only half of the rule: the password is still empty.
    EXPECT_FALSE(screen->loginBtn()->isEnabled());
    EXPECT_EQ(screen->loginMsgView()->frame(), (gfx::Rect{30, 74, 260, 90}));
    writePicture(*window, "login_screen");

    auto given = KNBaseViewController::make<KNLoginController>();
    // Set before the push and while the stored last account is still in place, so the check below
    // shows that the caller's account wins over the stored one.
    given->setUserDefaultEmail(std::string(kAccount));
    push(given);
    EXPECT_EQ(given->emailField()->text(), kAccount);
    EXPECT_TRUE(given->passwordField()->isFirstResponder());
}

TEST_F(LoginControllerTest, LoginButtonNeedsBothFieldsAndCompletionsFollowTheAt) {
    auto screen = openLogin();
    // With no account to prefill, the focus starts in the account field instead of the password
    // field, which is why the next line can type at once.
    EXPECT_TRUE(screen->emailField()->isFirstResponder());
    type("abc");
    EXPECT_FALSE(screen->loginBtn()->isEnabled());
    EXPECT_TRUE(screen->loginEmailPromptView()->isHidden());
    type("@");
    EXPECT_FALSE(screen->loginEmailPromptView()->isHidden());
    // The list hangs from the bottom of the account row: the box starts at y = 74 and the row
    // takes 44, which gives 118.
    EXPECT_DOUBLE_EQ(screen->loginEmailPromptView()->frame().y(), 74 + 44);
    backspace();
    EXPECT_TRUE(screen->loginEmailPromptView()->isHidden());

    screen->passwordField()->becomeFirstResponder();
    type("x");
    EXPECT_TRUE(screen->loginBtn()->isEnabled());
    backspace();
    EXPECT_FALSE(screen->loginBtn()->isEnabled());
    type("y");
    // Clearing the field arrives through a delegate call and not as typed text, so the button's
    // rule has to be applied on this path too.
    screen->textFieldShouldClear(*screen->passwordField());
    EXPECT_FALSE(screen->loginBtn()->isEnabled());

    // The account field's return key moves on; the background band focuses the fields.
    screen->emailField()->becomeFirstResponder();
    pressReturn();
    EXPECT_TRUE(screen->passwordField()->isFirstResponder());
    // The box covers x from 30 to 290 and y from 74 to 164. A tap at x = 20 therefore misses the
    // fields and hits the background beside them, and y = 85 is level with the account row.
    input().tap({20, 85});
    runUntilIdle();
    EXPECT_TRUE(screen->emailField()->isFirstResponder());
    // y = 300 is well below the box's end at 164, so this tap takes the focus away instead of
    // moving it to a field.
    input().tap({20, 300});
    runUntilIdle();
    EXPECT_FALSE(screen->emailField()->isFirstResponder());
}

TEST_F(LoginControllerTest, LocalChecksSendNothing) {
    auto screen = openLogin();
    screen->passwordField()->becomeFirstResponder();
    type("secret");
    // The button is disabled while the account is empty, so the return key is the way to reach the
    // empty-field check.
    pressReturn();
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"帐号/密码不能为空"});
    confirmAlert();

    auto maintenance = openLogin();
    fill(*maintenance, "mopsal4twek", "mopsal4twek");
    pressLogin(*maintenance);
    settle();
    EXPECT_TRUE(maintenance->emailField()->isEnabled());
    // The count covers both halves of the test: neither the empty account nor the maintenance word
    // reached the server.
    EXPECT_EQ(callsOf("client/login"), 0u);
}

TEST_F(LoginControllerTest, TheMaintenanceWordClearsEverySplashFolderAndSignsNobodyIn) {
    const auto documents = KCMainUser::documentPath();
    for (const char* entry : {"200000001", "200000002"}) {
        // The extra level under "splash" means the folder is not empty, so removing it has to be
        // recursive.
        std::filesystem::create_directories(documents / entry / "splash" / "13001");
    }
    // A third account folder without "splash" shows that the clearing removes just that subfolder
    // and leaves other content alone.
    std::filesystem::create_directories(documents / "200000003" / "photos");
    auto maintenance = openLogin();
    fill(*maintenance, "mopsal4twek", "mopsal4twek");
    pressLogin(*maintenance);
    settle();
    EXPECT_TRUE(maintenance->emailField()->isEnabled());
    EXPECT_EQ(callsOf("client/login"), 0u);
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"删除成功"});
    EXPECT_FALSE(std::filesystem::exists(documents / "200000001" / "splash"));
    EXPECT_FALSE(std::filesystem::exists(documents / "200000002" / "splash"));
    EXPECT_TRUE(std::filesystem::exists(documents / "200000003" / "photos"));
}

TEST_F(LoginControllerTest, SignInOpensTheMainContainerOrTheIntroduction) {
    auto screen = openLogin();
    fill(*screen, kAccount, kPassword);
    EXPECT_TRUE(screen->loginBtn()->isEnabled());
    // Held at the server, so that the screen is seen while it sends.
    server.failNext("client/login", server::Fault::Stall);
    // Tapped directly and not through pressLogin(), which would already advance the clock: the
    // form has to be locked at once, before the button animation has run.
    tap(*screen->loginBtn());
    // While sending: the form is locked and the badge replaces the buttons.
    EXPECT_FALSE(screen->emailField()->isEnabled());
    EXPECT_FALSE(screen->loginBtn()->isEnabled());
    advanceBy(0.5);
    ASSERT_TRUE(server.waitForStalled(1));
    runUntilIdle();
    EXPECT_FALSE(screen->activityIndicatorView()->isHidden());
    EXPECT_FALSE(screen->cancelButton()->isHidden());
    EXPECT_DOUBLE_EQ(screen->loginBtn()->alpha(), 0);
    // The cancel button stands where the back button was, wide enough for its title, with its picture.
    const auto& cancel = screen->cancelButton();
    const gfx::Rect back = screen->navBar()->backButton()->frame();
    EXPECT_DOUBLE_EQ(cancel->frame().x(), back.x());
    EXPECT_NEAR(cancel->frame().midY(), back.midY(), 0.5);
    EXPECT_GE(cancel->frame().height(), 30);
    cancel->layoutIfNeeded();
    EXPECT_LE(cancel->titleLabel()->frame().width(), cancel->frame().width());
    // A label squeezed to fit would pass the check above, so the button is also compared with the
    // measured width of the title plus 16 for the margins.
    EXPECT_GE(cancel->frame().width(), gfx::TextMeasure::sizeOfLine("取消", cancel->titleLabel()->font()).width + 16);
    EXPECT_TRUE(cancel->backgroundImageForState(ui::ControlStateNormal));
    writePicture(*window, "login_sending");

    server.releaseStalled();
    waitUntil([&] { return mainEntered == 1; });
    EXPECT_EQ(startups, 1);
    EXPECT_EQ(sent("client/login", "user"), kAccount);
    // The request carries the MD5 digest of the password, not the text that was typed.
    EXPECT_EQ(sent("client/login", "password"), NSStringEx::md5(kPassword));
    EXPECT_EQ(KCMainUser::sharedInstance()->userId(), 200000001);
    EXPECT_TRUE(alertTitles().empty());

    // Before the feature introduction was shown, the introduction comes instead of the main container.
    KNSettingManager::setFeaturesShowedValue(false);
    // Declared before the observer's token, so the counter that the callback captures by reference
    // is destroyed after it.
    int introductions = 0;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        kFeatureIntroNotification, [&](const base::Notification&) { ++introductions; });
    auto again = openLogin();
    fill(*again, "lina@kelvor.test", "lina2012");
    pressLogin(*again);
    waitUntil([&] { return introductions == 1; });
    // Still 1 from the first sign-in: the introduction replaces the main container and does not
    // come on top of it.
    EXPECT_EQ(mainEntered, 1);
}

TEST_F(LoginControllerTest, WrongPasswordEmptiesThePasswordAndOtherErrorsReturnToTheAccount) {
    auto screen = openLogin();
    fill(*screen, kAccount, "wrongpass");
    pressLogin(*screen);
    waitForAnswers();
    waitUntil([&] { return !alertTitles().empty(); });
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"账号或密码错误"});
    EXPECT_TRUE(screen->emailField()->isEnabled());
    EXPECT_TRUE(screen->activityIndicatorView()->isHidden());
    EXPECT_TRUE(screen->cancelButton()->isHidden());
    EXPECT_DOUBLE_EQ(screen->loginBtn()->alpha(), 1);
    // The two buttons are back side by side, mirrored about x = 160: 229.5 and 90.5 each lie 69.5
    // away from it.
    EXPECT_DOUBLE_EQ(screen->loginBtn()->center().x, 229.5);
    EXPECT_DOUBLE_EQ(screen->forgetPasswordBtn()->center().x, 90.5);
    // Confirming also empties alertTitles(). Without it, the next wait for a dialog would return
    // at once on the old one.
    confirmAlert();
    EXPECT_EQ(screen->passwordField()->text(), "");
    EXPECT_FALSE(screen->loginBtn()->isEnabled());
    EXPECT_TRUE(screen->passwordField()->isFirstResponder());

    auto unknown = openLogin();
    fill(*unknown, "nobody@kelvor.test", "whatever1");
    pressLogin(*unknown);
    waitUntil([&] { return !alertTitles().empty(); });
    confirmAlert();
    // An error other than a wrong password keeps what was typed and sends the focus to the
    // account, since that is the field to correct.
    EXPECT_EQ(unknown->passwordField()->text(), "whatever1");
    EXPECT_TRUE(unknown->emailField()->isFirstResponder());
}

TEST_F(LoginControllerTest, VerificationCodeIsAskedCheckedAndDroppedWithANewAccount) {
    auto screen = openLogin();
    fill(*screen, kCodeAccount, kCodePassword);
    pressLogin(*screen);
    waitUntil([&] { return !alertTitles().empty(); });
    EXPECT_TRUE(screen->isNeedVerifyCode());
    ASSERT_TRUE(screen->verifyCodeUrl());
    // Only the path is looked for, so the check does not depend on the server address in front of
    // it.
    EXPECT_NE(screen->verifyCodeUrl()->find("/captcha/4294967397.jpg"), std::string::npos);
    confirmAlert();
    EXPECT_FALSE(screen->verifyMsgView()->isHidden());
    EXPECT_FALSE(screen->verifyCodeView()->isHidden());
    EXPECT_EQ(screen->loadedVerifyCodeUrl(), screen->verifyCodeUrl());
    // Without a code the box is centred at 74 + 90 / 2 = 119, so asking for one moves it up by 19.
    EXPECT_DOUBLE_EQ(screen->loginMsgView()->center().y, 100);
    EXPECT_DOUBLE_EQ(screen->loginBtn()->center().y, 212.5);
    EXPECT_EQ(screen->passwordField()->text(), "");
    writePicture(*window, "login_verify_code");

    // Without a code: the missing-code text, nothing sent.
    const size_t logins = callsOf("client/login");
    // No field is focused here: the test relies on the confirmed dialog having left the focus in
    // the password field.
    type(kCodePassword);
    EXPECT_FALSE(screen->loginBtn()->isEnabled()) << "the code takes part in the rule";
    pressReturn();
    settle();
    ASSERT_EQ(alertTitles().size(), 1u);
    confirmAlert();
    EXPECT_EQ(callsOf("client/login"), logins);

    // A wrong code: the wrong-code text, and the picture again from the server's URL without a time stamp.
    screen->verifyCodeField()->becomeFirstResponder();
    type("XXXX");
    EXPECT_TRUE(screen->loginBtn()->isEnabled());
    pressLogin(*screen);
    waitUntil([&] { return !alertTitles().empty(); });
    confirmAlert();
    EXPECT_EQ(screen->loadedVerifyCodeUrl(), screen->verifyCodeUrl());
    EXPECT_EQ(screen->verifyCodeField()->text(), "");

    // A tap on the picture loads it anew with a time stamp.
    tap(*screen->verifyCodeView());
    ASSERT_TRUE(screen->loadedVerifyCodeUrl());
    // rfind() with position 0 is a prefix test. The stamp after "&t=" varies, so only the part
    // before it can be compared.
    EXPECT_EQ(screen->loadedVerifyCodeUrl()->rfind(*screen->verifyCodeUrl() + "&t=", 0), 0u);

    // The right code signs in.
    screen->passwordField()->becomeFirstResponder();
    type(kCodePassword);
    screen->verifyCodeField()->becomeFirstResponder();
    type("7K3M");
    pressLogin(*screen);
    waitUntil([&] { return mainEntered == 1; });
    EXPECT_EQ(sent("client/login", "verifycode"), "7K3M");

    // Another account on a screen that asked for a code hides the code box and sends without one.
    auto other = openLogin();
    fill(*other, kCodeAccount, kCodePassword);
    pressLogin(*other);
    waitUntil([&] { return !alertTitles().empty(); });
    confirmAlert();
    other->emailField()->becomeFirstResponder();
    // size() counts bytes, which equals the number of characters only because this account is
    // plain ASCII. A longer encoding would ask for too many backspaces.
    backspace(static_cast<int>(std::string(kCodeAccount).size()));
    type(kAccount);
    settle();
    EXPECT_FALSE(other->isNeedVerifyCode());
    EXPECT_TRUE(other->verifyMsgView()->isHidden());
    other->passwordField()->becomeFirstResponder();
    type(kPassword);
    pressLogin(*other);
    // The count is 2 because the first screen in this test has already signed in once.
    waitUntil([&] { return mainEntered == 2; });
    // The parameter is missing altogether, not sent empty, although the sign-in before this one
    // carried a code.
    EXPECT_EQ(sent("client/login", "verifycode"), std::nullopt);
}

TEST_F(LoginControllerTest, FrozenAccountOffersTheUnfreezePage) {
    auto screen = openLogin();
    fill(*screen, "zhangwei@kelvor.test", "zhangwei88");
    pressLogin(*screen);
    waitUntil([&] { return !alertTitles().empty(); });
    EXPECT_EQ(alertTitles(), std::vector<std::string>{
                                 "您的帐号由于存在安全问题，已被暂时冻结。请解冻或联系客服（400-898-7000）处理！"});
    confirmAlert(); // "解冻"
    ASSERT_EQ(webPages.size(), 1u);
    EXPECT_FALSE(webPages[0].empty());
    // The screen made by the fixture's hook is given no title there, so this one was set by the
    // code that opened the page.
    EXPECT_EQ(topScreen()->title(), "账号解冻");
}

TEST_F(LoginControllerTest, CancelWhileSendingLeavesNoDialogAndAnEditableForm) {
    server.failNext("client/login", server::Fault::Stall);
    auto screen = openLogin();
    fill(*screen, kAccount, kPassword);
    pressLogin(*screen);
    // Waiting until the server holds the request makes sure the cancel falls in the middle of
    // sending and not before it.
    ASSERT_TRUE(server.waitForStalled(1));
    ASSERT_FALSE(screen->cancelButton()->isHidden());
    tap(*screen->cancelButton());
    EXPECT_TRUE(screen->emailField()->isEnabled());
    EXPECT_TRUE(screen->passwordField()->isFirstResponder());
    EXPECT_TRUE(screen->cancelButton()->isHidden());
    EXPECT_TRUE(screen->activityIndicatorView()->isHidden());
    // The account and password are right, so the late answer would sign the user in if it were
    // still acted on. Releasing it after the cancel shows that it is dropped without a dialog or a
    // change of screen.
    server.releaseStalled();
    waitForAnswers();
    settle();
    EXPECT_TRUE(alertTitles().empty());
    EXPECT_EQ(mainEntered, 0);
}

TEST_F(LoginControllerTest, ForgottenPasswordOpensTheResetPage) {
    auto screen = openLogin();
    tap(*screen->forgetPasswordBtn());
    // The reset page is opened by route and recorded in opened, unlike the unfreeze page, which
    // goes through the web page hook. The assertion guards the back() calls below.
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().route, "KNRegistrationViewController");
    EXPECT_EQ(opened.back().params["type"].asInt64(), 1);
}

} // namespace
