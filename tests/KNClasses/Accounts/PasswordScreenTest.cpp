// The password screen: the limits of its fields and the confirm button, the local checks, the change on the
// stand-in server and what follows it (signing in again, or the login guide), and the failures.
#include "KNClasses/Accounts/KNChangepassowrdViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"

#include "server/Fault.h"
#include "tests/KNClasses/Accounts/RegisterFixture.h"

#include <gtest/gtest.h>

namespace {

using registertest::RegisterTest;

constexpr int64_t kSignedInMember = 200000001;
constexpr const char* kSignedInAccount = "xiaoming@kelvor.test";
constexpr const char* kSignedInPassword = "xiaoming123";

class PasswordScreenTest : public RegisterTest {
protected:
    // Sets entries on the FakeNavigation that the base constructor has already installed. The two
    // counters tell where a flow ended: loginGuides after a plain change, mainScreens after a new
    // sign-in.
    PasswordScreenTest() {
        navigation->onShowLoginGuide = [this] { ++loginGuides; };
        navigation->onShowMain = [this] { ++mainScreens; };
    }
    // The base SetUp comes first because signIn asks the started server for a session. The account
    // name is set as well, since the sign-in that follows a change with relogin sends it as
    // `user`.
    void SetUp() override {
        RegisterTest::SetUp();
        signIn(kSignedInMember);
        KCMainUser::sharedInstance()->setLoginAccount(std::string(kSignedInAccount));
        showRoot();
    }
    std::shared_ptr<KNChangepassowrdViewController> openScreen(int32_t mode, bool relogin) {
        auto screen = KNBaseViewController::make<KNChangepassowrdViewController>(mode, relogin);
        push(screen);
        return screen;
    }
    // Types into each field in turn (mode 1 starts in the current-password field).
    void fill(KNChangepassowrdViewController& screen, const std::string& old, const std::string& first,
              const std::string& second) {
        // Mode kModeSetPassword has no current-password field, so `old` is dropped there and its
        // tests pass an empty string. Each field is focused before typing because type sends its
        // text to the keyboard, not to a given field.
        if (screen.oldpassword()) {
            screen.oldpassword()->becomeFirstResponder();
            type(old);
        }
        screen.password1()->becomeFirstResponder();
        type(first);
        screen.password2()->becomeFirstResponder();
        type(second);
    }

    int loginGuides = 0;
    int mainScreens = 0;
};

TEST_F(PasswordScreenTest, FieldsStopAtTwentyCharactersInEveryMode) {
    auto screen = openScreen(KNChangepassowrdViewController::kModeChangePassword, false);
    EXPECT_TRUE(screen->oldpassword()->isFirstResponder());
    writePicture(*window, "password_change");
    for (const auto& field : {screen->oldpassword(), screen->password1(), screen->password2()}) {
        field->becomeFirstResponder();
        type(std::string(21, 'a'));
        EXPECT_EQ(field->text(), std::string(20, 'a'));
    }
    auto setScreen = openScreen(KNChangepassowrdViewController::kModeSetPassword, false);
    EXPECT_EQ(setScreen->oldpassword(), nullptr);
    EXPECT_TRUE(setScreen->password1()->isFirstResponder());
    writePicture(*window, "password_set");
}

TEST_F(PasswordScreenTest, ConfirmButtonAndChecksFollowTheFields) {
    struct Case {
        const char* old;
        const char* first;
        const char* second;
        bool enabled;
        const char* message;
    };
    // Each row fails one check: a current password of 5 characters, then a new one of 7, then two
    // new ones of 8 that differ in the last letter. The last row has the button enabled, since the
    // button follows the lengths; the two texts are compared on confirmation.
    const Case cases[] = {
        {"12345", "abcdefgh", "abcdefgh", false, "当前密码位数不足6位"},
        {"123456", "abcdefg", "abcdefg", false, "密码必须为8位至20位"},
        {"123456", "abcdefgh", "abcdefgx", true, "新密码两次输入不一致"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto screen = openScreen(KNChangepassowrdViewController::kModeChangePassword, false);
        fill(*screen, c.old, c.first, c.second);
        EXPECT_EQ(screen->okButton()->isEnabled(), c.enabled);
        EXPECT_DOUBLE_EQ(screen->okButton()->alpha(), c.enabled ? 1.0 : 0.5);
        // The return key confirms whatever the button's state.
        pressReturn();
        settle();
        EXPECT_EQ(alertTitles(), std::vector<std::string>{c.message});
        confirmAlert();
    }
    EXPECT_EQ(callsOf("user/changePassword"), 0u);

    // Clearing the confirmation counts as an edit to the empty text.
    auto screen = openScreen(KNChangepassowrdViewController::kModeSetPassword, false);
    fill(*screen, "", "abcdefgh", "abcdefgh");
    EXPECT_TRUE(screen->okButton()->isEnabled());
    screen->textFieldShouldClear(*screen->password2());
    EXPECT_FALSE(screen->okButton()->isEnabled());
}

TEST_F(PasswordScreenTest, SettingAPasswordSendsTheGeneratedOneThenReturnsToTheLoginGuide) {
    // No current password is typed in this mode, so the one stored by setVerityCode has to arrive
    // as `old_password`. It is the member's password on the server, so the change is accepted.
    KNSettingManager::setVerityCode(kSignedInPassword);
    KNSettingManager::setLoginByVerifyCode(true);
    auto screen = openScreen(KNChangepassowrdViewController::kModeSetPassword, false);
    fill(*screen, "", "newsecret1", "newsecret1");
    tap(*screen->okButton());
    EXPECT_FALSE(screen->password1()->isEnabled());
    waitForRequests(1);
    EXPECT_EQ(sent("user/changePassword", "old_password"), kSignedInPassword);
    EXPECT_EQ(sent("user/changePassword", "new_password"), "newsecret1");
    EXPECT_EQ(sent("user/changePassword", "vc_flag"), "0");
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"成功设置新密码，下次请用新密码登录。"});
    // Success alone leaves the member signed in. The sign-out and the login guide hang on the
    // confirmation of the alert, hence the same check before and after confirmAlert.
    EXPECT_TRUE(KCMainUser::sharedInstance()->checkLoginInfo());

