#pragma once
// The second form of single sign-on: another application on the phone opens "kelvorios://authorize?scope=..."
// and this screen gets it an access token for the member in the manner of OAuth 2.0. It signs the member in on
// the web with the account and password digest the client keeps (or, when there are none or they fail,
// through its own sign-in form), opens the network's authorise page in a web view, watches every navigation of
// that page for a token or the cancel marker, and answers the calling application at its own URL scheme
// ("<scheme>://success?..." or "<scheme>://cancel").
//
// The screen shows one of five panels at a time: preparing, the sign-in form (with the e-mail completion list
// and, once the server asks for one, a verification code picture), the web page, authorising, and an error
// panel with a retry.
//
// Not for: the first form of single sign-on (the "kelvoriphone://authorize?api_key" request).
//
// Main thread only.

#include "KNClasses/Accounts/KNLoginEmailPromptView.h"
#include "KNClasses/Shell/Screens/KNNavigationViewController.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCError.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/web/WebView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The sign-on request of another application, read from the query of the URL it opened; the authorise
// screens add what they obtain. A plain record: nothing is checked.
struct KNSSOInfo {
    std::optional<std::string> apiKey;
    std::optional<std::string> appId;
    std::optional<std::string> appSecretKey;
    std::optional<std::string> userSecretKey;
    std::optional<std::string> sessionKey;
    std::optional<std::string> sdkVersion;
    std::optional<std::string> apiVersion;
    std::optional<std::string> tokenType;
    std::optional<std::string> clientId;
    // Blanks written as "%20".
    std::optional<std::string> scope;
    std::optional<std::string> pageId;
    std::optional<std::string> accessToken;
    std::optional<std::string> expire;
    std::optional<std::string> urlScheme;

    // query: each key to the array of its values (the first counts); a key without text leaves its field empty.
    static std::shared_ptr<KNSSOInfo> initWithQuery(const base::Value& query);
};

// Where the screen signs in and asks for the token. Only the schemes and paths are the network's; the hosts
// are configuration, so that one build signs in at whichever web hosts the client is set up for.
struct KNAuthorizeSites {
    std::string loginBase;             // "https://<login host>"
    std::string authorizeBase;         // "https://<authorisation host>"
    std::string authorizeRedirectBase; // "http://<authorisation host>"
    std::string mobileSiteBase;        // "http://<mobile site host>"
    std::string cookieDomain;          // of the web sign-in's "mt" cookie
    std::string cancelUrl;             // the marker of a refusal, never loaded

    static KNAuthorizeSites defaults();
    // The sites set for this run, else the defaults.
    static KNAuthorizeSites current();
    static void setCurrent(std::optional<KNAuthorizeSites> sites);

    std::string loginEndpoint() const { return loginBase + "/mlogin/auth/login"; }
    std::string oldAuthorizeEndpoint() const { return loginBase + "/mlogin/auth/auth"; }
    std::string authorizeEndpoint() const { return authorizeBase + "/oauth/v2/authorize"; }
    std::string loginSuccessRedirect() const { return authorizeRedirectBase + "/oauth/login_success.html"; }
    std::string mobileSiteRoot() const { return mobileSiteBase + "/"; }
};

