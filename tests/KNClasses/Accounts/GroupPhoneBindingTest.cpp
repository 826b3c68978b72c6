// Binding a phone for group creation on the registration screens' layout, against the stand-in server: the
// number step's own checks, the binding code request, the code step's binding and the way back to the opener.
#include "KNClasses/Accounts/KNGroupBandMobileViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "tests/KNClasses/Accounts/RegisterFixture.h"

#include <gtest/gtest.h>

namespace {

using registertest::RegisterTest;

// Puts the number step on top of an opener screen, so that a finished binding has somewhere to
// return to. The callback handed to the step counts its runs in bound.
class GroupPhoneBindingTest : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        signIn(registertest::kNewMember);
        // The opener becomes the root before the number step is pushed; the stack is then opener,
        // number step and, later, the code step.
        opener = KNBaseViewController::make<KNNavigationViewController>();
        showRoot(opener);
        numberStep = KNBaseViewController::make<KNGroupBandMobileViewController>();
        numberStep->initWithGroupCreationGuideItem(guideItem, [this] { ++bound; });
        push(numberStep);
    }

    // Null while another screen is on top, which makes it usable as the condition to wait for.
    std::shared_ptr<KNGroupConfirmRegisterViewController> codeStep() const {
        return std::dynamic_pointer_cast<KNGroupConfirmRegisterViewController>(topScreen());
    }

    std::shared_ptr<KNGroupCreationGuideItem> guideItem = std::make_shared<KNGroupCreationGuideItem>();
    std::shared_ptr<KNNavigationViewController> opener;
    std::shared_ptr<KNGroupBandMobileViewController> numberStep;
    int bound = 0;
};

TEST_F(GroupPhoneBindingTest, NumberAndTermsAreCheckedBeforeAnythingIsSent) {
    EXPECT_EQ(numberStep->title(), "绑定手机");
    struct Case {
        const char* number;
        bool termsAccepted;
        const char* message;
    };
    // The first row breaks both rules and shows the number's message, which proves the order of
    // the checks. The second number has ten digits; the third has eleven characters, one of them a
    // comma. The last number is accepted, so the terms are what is left to complain about.
    const Case cases[] = {
        {"12900001111", false, "手机号输入有误,请重新输入"}, // the number is looked at before the terms
        {"1390000111", true, "手机号输入有误,请重新输入"},
        {"18,00001111", true, "手机号输入有误,请重新输入"},
        {"13900001111", false, "请勾选“已阅读并将遵守凯沃网服务条款”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        numberStep->phoneNumberField()->setText(c.number);
        // The box keeps its state from the row before and a tap flips it, so it is tapped just
        // when the state differs from the wanted one.
        if (numberStep->descLabel4kvService()->isChecked() != c.termsAccepted) {
            tap(*numberStep->descLabel4kvService());
        }
        numberStep->goRegister();
        settle();
        EXPECT_EQ(alertTitles(), std::vector<std::string>{c.message});
        // Closes the alert, or the next row would find two titles.
        confirmAlert();
    }
    EXPECT_EQ(callsOf("user/verifyMobileBind"), 0u);
}

TEST_F(GroupPhoneBindingTest, TheCodeBindsThePhoneRunsTheCallbackOnceAndReturnsToTheOpener) {
    // A known starting value, so the later check can tell that the binding left it alone.
    KNSettingManager::setUserRegisterStep(0);
    numberStep->phoneNumberField()->setText("13900001111");
    // Holding the reply back keeps the request open long enough to see the controls disabled.
    server.failNext("user/verifyMobileBind", server::Fault::Stall);
    numberStep->goRegister();
    ASSERT_TRUE(server.waitForStalled(1));
    EXPECT_FALSE(numberStep->phoneNumberField()->isEnabled()) << "controls wait with the request";
    server.releaseStalled();
    waitUntil([&] { return codeStep() != nullptr; });
    EXPECT_EQ(sent("user/verifyMobileBind", "phone_number"), "13900001111");
    EXPECT_TRUE(numberStep->phoneNumberField()->isEnabled());

    const auto code = codeStep();
    EXPECT_EQ(code->areaCode(), "+86");
    // The first six digits and the last one stay, and four stars cover the rest: 13900001111
    // becomes 139000****1.
    EXPECT_EQ(code->phoneNumLabel()->text(), "你的手机：+86 139000****1");
    EXPECT_EQ(code->groupCreationGuideItem(), guideItem);
    EXPECT_EQ(KNSettingManager::userRegisterStep(), 0) << "a binding is no registration";
    writePicture(*window, "group_bind_phone_code");

    // An empty code is refused here; a wrong one by the server, whose word shows.
    code->goNextButtonAction();
    settle();
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"请填写验证码"});
    confirmAlert();
    EXPECT_EQ(callsOf("user/bindMobile"), 0u);
    code->verifyCode()->setText("99999");
    code->goNextButtonAction();
    waitForRequests(1);
    // The refused code neither runs the callback nor leaves the screen, so the member can try
    // again on the same step.
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(topScreen(), code);

    code->verifyCode()->setText("20130");
    code->goNextButtonAction();
    waitUntil([&] { return topScreen() == opener; });
    EXPECT_EQ(sent("user/bindMobile", "verify_code"), "20130");
    EXPECT_EQ(bound, 1);
    // Both steps have left the stack, not just the code step.
    EXPECT_EQ(root->viewControllers().size(), 1u);
}

TEST_F(GroupPhoneBindingTest, ARefusedNumberShowsTheServersWordAndGivesTheControlsBack) {
    numberStep->phoneNumberField()->setText("13900001111");
    // The fault applies to the next call of this method, so the request is sent and comes back as
    // an error.
    server.failNext("user/verifyMobileBind", server::Fault::ServerError);
    numberStep->goRegister();
    waitForRequests(1);
    EXPECT_EQ(alertTitles().size(), 1u);
    // A failed request has to enable the controls again, or the member could not correct the
    // number and retry.
    EXPECT_TRUE(numberStep->nextButton()->isEnabled());
    EXPECT_TRUE(numberStep->phoneNumberField()->isEnabled());
    EXPECT_EQ(topScreen(), numberStep);
}

} // namespace