    confirmAlert();
    EXPECT_FALSE(KCMainUser::sharedInstance()->checkLoginInfo());
    EXPECT_EQ(loginGuides, 1);
    EXPECT_EQ(mainScreens, 0);
    // Confirming left nobody signed in. The same member is signed in again so that the flag is
    // read for the member it was set for; the change must have switched it from true to false.
    signIn(kSignedInMember);
    EXPECT_FALSE(KNSettingManager::loginByVerifyCode());
}

TEST_F(PasswordScreenTest, ChangingWithReloginSignsInWithTheNewPassword) {
    auto screen = openScreen(KNChangepassowrdViewController::kModeChangePassword, true);
    fill(*screen, kSignedInPassword, "newsecret2", "newsecret2");
    tap(*screen->okButton());
    waitForRequests(1);
    confirmAlert();
    // The confirmation leads to a second request, client/login, whose answer opens the main
    // screen. Waiting for the counter covers that round trip, whereas confirmAlert ends after one
    // settle.
    waitUntil([&] { return mainScreens > 0; });
    EXPECT_EQ(sent("client/login", "user"), kSignedInAccount);
    EXPECT_EQ(sent("client/login", "password"), NSStringEx::md5("newsecret2"));
    EXPECT_TRUE(KCMainUser::sharedInstance()->checkLoginInfo());
    EXPECT_EQ(loginGuides, 0);
    EXPECT_TRUE(alertTitles().empty());
}

TEST_F(PasswordScreenTest, RefusedChangeKeepsTheMemberAndAFailedSignInLeadsToTheLoginScreen) {
    auto screen = openScreen(KNChangepassowrdViewController::kModeChangePassword, true);
    // "wrongpass" has 9 characters, so it gets past the local minimum of 6 and the refusal comes
    // from the server. The test pins down that the alert is not the success text and leaves its
    // wording open.
    fill(*screen, "wrongpass", "newsecret3", "newsecret3");
    tap(*screen->okButton());
    waitForRequests(1);
    ASSERT_EQ(alertTitles().size(), 1u);
    EXPECT_NE(alertTitles()[0], "成功设置新密码，下次请用新密码登录。");
    EXPECT_TRUE(screen->password1()->isEnabled());
    EXPECT_TRUE(KCMainUser::sharedInstance()->checkLoginInfo());
    confirmAlert();

    screen->oldpassword()->setText(kSignedInPassword);
    // Set before the change is sent, because the login follows once the success alert is
    // confirmed. The fault is bound to client/login, so the change itself goes through; both
    // new-password fields still hold newsecret3 from the first try.
    server.failNext("client/login", server::Fault::error(10001, "wrong"));
    screen->goNextButtonAction();
    waitForRequests(1);
    confirmAlert();
    waitUntil([&] { return !alertTitles().empty(); });
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"登录失败，请重新登录。"});
    EXPECT_FALSE(KCMainUser::sharedInstance()->checkLoginInfo());
    confirmAlert();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].route, "login");
    EXPECT_EQ(mainScreens, 0);
}

} // namespace
