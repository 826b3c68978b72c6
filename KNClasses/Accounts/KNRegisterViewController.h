#pragma once
// The number step of the phone registration ("填写手机号"): the member types an eleven-character number,
// agrees to the terms, chooses whether the address book may be uploaded, and the server sends an SMS code;
// the guide then opens the code step. A number that already has an account leads to the sign-in screen.
//
// Subclasses (the phone binding of the location-based groups) keep the layout and replace the sending and
// the messages.
//
// Main thread only.

#include "KNClasses/Accounts/KNRegisterStepViewController.h"
#include "KNClasses/Floors/Components/Widgets/CheckButton.h"

#include "KCCommon/KCClientRegisterRequest.h"

#include <memory>
#include <string_view>

class KNRegisterViewController : public KNRegisterStepViewController {
public:
    static constexpr std::string_view kTitle = "填写手机号";
    static constexpr std::string_view kAreaCode = "+86";
    static constexpr size_t kNumberLength = 11;
    static constexpr std::string_view kEmptyNumberText = "请输入11位手机号码";
    static constexpr std::string_view kBadNumberText = "手机号不符合规范,请重新输入";
    static constexpr std::string_view kTermsNotAcceptedText = "请勾选“已阅读并将遵守凯沃网服务条款”";
    static constexpr std::string_view kNoNetworkText = "网络不给力，请稍后再试";
    static constexpr std::string_view kTermsPath = "/privacy.jsp?client=1";

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void kelvorViewDidUnload() override;

    virtual void goRegister();
    void goToWebControl();
    virtual void showWaitView();
    virtual void cancelWaitView();

    // --- The number field
    bool shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                       std::string_view replacement) override;
    bool textFieldShouldClear(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;

    const ui::ButtonPtr& nextButton() const { return nextButton_; }
    const std::shared_ptr<ui::TextField>& phoneNumberField() const { return phoneNumberField_; }
    const ui::ImageViewPtr& registerMsgView() const { return registerMsgView_; }
    const CheckButtonPtr& checkButton() const { return checkButton_; }
    const std::shared_ptr<ui::HUD>& progressHD() const { return progressHD_; }
    const CheckButtonPtr& descLabel4kvService() const { return descLabel4kvService_; }
    const ui::ButtonPtr& kvServiceButton() const { return kvServiceButton_; }
    const std::shared_ptr<KCClientRegisterRequest>& registerRequest() const { return registerRequest_; }

private:
    void setControlsEnabled(bool enabled);
    void verifyCodeSent(const std::string& number);
    void verifyCodeFailed(const KCError& error, const std::string& number);

    ui::ButtonPtr nextButton_;
    std::shared_ptr<ui::TextField> phoneNumberField_;
    ui::ImageViewPtr registerMsgView_;
    CheckButtonPtr checkButton_;
    std::shared_ptr<ui::HUD> progressHD_;
    CheckButtonPtr descLabel4kvService_;
    ui::ButtonPtr kvServiceButton_;
    std::shared_ptr<KCClientRegisterRequest> registerRequest_;
};
