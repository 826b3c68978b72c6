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

#include "KNClasses/Accounts/KNAuthorizeFormViewController.h"
#include "KNClasses/Accounts/KNSSOInfo.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCError.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Status.h"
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

class KNAuthorizeViewController2 : public KNAuthorizeFormViewController, public web::WebViewDelegate {
public:
    // process: made with the sign-in form in front; web sign-in running; authorise page asked for; authorise
    // page shown.
    static constexpr int32_t kProcessMade = 1;
    static constexpr int32_t kProcessWebSignIn = 3;
    static constexpr int32_t kProcessAuthorizeRequested = 4;
    static constexpr int32_t kProcessAuthorizeShown = 5;

    static constexpr std::string_view kApiVersion2 = "2.0";
    static constexpr std::string_view kDefaultTokenType = "bearer";
    static constexpr std::string_view kTouchCalloutScript = "document.body.style.webkitTouchCallout='none';";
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

    // --- Actions
    void tryAgainAction() override;
    void backAction() override;

    // --- Steps
    void authorizeSaveCookie();
    void callBackTheThirdApp(const std::string& url);
    // "access_token=T&expires_in=E&scope=S" -> {access_token, expires_in, scope}; fails for any other text.
    static base::Result<base::Dictionary> parseURLParams(std::string_view text);
    void authorizeCancalAction();
    void authorizeAction();

    // --- Web view
    bool shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                    web::NavigationType type) override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    void didFailLoadWithError(web::WebView& webView, const net::Error& error) override;

    // --- State
    int32_t process() const { return process_; }
    int saveCacheTryCount() const { return saveCacheTryCount_; }
    const std::string& cancelUrl() const { return cancelUrl_; }
    const std::shared_ptr<web::WebView>& authorizeWebview() const { return authorizeWebview_; }

protected:
    void arrangePanels() override;
    void loginSucceeded(const base::Value& reply) override;

private:
    void requestAuthorizePage();

    int32_t process_ = kProcessMade;
    std::shared_ptr<web::WebView> authorizeWebview_;
    std::string cancelUrl_;
    int saveCacheTryCount_ = 0;
};
