#pragma once
// What both single-sign-on screens share: the panels that replace one another in front (preparing, the
// sign-in form, authorising, and an error panel with a retry) and the sign-in form itself, with the e-mail
// completion list, the login animation and cancel, and the verification code picture the server may demand.
// A screen of either form derives from it, adds its own panels and decides what a successful sign-in leads to.
//
// Not for: either form's requests and answers to the calling application (the subclasses).
//
// Main thread only.

#include "KNClasses/Accounts/KNLoginEmailPromptView.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCError.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct KNSSOInfo;

class KNAuthorizeFormViewController : public KNNavigationViewController,
                                      public ui::TextFieldDelegate,
                                      public KPLoginEmailPromptDelegate {
public:
    static constexpr std::string_view kTitle = "授权";
    static constexpr std::string_view kEmptyAccountText = "帐号/密码不能为空";
    static constexpr std::string_view kErrorText = "授权失败，请再试一次";
    static constexpr std::string_view kTryAgainTitle = "再试一次";
    static constexpr std::string_view kPreparingText = "正在准备授权界面...";
    static constexpr std::string_view kAuthorizingText = "正在授权...";
    static constexpr std::string_view kSigningInText = "正在登录...";
    static constexpr int kActivitySpinnerTag = 8888;
    // Server codes of the native sign-in, and the key-value texts of the code field.
    static constexpr int64_t kWrongPasswordCode = 10002;
    static constexpr int64_t kVerifyCodeNeededCode = 10006;
    static constexpr int64_t kVerifyCodeAgainTextCode = 40006;
    static constexpr int64_t kVerifyCodeEmptyTextCode = 40007;

    explicit KNAuthorizeFormViewController(std::shared_ptr<KNSSOInfo> ssoInfo);
    ~KNAuthorizeFormViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;
    bool shouldAutorotate() const override { return false; }
    unsigned supportedInterfaceOrientations() const override { return ui::InterfaceOrientationMaskPortrait; }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

    // --- Actions
    void goAction();
    void cancelAction();
    virtual void tryAgainAction() = 0;
    virtual void backAction() = 0;
    void registAction();
    void reloadVerifyCode();
    void buttonDisappearAnimation();
    void showActivity();
    std::shared_ptr<ui::View> getActivityIndicatorView();

    // --- The completion list
    void SelectEmailAddress(const std::string& address) override;

    // --- Text fields
    bool shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                       std::string_view replacement) override;
    bool textFieldShouldClear(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;
    void textFieldDidEndEditing(ui::TextField& textField) override;

    // --- State
    const std::shared_ptr<KNSSOInfo>& ssoInfo() const { return ssoInfo_; }
    bool isNeedVerifyCode() const { return isNeedVerifyCode_; }
    const std::optional<std::string>& lastAccount() const { return lastAccount_; }
    const std::optional<std::string>& lastPassword() const { return lastPassword_; }
    const std::string& verifyCodeUrl() const { return verifyCodeUrl_; }
    const std::shared_ptr<KCClientLoginRequest>& loginRequest() const { return loginRequest_; }

    // --- Views
    const std::shared_ptr<ui::TextField>& emailField() const { return emailField_; }
    const std::shared_ptr<ui::TextField>& passwordField() const { return passwordField_; }
    const std::shared_ptr<ui::TextField>& verifyCodeField() const { return verifyCodeField_; }
    const std::shared_ptr<ui::ImageView>& loginMsgView() const { return loginMsgView_; }
    const std::shared_ptr<ui::ImageView>& verifyMsgView() const { return verifyMsgView_; }
    const std::shared_ptr<ui::ImageView>& verifyCodeView() const { return verifyCodeView_; }
    const std::shared_ptr<ui::Button>& registKelVor() const { return registKelVor_; }
    const std::shared_ptr<ui::Button>& loginBtn() const { return loginBtn_; }
    const std::shared_ptr<ui::Button>& tryAgainBtn() const { return tryAgainBtn_; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<KNLoginEmailPromptView>& loginEmailPromptView() const { return loginEmailPromptView_; }
    const std::shared_ptr<ui::View>& activityIndicatorView() const { return activityIndicatorView_; }
    const std::shared_ptr<ui::View>& authorizePrepareView() const { return authorizePrepareView_; }
    const std::shared_ptr<ui::View>& authorizeLoginView() const { return authorizeLoginView_; }
    const std::shared_ptr<ui::View>& authorizeWaitView() const { return authorizeWaitView_; }
    const std::shared_ptr<ui::View>& authorizeErrorView() const { return authorizeErrorView_; }
    const std::shared_ptr<ui::Label>& errorLabel() const { return errorLabel_; }

protected:
    // Adds the panels (built by loadView) to the view, in the form's own order from the bottom.
    virtual void arrangePanels() = 0;
    // The login request answered with a session.
    virtual void loginSucceeded(const base::Value& reply) = 0;

    void loginFailed(const KCError& error);
    // Fields, code picture, both buttons and the back button on or off.
    void setFormEnabled(bool enabled);
    // The buttons back where the form keeps them, fully shown.
    void restoreButtons();
    void bringLoginFormToFront();
    void bringBarToFront();
    void showAlert(std::string text, std::function<void()> confirmed = nullptr);
    // A call that runs only while the screen lives.
    template <class F> std::function<void()> guarded(F work) {
        const std::weak_ptr<KNAuthorizeFormViewController> weak =
            std::dynamic_pointer_cast<KNAuthorizeFormViewController>(sharedFromThis());
        return [weak, work = std::move(work)]() mutable {
            if (const auto self = weak.lock()) {
                work(*self);
            }
        };
    }
    static gfx::Color grey(int value, double alpha = 1) { return gfx::Color::rgb255(value, value, value, alpha); }
    static gfx::ImagePtr skinImage(std::string_view key);
    // The form's two button looks: white with a blue title, and blue with a white one.
    static void styleWhiteButton(ui::Button& button);
    static void styleBlueButton(ui::Button& button);
    std::shared_ptr<ui::View> makeWaitPanel(std::string_view text);

    std::shared_ptr<KNSSOInfo> ssoInfo_;
    std::optional<std::string> lastAccount_;
    std::optional<std::string> lastPassword_;
    std::shared_ptr<KCClientLoginRequest> loginRequest_;
    std::shared_ptr<ui::TextField> emailField_;
    std::shared_ptr<ui::TextField> passwordField_;
    std::shared_ptr<ui::TextField> verifyCodeField_;
    std::shared_ptr<ui::ImageView> loginMsgView_;
    std::shared_ptr<ui::ImageView> verifyMsgView_;
    std::shared_ptr<ui::ImageView> verifyCodeView_;
    std::shared_ptr<ui::Button> registKelVor_;
    std::shared_ptr<ui::Button> loginBtn_;
    std::shared_ptr<ui::Button> tryAgainBtn_;
    std::shared_ptr<ui::Button> cancelButton_;
    std::shared_ptr<KNLoginEmailPromptView> loginEmailPromptView_;
    std::shared_ptr<ui::View> activityIndicatorView_;
    std::shared_ptr<ui::View> authorizePrepareView_;
    std::shared_ptr<ui::View> authorizeLoginView_;
    std::shared_ptr<ui::View> authorizeWaitView_;
    std::shared_ptr<ui::View> authorizeErrorView_;
    std::shared_ptr<ui::Label> errorLabel_;

private:
    std::shared_ptr<ui::TextField> makeField(const gfx::Rect& frame, std::string_view placeholder, int grey,
                                             ui::ReturnKeyType returnKey);
    void textDidChange();
    void showVerifyCodeForFirstDemand(const KCError& error);
    void loadVerifyCodePicture(const std::string& url);
    void updateLoginButton(std::u16string_view account, std::u16string_view password, std::u16string_view code);

    std::string verifyCodeUrl_;
    bool isNeedVerifyCode_ = false;
    base::ObserverToken textChangeObservation_;
};
