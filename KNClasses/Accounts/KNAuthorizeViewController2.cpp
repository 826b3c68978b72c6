/*
 * Signs the member in on the web, gets an access token from the authorise page and hands it to the
 * calling application. process_ carries the flow: each delegate call from the web view looks at it
 * to tell which load ended, so it must be moved on together with the load it stands for. The login
 * load leaves a cookie, the authorise request passes that cookie's value on, and a navigation
 * carrying a token or the cancel marker ends the flow. The addresses come from KNAuthorizeSites,
 * and ssoInfo_ holds what the caller asked for and, in the older protocol, what it was given.
 */
#include "KNClasses/Accounts/KNAuthorizeViewController2.h"

#include "KNClasses/Accounts/KNRegisterViewController.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/KCConfig.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Date.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/net/CookieStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cstdio>

namespace {

// The registration is a static too, so it is entered once, on the first call. Its callback empties
// the override, after which current() falls back to defaults().
std::optional<KNAuthorizeSites>& overriddenSites() {
    static base::NoDestructor<std::optional<KNAuthorizeSites>> sites;
    static const base::ResetRegistry::Registration reset("KNAuthorizeViewController2 sites", [] { sites->reset(); });
    return *sites;
}

// An absent value becomes an empty one, so a query keeps the parameter ("&scope=") instead of
// losing it.
std::string orEmpty(const std::optional<std::string>& text) {
    return text.value_or(std::string());
}

// The whole address escaped once, as a URL is written: bytes that may not stand in a URL become %XX; the
// delimiters stay, so the values are not escaped one by one.
std::string escapedAddress(std::string_view text) {
    // The percent sign is in the set, so text that is already escaped gets escaped again: "%20"
    // comes out as "%2520". Pass raw text only.
    static constexpr std::string_view kEscaped = " \"%<>\\^`{|}[]";
    std::string out;
    // Unsigned matters here: with a signed char, UTF-8 bytes would be negative, miss the 0x80 test
    // and print as more than two hex digits. Byte 0xE6 gives "%E6".
    for (unsigned char c : text) {
        if (c >= 0x80 || c < 0x21 || c == 0x7f || kEscaped.find(char(c)) != std::string_view::npos) {
            // Room for the percent sign, two hex digits and the terminating zero that snprintf
            // writes.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out;
}

net::UrlRequest pageRequest(std::string url, double timeout) {
    net::UrlRequest request;
    request.url = std::move(url);
    request.timeoutInterval = timeout;
    return request;
}

} // namespace

// --- Request and sites

KNAuthorizeSites KNAuthorizeSites::defaults() {
    // The hosts file may name the login and authorisation hosts ("login", "oauth"); the network's own otherwise.
    auto hostOr = [](std::string_view name, std::string_view fallback) {
        // An empty host counts as not configured.
        std::string host = KCConfig::host(name);
        return host.empty() ? std::string(fallback) : host;
    };
    const std::string login = hostOr("login", "login.kelvor.com");
    const std::string oauth = hostOr("oauth", "graph.kelvor.com");
    KNAuthorizeSites sites;
    sites.loginBase = "https://" + login;
    sites.authorizeBase = "https://" + oauth;
    sites.authorizeRedirectBase = "http://" + oauth;
    sites.mobileSiteBase = "http://" + hostOr("mobileWeb", "m.kelvor.com");
    // Taken from the login request class, so that both name one domain; requestAuthorizePage
    // compares it with the cookie's domain for equality.
    sites.cookieDomain = KCClientLoginRequest::cookieDomain();
    sites.cancelUrl = "http://" + oauth + "/oauth/cancel";
    return sites;
}

// Worked out afresh at each call, so a change of hosts or a new override reaches the next request
// of a screen that is already open. The cancel marker is the exception, because the screen copies
// it when made.
KNAuthorizeSites KNAuthorizeSites::current() {
    return overriddenSites() ? *overriddenSites() : defaults();
}

// Passing nullopt removes the override and brings the defaults back.
void KNAuthorizeSites::setCurrent(std::optional<KNAuthorizeSites> sites) {
    overriddenSites() = std::move(sites);
}

// --- Screen

std::shared_ptr<KNAuthorizeViewController2> KNAuthorizeViewController2::create(std::shared_ptr<KNSSOInfo> ssoInfo) {
    return KNBaseViewController::make<KNAuthorizeViewController2>(std::move(ssoInfo));
}

// The marker is copied once because the same string is sent in the authorise request and later
// matched in shouldStartLoadWithRequest. A change of sites in between must not separate the two.
KNAuthorizeViewController2::KNAuthorizeViewController2(std::shared_ptr<KNSSOInfo> ssoInfo)
    : KNAuthorizeFormViewController(std::move(ssoInfo)), cancelUrl_(KNAuthorizeSites::current().cancelUrl) {}

// The delegate goes first, so that stopping the load cannot call back into an object that is being
// destroyed.
KNAuthorizeViewController2::~KNAuthorizeViewController2() {
    if (authorizeWebview_) {
        authorizeWebview_->setDelegate({});
        authorizeWebview_->stopLoading();
    }
}

std::shared_ptr<KNAuthorizeViewController2> KNAuthorizeViewController2::openOn(ui::NavigationController& root,
                                                                               const base::Value& query) {
    auto screen = create(KNSSOInfo::initWithQuery(query));
    root.pushViewController(screen, true);
    return screen;
}

// Popping to the screen removes what lies above it, and the second pop removes the screen itself:
// [A, S, B] becomes [A, S], then [A]. The loop can end at the first match, since later ones lay
// above it and are gone.
void KNAuthorizeViewController2::dropFrom(ui::NavigationController& root) {
    const ui::NavigationController::Stack stack = root.viewControllers();
    for (const auto& screen : stack) {
        if (std::dynamic_pointer_cast<KNAuthorizeViewController2>(screen)) {
            root.popToViewController(screen, false);
            root.popViewControllerAnimated(false);
            return;
        }
    }
}

void KNAuthorizeViewController2::loadView() {
    // The web view has to exist before arrangePanels puts it among the subviews. This height is an
    // estimate from the screen; the real one is set at the end, once the base class has loaded the
    // view and its height can be read.
    authorizeWebview_ = web::WebView::create(
        {0, KNNavigationBar::kBarHeight, 320, UIDeviceIdentifierAddition::screenHeight() - 20 - 44});
    authorizeWebview_->setScalesPageToFit(true);
    // sharedFromThis needs an object already owned by a shared_ptr, so the screen must come from
    // create(), not from a bare constructor call.
    authorizeWebview_->setDelegate(std::dynamic_pointer_cast<web::WebViewDelegate>(sharedFromThis()));
    KNAuthorizeFormViewController::loadView();
    authorizeWebview_->setFrame({0, KNNavigationBar::kBarHeight, 320, view()->frame().height() - 44});
}

// Panels from the bottom: preparing, authorising, the page, the error, the sign-in form, the completion list.
void KNAuthorizeViewController2::arrangePanels() {
    // A later subview covers the earlier ones, so the sign-in form hides the other panels until a
    // step brings one of them to the front. The casts give the list a single element type.
    for (const auto& panel :
         {authorizePrepareView_, authorizeWaitView_, std::static_pointer_cast<ui::View>(authorizeWebview_),
          authorizeErrorView_, authorizeLoginView_, std::static_pointer_cast<ui::View>(loginEmailPromptView_)}) {
        view()->addSubview(panel);
    }
}

void KNAuthorizeViewController2::viewDidLoad() {
    KNAuthorizeFormViewController::viewDidLoad();
    saveCacheTryCount_ = 0;

    const auto user = KCMainUser::sharedInstance();
    lastAccount_ = user->loginAccount();
    lastPassword_ = user->md5Password();
    // Both the account and the digest must be present and non-empty for the web sign-in to start
    // by itself. Otherwise process_ stays kProcessMade and the form waits for the member.
    if (lastAccount_ && !lastAccount_->empty() && lastPassword_ && !lastPassword_->empty()) {
        authorizeSaveCookie();
        view()->bringSubviewToFront(authorizePrepareView_);
        bringBarToFront();
        // webViewDidFinishLoad and didFailLoadWithError act on the login load only in this state;
        // left at kProcessMade, the flow would stop after the sign-in.
        process_ = kProcessWebSignIn;
    } else {
        emailField_->becomeFirstResponder();
    }
}

void KNAuthorizeViewController2::viewDidAppear(bool animated) {
    KNAuthorizeFormViewController::viewDidAppear(animated);
    // A field takes the focus only once the view is in a window: the one asked for at load may not have held.
    if (process_ == kProcessMade && !emailField_->isFirstResponder() && !passwordField_->isFirstResponder() &&
        !verifyCodeField_->isFirstResponder()) {
        emailField_->becomeFirstResponder();
    }
}

void KNAuthorizeViewController2::kelvorViewDidUnload() {
    // Same order as in the destructor: detach, then stop. The pointer is reset afterwards, so the
    // destructor finds nothing left to do.
    if (authorizeWebview_) {
        authorizeWebview_->setDelegate({});
        authorizeWebview_->stopLoading();
    }
    authorizeWebview_.reset();
    KNAuthorizeFormViewController::kelvorViewDidUnload();
}

// --- Sign-in

void KNAuthorizeViewController2::loginSucceeded(const base::Value&) {
    // The reply can arrive after the view was unloaded, when the fields read below no longer
    // exist.
    if (!isViewLoaded() || !emailField_) {
        return;
    }
    // The account and password come from the form, not from the reply. The password is kept as its
    // MD5 digest, the same shape as the stored one, because authorizeSaveCookie announces
    // "password_type=md5".
    lastAccount_ = emailField_->text();
    lastPassword_ = NSStringEx::md5(passwordField_->text());
    cancelButton_->setHidden(true);
    activityIndicatorView_->setHidden(true);
    process_ = kProcessWebSignIn;
    view()->bringSubviewToFront(authorizePrepareView_);
    bringBarToFront();
    authorizeSaveCookie();
}

// --- Web

void KNAuthorizeViewController2::authorizeSaveCookie() {
    const KNAuthorizeSites sites = KNAuthorizeSites::current();
    // This load is made for the cookie it leaves, which requestAuthorizePage looks up afterwards.
    // The address is escaped as a whole just before sending, so an account "a b" travels as
    // "email=a%20b".
    const std::string url = sites.loginEndpoint() + "?email=" + orEmpty(lastAccount_) +
                            "&password=" + orEmpty(lastPassword_) +
                            "&password_type=md5&login_type=1&client_info=" + KCConfig::globalConfig()->clientInfo();
    authorizeWebview_->loadRequest(pageRequest(escapedAddress(url), kWebTimeout));
}

void KNAuthorizeViewController2::requestAuthorizePage() {
    const KNAuthorizeSites sites = KNAuthorizeSites::current();
    KNSSOInfo& info = *ssoInfo_;
    std::string url;
    // Version "2.0" goes to the authorisation host with a session id and token type. An absent or
    // different version goes to the older endpoint on the login host, which gets neither and
    // returns to the mobile site.
    if (info.apiVersion == kApiVersion2) {
        std::optional<std::string> sid;
        for (const net::Cookie& cookie : net::CookieStore::sharedInstance().cookies()) {
            // Name and domain must both match, since another site may keep a cookie of the same
            // name. The first match wins; with none, the request goes out with an empty "sid".
            if (cookie.name == "mt" && cookie.domain == sites.cookieDomain) {
                sid = cookie.value;
                break;
            }
        }
        // The default is written into ssoInfo_, so a retry sends the same type, and the
        // dereference below relies on the value being there.
        if (!info.tokenType) {
            info.tokenType = std::string(kDefaultTokenType);
        }
        url = sites.authorizeEndpoint() + "?client_id=" + orEmpty(info.clientId) + "&scope=" + orEmpty(info.scope) +
              "&sid=" + orEmpty(sid) + "&token_type=" + *info.tokenType +
              "&redirect_uri=" + sites.loginSuccessRedirect() + "&cancel_url=" + cancelUrl_;
    } else {
        url = sites.oldAuthorizeEndpoint() + "?client_id=" + orEmpty(info.clientId) + "&scope=" + orEmpty(info.scope) +
              "&redirect_uri=" + sites.mobileSiteRoot() + "&cancel_url=" + cancelUrl_;
    }
    authorizeWebview_->loadRequest(pageRequest(url, kWebTimeout));
}

void KNAuthorizeViewController2::authorizeAction() {
    // The second form asks for no work of its own here; a retry loads the authorise page again.
    requestAuthorizePage();
}

bool KNAuthorizeViewController2::shouldStartLoadWithRequest(web::WebView&, const net::UrlRequest& request,
                                                            web::NavigationType) {
    // The test has to be for a prefix: the authorise address itself carries the marker in its
    // "cancel_url" parameter, so searching the whole text would take the first request for a
    // refusal. Returning false keeps the web view from loading the address.
    if (request.url.starts_with(cancelUrl_)) {
        authorizeCancalAction();
        return false;
    }
    // The token may stand in the fragment or in the query, so the whole address is searched. The
    // page behind it is not loaded; the address alone holds the answer.
    if (request.url.find("access_token") != std::string::npos) {
        callBackTheThirdApp(request.url);
        return false;
    }
    return true;
}

void KNAuthorizeViewController2::webViewDidFinishLoad(web::WebView& webView) {
    const std::string url = webView.request() ? webView.request()->url : std::string();
    if (process_ == kProcessWebSignIn) {
        // Ending on the login address means the server did not move on, which counts as a refused
        // sign-in. Any other final address counts as signed in.
        if (url.starts_with(KNAuthorizeSites::current().loginEndpoint())) {
            // The stored account or password is wrong: the member signs in by hand.
            bringLoginFormToFront();
            activityIndicatorView_->setHidden(true);
            setFormEnabled(true);
            restoreButtons();
            emailField_->becomeFirstResponder();
            cancelButton_->setHidden(true);
        } else {
            // Set before the new load, so that its end is handled by the branch below and not
            // taken for another sign-in.
            process_ = kProcessAuthorizeRequested;
            requestAuthorizePage();
        }
    } else if (process_ == kProcessAuthorizeRequested) {
        view()->bringSubviewToFront(authorizeWebview_);
        // Covers a token that shows up in the address of the finished page instead of in a
        // navigation caught beforehand.
        if (url.find("access_token") != std::string::npos) {
            authorizeWebview_->setHidden(true);
            view()->bringSubviewToFront(authorizeWaitView_);
            callBackTheThirdApp(url);
        }
        // From here on, pages the member moves through leave the panels alone; only the bar, the
        // back button and the script below are renewed for them.
        process_ = kProcessAuthorizeShown;
    }
    bringBarToFront();
    navBar()->backButton()->setEnabled(true);
    webView.stringByEvaluatingJavaScriptFromString(kTouchCalloutScript);
}

void KNAuthorizeViewController2::didFailLoadWithError(web::WebView&, const net::Error&) {
    if (process_ == kProcessAuthorizeRequested) {
        authorizeWebview_->setHidden(false);
        view()->bringSubviewToFront(authorizeErrorView_);
    } else if (process_ == kProcessWebSignIn) {
        // Failed sign-in loads are repeated silently before the form appears. Counting from 0, the
        // first three failures each start another load and raise the count to 3; the fourth finds
        // 3 >= 3 and shows the form.
        if (saveCacheTryCount_ >= kWebSignInRetries) {
            bringLoginFormToFront();
            emailField_->becomeFirstResponder();
        } else {
            authorizeSaveCookie();
            ++saveCacheTryCount_;
        }
    }
    bringBarToFront();
    navBar()->backButton()->setEnabled(true);
}

void KNAuthorizeViewController2::tryAgainAction() {
    // A failed load leaves process_ as it was, so it still names the step to repeat. A retry made
    // here does not touch saveCacheTryCount_.
    if (process_ == kProcessAuthorizeRequested) {
        authorizeAction();
        view()->bringSubviewToFront(authorizeWaitView_);
    } else if (process_ == kProcessWebSignIn) {
        authorizeSaveCookie();
        view()->bringSubviewToFront(authorizePrepareView_);
    }
    bringBarToFront();
}

// --- Answers

base::Result<base::Dictionary> KNAuthorizeViewController2::parseURLParams(std::string_view text) {
    // Splitting at "=" turns "access_token=T&expires_in=E&scope=S" into "access_token",
    // "T&expires_in", "E&scope" and "S". The values are then taken by position, so they must come
    // in that order.
    const std::vector<std::string> pieces = base::text::split(text, "=");
    if (pieces.empty() || pieces[0] != "access_token" || pieces.size() < 4) {
        return base::fail(base::kFormatDomain, 0, "authorization answer: not access_token, expires_in and scope");
    }
    // Without an ampersand find gives npos, and substr then returns the whole piece.
    auto upToAmpersand = [](const std::string& piece) { return piece.substr(0, piece.find('&')); };
    return base::Dictionary{{"access_token", base::Value(upToAmpersand(pieces[1]))},
                            {"expires_in", base::Value(upToAmpersand(pieces[2]))},
                            {"scope", base::Value(pieces[3])}};
}

void KNAuthorizeViewController2::callBackTheThirdApp(const std::string& url) {
    const KNAuthorizeSites sites = KNAuthorizeSites::current();
    KNSSOInfo& info = *ssoInfo_;
    const std::string scheme = orEmpty(info.urlScheme);
    // Stays empty when the address is neither the old endpoint nor a token; the screen then closes
    // without opening the caller.
    std::optional<std::string> answer;
    // Tested before the token, so an address at the old endpoint is a refusal whatever its query
    // holds.
    if (url.starts_with(sites.oldAuthorizeEndpoint())) {
        answer = scheme + "://cancel";
    } else if (url.find("access_token") != std::string::npos) {
        const size_t hash = url.find('#');
        const size_t question = url.find('?');
        // The fragment wins over the query: from "...?a=1#access_token=T" only "access_token=T" is
        // used.
        const std::string params = hash != std::string::npos       ? url.substr(hash + 1)
                                   : question != std::string::npos ? url.substr(question + 1)
                                                                   : std::string();
        // Version 2 passes the parameters on untouched. The older protocol has them read out,
        // stored in ssoInfo_ and rebuilt, with the lifetime renamed from "expires_in" to "expire".
        // Dereferencing apiVersion is allowed because the comparison held.
        if (info.apiVersion == kApiVersion2) {
            answer =
                scheme + "://success?app_id=" + orEmpty(info.appId) + "&" + params + "&api_version=" + *info.apiVersion;
        } else if (const auto parsed = parseURLParams(params)) {
            // Binding the temporary to a const reference keeps it alive to the end of this block.
            const base::Value& values = base::Value(*parsed);
            info.accessToken = std::string(values["access_token"].asString().value_or(""));
            info.scope = std::string(values["scope"].asString().value_or(""));
            info.expire = std::string(values["expires_in"].asString().value_or(""));
            answer = scheme + "://success?app_id=" + orEmpty(info.appId) + "&access_token=" + *info.accessToken +
                     "&scope=" + *info.scope + "&expire=" + *info.expire;
        } else {
            // A token that cannot be read out: the calling application hears a refusal, not a broken success.
            answer = scheme + "://cancel";
        }
    }
    // Held until the answer is out: popping may let the last other owner go.
    const auto keep = sharedFromThis();
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(false);
    }
    if (answer) {
        ui::Application::sharedInstance().openURL(*answer);
    }
}

void KNAuthorizeViewController2::authorizeCancalAction() {
    // ssoInfo_ is still read after the dismissal, which may drop the last other owner of the
    // screen.
    const auto keep = sharedFromThis();
    dismissModalViewControllerAnimated(true);
    ui::Application::sharedInstance().openURL(orEmpty(ssoInfo_->urlScheme) + "://cancel");
}

// Leaving by the back button counts as a refusal, so the calling application gets an answer and is
// not left waiting.
void KNAuthorizeViewController2::backAction() {
    authorizeCancalAction();
}
