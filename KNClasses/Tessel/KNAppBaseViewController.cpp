#include "KNClasses/Tessel/KNAppBaseViewController.h"

#include "KNClasses/Settings/KNSettingManager.h"
#include "KNClasses/Shell/Main/KNCatalogViewController.h"
#include "KNClasses/Shell/Main/KNMainViewController.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/KeyframeAnimation.h"

#include <numbers>

namespace {

constexpr std::string_view kAppLoginPath = "/mlogin/auth/login";
constexpr int64_t kAppCancelledCode = -999;

} // namespace

KNAppBaseViewController::KNAppBaseViewController() = default;

std::string KNAppBaseViewController::mobileLoginURL() {
    return "https://" + KCConfig::host("login") + std::string(kAppLoginPath);
}

std::string KNAppBaseViewController::mobileSiteURL() {
    return "http://" + KCConfig::host("mobileWeb");
}

std::string KNAppBaseViewController::handOffURL() {
    return mobileLoginURL() + "?from=" + mobileSiteURL();
}

std::string KNAppBaseViewController::signInURL() {
    const auto user = KCMainUser::getInstance();
    // An account or digest with "&", "=" or "+" must reach the login page whole.
    const std::string account = NSStringEx::urlEncode2(user ? user->loginAccount().value_or("") : "").value_or("");
    const std::string digest = NSStringEx::urlEncode2(user ? user->md5Password().value_or("") : "").value_or("");
    return mobileLoginURL() + "?email=" + account + "&password=" + digest + "&password_type=md5";
}

bool KNAppBaseViewController::isHandOffAddress(std::string_view address) {
    return address.starts_with(mobileSiteURL()) || address.starts_with(mobileLoginURL());
}

std::string KNAppBaseViewController::currentAddress() const {
    const auto request = webView() ? webView()->request() : std::nullopt;
    return request ? request->url : std::string();
}

bool KNAppBaseViewController::hidesWebView() const {
    return process_ != kShown || isHandOffAddress(currentAddress());
}

void KNAppBaseViewController::loadView() {
    KNTesViewController::loadView();
    toolBar_ = KNBrowserToolBar::createFor(std::static_pointer_cast<KNAppBaseViewController>(sharedFromThis()),
                                           UIDeviceIdentifierAddition::mainScreenHeight() - 64,
                                           UIDeviceIdentifierAddition::screenWidth());
    setNeedDragRefresh(false);
}

void KNAppBaseViewController::viewDidLoad() {
    KNTesViewController::viewDidLoad();
    setNeedDragRefresh(false);
    setTitleFromDOM(false);
    toolBar_.gobackButton->setEnabled(false);
    toolBar_.nextButton->setEnabled(false);
    extendViewController()->view()->removeFromSuperview();
    webView()->setFrame(
        {0, 44, UIDeviceIdentifierAddition::screenWidth(), UIDeviceIdentifierAddition::mainScreenHeight() - 108});
    webView()->setHidden(true);
    view()->addSubview(toolBar_.bar);
    view()->bringSubviewToFront(navBar());
}

void KNAppBaseViewController::kelvorViewDidUnload() {
    toolBar_ = {};
    KNTesViewController::kelvorViewDidUnload();
}

void KNAppBaseViewController::changeSkinAction(KCResManager& manager) {
    KNTesViewController::changeSkinAction(manager);
    if (toolBar_.bar) {
        toolBar_.applySkin();
    }
}

void KNAppBaseViewController::loadAppWithUrl(const std::string& url) {
    loadForNormarlRequestByURLString(url);
}

void KNAppBaseViewController::appAuthorize() {
    loadAppWithUrl(startURL_.value_or(""));
    process_ = kShown;
}

void KNAppBaseViewController::resaveCookie() {
    loadAppWithUrl(signInURL());
    process_ = kSigningIn;
}

void KNAppBaseViewController::goBack() {
    KNBrowserToolBar::goBack(webView().get());
}

void KNAppBaseViewController::goForward() {
    KNBrowserToolBar::goForward(webView().get());
}

