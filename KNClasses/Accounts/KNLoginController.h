#pragma once
// The sign-in form: account (e-mail, phone number or user name), password and, once the server asked for
// one, a verification code shown as a picture. It sends "client/login" through KCClientLoginRequest, answers
// the login service's error codes with its own dialogs, and after a success hands over to the registration
// guide (new members) or the start-up chain and the main container.
//
// States: idle; sending (fields and buttons disabled, the "正在登录..." badge and a cancel button in place of
// the back button); and, across both, code needed, which lasts until the account changes away from the one of
// the last attempt.
//
// Main thread only.

#include "KNClasses/Accounts/KNLoginEmailPromptView.h"
#include "KNClasses/Accounts/KNRegisterStepViewController.h"
#include "KNClasses/Accounts/KNUserGuideMgr.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCError.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNLoginController : public KNRegisterStepViewController,
                          public KNNavigationViewControllerDelegate,
                          public KPLoginEmailPromptDelegate,
                          public KNUserGuideDelegate {
public:
    static constexpr std::string_view kTitle = "登录";
    static constexpr std::string_view kEmptyAccountText = "帐号/密码不能为空";
    static constexpr std::string_view kFrozenTitlePrefix = "您的帐号由于存在安全问题，已被暂时冻结。请解冻或联系客服（";
    static constexpr std::string_view kFrozenTitleSuffix = "）处理！";
    static constexpr std::string_view kServicePhone = "400-898-7000";
    static constexpr std::string_view kUnfreezeTitle = "解冻";
    static constexpr std::string_view kUnfreezePageTitle = "账号解冻";
    static constexpr std::string_view kSendingText = "正在登录...";
    // Typed in both fields, it clears the splash resources instead of signing in.
    static constexpr std::string_view kMaintenanceWord = "mopsal4twek";
    static constexpr std::string_view kFindPasswordActionCode = "10501";
    static constexpr std::string_view kFindPasswordScreen = "KNRegistrationViewController";

    static constexpr int64_t kWrongPasswordCode = 10002;
    static constexpr int64_t kFrozenCode = 10003;
    static constexpr int64_t kNeedVerifyCode = 10006;
    static constexpr int64_t kWrongVerifyCodeTextCode = 40006;
    static constexpr int64_t kMissingVerifyCodeTextCode = 40007;

    static constexpr double kLoginButtonCentreX = 229.5;
    static constexpr double kForgetButtonCentreX = 90.5;
    static constexpr double kButtonsCentreY = 195.5;
    static constexpr double kButtonsCentreYWithCode = 212.5;
    static constexpr double kButtonsCentreYAfterCode = 176.5;

    KNLoginController();
    ~KNLoginController() override;

    void initWithParams(const base::Value& params) override { (void)params; }
    void setUserDefaultEmail(std::optional<std::string> email) { defaultEmail_ = std::move(email); }

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void kelvorViewDidUnload() override;

    void goAction();
    // As the new-user guide's delegate: its first step replaces the whole stack of the root navigation
    // controller; anything else is ignored.
    void userguideResponseWithObject(const std::shared_ptr<ui::ViewController>& step) override;
    void goLogin();
    void cancelAction();
    void findPassword();
    void reloadVerifyCode();

    // --- The completion list
    void SelectEmailAddress(const std::string& address) override;

    // --- Fields
    bool shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                       std::string_view replacement) override;
    bool textFieldShouldClear(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;
    void textFieldDidEndEditing(ui::TextField& textField) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

    const std::shared_ptr<ui::TextField>& emailField() const { return emailField_; }
    const std::shared_ptr<ui::TextField>& passwordField() const { return passwordField_; }
    const std::shared_ptr<ui::TextField>& verifyCodeField() const { return verifyCodeField_; }
    const ui::ImageViewPtr& loginMsgView() const { return loginMsgView_; }
    const ui::ImageViewPtr& verifyMsgView() const { return verifyMsgView_; }
    const ui::ImageViewPtr& verifyCodeView() const { return verifyCodeView_; }
    const std::optional<std::string>& verifyCodeUrl() const { return verifyCodeUrl_; }
    const ui::ButtonPtr& cancelButton() const { return cancelButton_; }
    const ui::ButtonPtr& forgetPasswordBtn() const { return forgetPasswordBtn_; }
    const ui::ButtonPtr& loginBtn() const { return loginBtn_; }
    bool isNeedVerifyCode() const { return isNeedVerifyCode_; }
    const std::shared_ptr<KNLoginEmailPromptView>& loginEmailPromptView() const { return loginEmailPromptView_; }
    const ui::ViewPtr& activityIndicatorView() const { return activityIndicatorView_; }
    const std::optional<std::string>& lastUsername() const { return lastUsername_; }
    // The URL the code picture was last loaded from.
    const std::optional<std::string>& loadedVerifyCodeUrl() const { return loadedVerifyCodeUrl_; }

private:
    std::weak_ptr<KNLoginController> weakSelf();
    void accountTextChanged();
    void setFormEnabled(bool enabled);
    void restoreForm();
    void loginSucceeded();
    void loginFailed(const KCError& error);
    void showVerifyCode();
    void loadVerifyCodeFrom(const std::string& url);
    void setButtonsCentreY(double y);
    static bool isFilled(const std::shared_ptr<ui::TextField>& field);

    std::shared_ptr<ui::TextField> emailField_;
    std::shared_ptr<ui::TextField> passwordField_;
    ui::ImageViewPtr loginMsgView_;
    ui::ImageViewPtr verifyMsgView_;
    std::shared_ptr<ui::TextField> verifyCodeField_;
    ui::ImageViewPtr verifyCodeView_;
    std::optional<std::string> verifyCodeUrl_;
    std::optional<std::string> loadedVerifyCodeUrl_;
    ui::ButtonPtr cancelButton_;
    ui::ButtonPtr forgetPasswordBtn_;
    ui::ButtonPtr loginBtn_;
    bool isNeedVerifyCode_ = false;
    std::shared_ptr<KNLoginEmailPromptView> loginEmailPromptView_;
    ui::ViewPtr activityIndicatorView_;
    std::optional<std::string> lastUsername_;
    // The request in flight, kept so that a cancel reaches it.
    std::shared_ptr<KCClientLoginRequest> loginRequest_;
    std::optional<std::string> defaultEmail_;
};