class KNAuthorizeViewController2 : public KNNavigationViewController,
                                   public ui::TextFieldDelegate,
                                   public web::WebViewDelegate,
                                   public KPLoginEmailPromptDelegate {
public:
    // process: made with the sign-in form in front; web sign-in running; authorise page asked for; authorise
    // page shown.
    static constexpr int32_t kProcessMade = 1;
    static constexpr int32_t kProcessWebSignIn = 3;
    static constexpr int32_t kProcessAuthorizeRequested = 4;
    static constexpr int32_t kProcessAuthorizeShown = 5;

    static constexpr std::string_view kTitle = "授权";
    static constexpr std::string_view kEmptyAccountText = "帐号/密码不能为空";
    static constexpr std::string_view kErrorText = "授权失败，请再试一次";
    static constexpr std::string_view kTryAgainTitle = "再试一次";
    static constexpr std::string_view kPreparingText = "正在准备授权界面...";
    static constexpr std::string_view kAuthorizingText = "正在授权...";
    static constexpr std::string_view kSigningInText = "正在登录...";
    static constexpr std::string_view kApiVersion2 = "2.0";
    static constexpr std::string_view kDefaultTokenType = "bearer";
    static constexpr std::string_view kTouchCalloutScript = "document.body.style.webkitTouchCallout='none';";
    static constexpr int kActivitySpinnerTag = 8888;
    // Server codes of the native sign-in, and the key-value texts of the code field.
    static constexpr int64_t kWrongPasswordCode = 10002;
    static constexpr int64_t kVerifyCodeNeededCode = 10006;
    static constexpr int64_t kVerifyCodeAgainTextCode = 40006;
    static constexpr int64_t kVerifyCodeEmptyTextCode = 40007;
    static constexpr double kWebTimeout = 200;
    static constexpr int kWebSignInRetries = 3;

    // initWithSSOInfo:
    static std::shared_ptr<KNAuthorizeViewController2> create(std::shared_ptr<KNSSOInfo> ssoInfo);
    explicit KNAuthorizeViewController2(std::shared_ptr<KNSSOInfo> ssoInfo);
    ~KNAuthorizeViewController2() override;

    // The request of the query opened on the stack, animated.
    static std::shared_ptr<KNAuthorizeViewController2> openOn(ui::NavigationController& root, const base::Value& query);
    // The first authorise screen of the stack and everything above it popped, without animation: a sign-on flow
    // never survives going to the background.
    static void dropFrom(ui::NavigationController& root);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void kelvorViewDidUnload() override;
    bool shouldAutorotate() const override { return false; }
    unsigned supportedInterfaceOrientations() const override { return ui::InterfaceOrientationMaskPortrait; }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;

    // --- Actions
    void goAction();
    void cancelAction();
    void tryAgainAction();
    void backAction();
    void registAction();
    void reloadVerifyCode();

    // --- Steps
    void authorizeSaveCookie();
    void callBackTheThirdApp(const std::string& url);
    // "access_token=T&expires_in=E&scope=S" -> {access_token, expires_in, scope}; nothing for any other text.
    static std::optional<base::Dictionary> parseURLParams(std::string_view text);
    void authorizeCancalAction();
    void authorizeAction();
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

    // --- Web view
    bool shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                    web::NavigationType type) override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    void didFailLoadWithError(web::WebView& webView, const net::Error& error) override;

    // --- State
    const std::shared_ptr<KNSSOInfo>& ssoInfo() const { return ssoInfo_; }
    int32_t process() const { return process_; }
    bool isNeedVerifyCode() const { return isNeedVerifyCode_; }
    int saveCacheTryCount() const { return saveCacheTryCount_; }
    const std::string& cancelUrl() const { return cancelUrl_; }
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
    const std::shared_ptr<web::WebView>& authorizeWebview() const { return authorizeWebview_; }
    const std::shared_ptr<ui::View>& authorizeWaitView() const { return authorizeWaitView_; }
    const std::shared_ptr<ui::View>& authorizeErrorView() const { return authorizeErrorView_; }
    const std::shared_ptr<ui::Label>& errorLabel() const { return errorLabel_; }

private:
    std::shared_ptr<ui::TextField> makeField(const gfx::Rect& frame, std::string_view placeholder, int grey,
                                             ui::ReturnKeyType returnKey);
    std::shared_ptr<ui::View> makeWaitPanel(std::string_view text);
    void textDidChange();
    void loginSucceeded();
    void loginFailed(const KCError& error);
    void showVerifyCodeForFirstDemand(const KCError& error);
    void requestAuthorizePage();
    void loadVerifyCodePicture(const std::string& url);
    // Fields, code picture, both buttons and the back button on or off.
    void setFormEnabled(bool enabled);
    // The buttons back where the form keeps them, fully shown.
    void restoreButtons();
    void bringLoginFormToFront();
    void bringBarToFront();
    void updateLoginButton(std::u16string_view account, std::u16string_view password, std::u16string_view code);
    void showAlert(std::string text, std::function<void()> confirmed = nullptr);
    template <class F> std::function<void()> guarded(F work);

    std::shared_ptr<KNSSOInfo> ssoInfo_;
    std::shared_ptr<ui::TextField> emailField_;
    std::shared_ptr<ui::TextField> passwordField_;
    std::shared_ptr<ui::ImageView> loginMsgView_;
    std::shared_ptr<ui::TextField> verifyCodeField_;
    std::shared_ptr<ui::ImageView> verifyMsgView_;
    std::shared_ptr<ui::ImageView> verifyCodeView_;
    std::string verifyCodeUrl_;
    std::shared_ptr<ui::Button> registKelVor_;
    std::shared_ptr<ui::Button> loginBtn_;
    std::shared_ptr<ui::Button> tryAgainBtn_;
    bool isNeedVerifyCode_ = false;
    std::shared_ptr<KNLoginEmailPromptView> loginEmailPromptView_;
    std::shared_ptr<ui::View> activityIndicatorView_;
    std::optional<std::string> lastAccount_;
    std::optional<std::string> lastPassword_;
    std::shared_ptr<KCClientLoginRequest> loginRequest_;
    int32_t process_ = kProcessMade;
    std::shared_ptr<ui::View> authorizePrepareView_;
    std::shared_ptr<ui::View> authorizeLoginView_;
    std::shared_ptr<web::WebView> authorizeWebview_;
    std::shared_ptr<ui::View> authorizeWaitView_;
    std::shared_ptr<ui::View> authorizeErrorView_;
    std::shared_ptr<ui::Button> cancelButton_;
    std::shared_ptr<ui::Label> errorLabel_;
    std::string cancelUrl_;
    int saveCacheTryCount_ = 0;
    base::ObserverToken textChangeObservation_;
};