void KNAppBaseViewController::refreshWeb() {
    if (isOffline()) {
        KCError::errorWithCode(kNoNetworkCode, std::nullopt).showHUD();
        return;
    }
    auto spin = ui::KeyframeAnimation::create("transform.rotation.z");
    spin->setValues({-2 * std::numbers::pi, 0.0});
    spin->setKeyTimes({0, 1});
    spin->setDuration(1.0);
    spin->setRepeatCount(30);
    toolBar_.refreshButton->layer()->setAnchorPoint({0.5, 0.5});
    toolBar_.refreshButton->layer()->addAnimation(spin, std::string(kRotateAnimationKey));
    KNBrowserToolBar::reload(webView().get());
}

void KNAppBaseViewController::stopSpin() {
    if (toolBar_.refreshButton) {
        toolBar_.refreshButton->layer()->removeAnimation(std::string(kRotateAnimationKey));
    }
}

void KNAppBaseViewController::updateToolBar(const std::string& address) {
    if (webView()) {
        toolBar_.gobackButton->setEnabled(address != tempHomeUrl_.value_or("") && webView()->canGoBack());
        toolBar_.nextButton->setEnabled(webView()->canGoForward());
    }
    toolBar_.refreshButton->setEnabled(true);
    stopSpin();
}

// --- The apps-and-games centre

KNAppGameViewController::KNAppGameViewController() {
    refreshObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        kAppGameRefreshNotification, [this](const base::Notification&) { refresh(); });
}

void KNAppGameViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNAppGameViewController>(std::string(kClassName)));
}

void KNAppGameViewController::viewDidLoad() {
    KNAppBaseViewController::viewDidLoad();
    startURL_ = KCConfig::globalConfig()->appCenterURL();
    setTitle(std::string(kTitle));
    webView()->setHidden(true);
    refresh();
    base::NotificationCenter::defaultCenter().post(kMainCatalogClearTipNumNotification,
                                                   std::make_shared<const ui::IndexPath>(ui::IndexPath::forRow(6, 0)));
}

void KNAppGameViewController::refresh() {
    if (!webView()) {
        return;
    }
    process_ = kChecking;
    loadAppWithUrl(handOffURL());
}

bool KNAppGameViewController::shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                                         web::NavigationType type) {
    setOverlayStatus(2);
    webView.setHidden(hidesWebView());
    return KNAppBaseViewController::shouldStartLoadWithRequest(webView, request, type);
}

void KNAppGameViewController::webViewDidFinishLoad(web::WebView& webView) {
    KNAppBaseViewController::webViewDidFinishLoad(webView);
    setOverlayStatus(1);
    const std::string title = webView.stringByEvaluatingJavaScriptFromString("document.title");
    const std::string address = currentAddress();
    if (isHandOffAddress(address)) {
        webView.setHidden(true);
        setTitle(std::string(kTitle));
        if (process_ == kShown) {
            appAuthorize();
        }
    }
    if (process_ == kChecking) {
        webView.setHidden(true);
        if (address.starts_with(mobileLoginURL())) {
            resaveCookie();
        } else {
            appAuthorize();
        }
        return;
    }
    if (process_ == kSigningIn) {
        webView.setHidden(true);
        if (address.starts_with(mobileLoginURL())) {
            // The stored account was refused: the member signs in again.
            base::NotificationCenter::defaultCenter().post(kNotificationShowAlertLogin);
            return;
        }
        appAuthorize();
        return;
    }
    if (!isHandOffAddress(address)) {
        if (!tempHomeUrl_) {
            tempHomeUrl_ = address;
        }
        webView.setHidden(false);
        setTitle(title);
    }
    updateToolBar(address);
}

void KNAppGameViewController::didFailLoadWithError(web::WebView& webView, const net::Error& error) {
    if (error.code() != kAppCancelledCode) {
        KNAppBaseViewController::didFailLoadWithError(webView, error);
    }
    stopSpin();
}
