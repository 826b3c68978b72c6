#pragma once
// The password screen: a member registered by phone sets a password of their own (mode 0; the old password
// sent is the one the server generated at registration), any member changes it (mode 1). After the server
// accepted it the member is signed out, then either signed in again with the new password and shown the main
// container, or returned to the login guide.
//
// Main thread only.

#include "KNClasses/Accounts/KNRegisterStepViewController.h"

#include "KCCommon/KCChangePasswordRequest.h"
#include "KCCommon/KCClientLoginRequest.h"

#include "platform/ui/Label.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class KNChangepassowrdViewController : public KNRegisterStepViewController {
public:
    enum Mode : int32_t { kModeSetPassword = 0, kModeChangePassword = 1 };

    static constexpr size_t kMaxPasswordLength = 20;
    static constexpr size_t kMinNewPasswordLength = 8;
    static constexpr size_t kMinOldPasswordLength = 6;
    static constexpr std::string_view kOldTooShortText = "当前密码位数不足6位";
    static constexpr std::string_view kNewTooShortText = "密码必须为8位至20位";
    static constexpr std::string_view kMismatchText = "新密码两次输入不一致";
    static constexpr std::string_view kChangedText = "成功设置新密码，下次请用新密码登录。";
    static constexpr std::string_view kReloginText = "密码修改成功，正在登录";
    static constexpr std::string_view kReloginFailedText = "登录失败，请重新登录。";
    static constexpr std::string_view kLoginScreen = "login";

    KNChangepassowrdViewController(int32_t mode, bool relogin);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void kelvorViewDidUnload() override;

    void updateOkButtonStatus();
    // The confirm button and every field's return key.
    void goNextButtonAction();
    void changePwd();
    void relogin(const std::string& account, const std::string& password);
    void showWaitView(const std::shared_ptr<ui::HUD>& hud);
    void cancelWaitView(const std::shared_ptr<ui::HUD>& hud);

    bool shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                       std::string_view replacement) override;
    bool textFieldShouldClear(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;

    int32_t mode() const { return mode_; }
    bool needRelogin() const { return relogin_; }
    const std::shared_ptr<ui::TextField>& oldpassword() const { return oldpassword_; }
    const std::shared_ptr<ui::TextField>& password1() const { return password1_; }
    const std::shared_ptr<ui::TextField>& password2() const { return password2_; }
    const ui::ButtonPtr& okButton() const { return navBar()->rightButton(); }
    const std::shared_ptr<ui::HUD>& progressHD() const { return progressHD_; }
    const std::shared_ptr<ui::HUD>& progressLoginHD() const { return progressLoginHD_; }

private:
    std::shared_ptr<ui::TextField> makePasswordField(const gfx::Rect& frame, std::string placeholder);
    // The stored value of a field: what it would hold after the member's last edit.
    std::string* valueOf(const ui::TextField& field);
    void passwordChanged(const std::string& newPassword);

    int32_t mode_;
    bool relogin_;
    std::string oldpwdvalue_;
    std::string newpwd1value_;
    std::string newpwd2value_;
    ui::LabelPtr descLabel_;
    ui::ImageViewPtr oldPasswordsFieldView_;
    ui::ImageViewPtr curPasswordsFieldView_;
    std::shared_ptr<ui::TextField> oldpassword_;
    std::shared_ptr<ui::TextField> password1_;
    std::shared_ptr<ui::TextField> password2_;
    std::shared_ptr<ui::HUD> progressHD_;
    std::shared_ptr<ui::HUD> progressLoginHD_;
    std::shared_ptr<KCChangePasswordRequest> changeRequest_;
    std::shared_ptr<KCClientLoginRequest> loginRequest_;
};
