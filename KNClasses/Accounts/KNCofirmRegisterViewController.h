#pragma once
// The code step of the phone registration ("填写验证码"): the member types the SMS code, the number is
// registered without a password, the client signs in with the password the server generated and the guide
// moves on to the name step. The code can be sent again once a 60-second countdown has run out.
//
// Opened by the guide with {"phoneNumber", "areaCode", "isUploadAddreebook"}. Subclasses (the code check of
// the location-based groups) keep the layout, countdown and resend and replace the registration.
//
// Main thread only.

#include "KNClasses/Accounts/KNRegisterStepViewController.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCClientRegisterRequest.h"

#include "platform/base/Timer.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>
#include <string_view>

class KNCofirmRegisterViewController : public KNRegisterStepViewController {
public:
    static constexpr std::string_view kTitle = "填写验证码";
    static constexpr int kCountdownSeconds = 60;
    static constexpr size_t kMaxCodeLength = 5;
    static constexpr int kActivityIndicatorTag = 8888;
    static constexpr std::string_view kResendTitle = "重新获取";
    static constexpr std::string_view kEmptyCodeText = "请填写验证码";
    static constexpr std::string_view kResendFailedText = "验证码获取失败";
    static constexpr std::string_view kLoginFailedText = "请求失败，请重试";
    static constexpr std::string_view kLoginScreen = "login";

    void initWithParams(const base::Value& params) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void kelvorViewDidUnload() override;

    virtual void goNextButtonAction();
    void goLogin();
    void handlerTimerButtonEvent();

    // --- Countdown
    void startTimer();
    void handlerTimer();
    void invalidateTimer();
    bool isTimerRunning() const { return my30sTimer_.isValid(); }
    int secondCnt() const { return secondCnt_; }

    void showWaitView(const std::shared_ptr<ui::HUD>& hud);
    void cancelWaitView(const std::shared_ptr<ui::HUD>& hud);

    // --- The code field
    bool shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                       std::string_view replacement) override;
    bool textFieldShouldClear(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;

    // "你的手机：<area code> <first six>****<eleventh>".
    static std::string maskedNumber(std::string_view areaCode, std::string_view phoneNumber);

    const std::string& phoneNumber() const { return phoneNumber_; }
    void setPhoneNumber(std::string number) { phoneNumber_ = std::move(number); }
    const std::string& areaCode() const { return areaCode_; }
    void setAreaCode(std::string code) { areaCode_ = std::move(code); }
    const std::shared_ptr<ui::TextField>& verifyCode() const { return verifyCode_; }
    const ui::ButtonPtr& nextButton() const { return nextButton_; }
    const ui::ButtonPtr& timerButton() const { return timerButton_; }
    const ui::ViewPtr& activityIndicatorView() const { return activityIndicatorView_; }
    const ui::LabelPtr& phoneNumLabel() const { return phoneNumLabel_; }
    const std::shared_ptr<ui::HUD>& progressHD() const { return progressHD_; }
    const std::string& initialPassword() const { return initialPassword_; }

private:
    ui::ViewPtr getActivityIndicatorView(const gfx::Rect& frame);
    void showTimerButtonAgain();
    void registered(const base::Value& reply);
    void registrationRefused(KCClientRegisterRequest::RegisterResult result, const std::string& message);
    void loggedIn();

    std::string phoneNumber_;
    std::string areaCode_;
    ui::LabelPtr phoneNumLabel_;
    ui::LabelPtr descLabel_;
    std::shared_ptr<ui::TextField> verifyCode_;
    ui::ButtonPtr timerButton_;
    ui::ButtonPtr nextButton_;
    base::Timer my30sTimer_;
    int secondCnt_ = 0;
    std::shared_ptr<KCClientLoginRequest> loginRequest_;
    std::shared_ptr<KCClientRegisterRequest> registerWithVerifyRequest_;
    std::shared_ptr<KCClientRegisterRequest> registerGetVerifyCodeRequest_;
    std::shared_ptr<ui::HUD> progressHD_;
    ui::ViewPtr activityIndicatorView_;
    ui::ImageViewPtr verifyCodeView_;
    bool isUploadAddreebook_ = false;
    std::string initialPassword_;
};
