/*
 * Shows web applications after a sign-in hand-off with the mobile site. The web view first opens
 * the login address out of sight (kChecking); if it is still there at the end, the member's
 * account and digest are sent (kSigningIn); once it ends elsewhere, the start page loads (kShown).
 * finishHandOff() makes these moves when a load finishes. Two controllers build on this: the
 * application centre, which starts over at each refresh, and a single application, which can skip
 * the hand-off and closes when sign-in is refused.
 */
#include "KNClasses/Tessel/KNAppBaseViewController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Main/KNCatalogItem.h"
#include "KNClasses/Floors/Main/KNCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/UrlOpener.h"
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

// Where a load of this address ends tells whether there is a session: finishHandOff() takes
// staying on the login address as having none.
std::string KNAppBaseViewController::handOffURL() {
    return mobileLoginURL() + "?from=" + mobileSiteURL();
}

// With no member, or without a stored account or digest, the parameters are still sent, but empty.
std::string KNAppBaseViewController::signInURL() {
    const auto user = KCMainUser::sharedInstance();
    // An account or digest with "&", "=" or "+" must reach the login page whole.
    const std::string account = NSStringEx::urlEncode2(user ? user->loginAccount().value_or("") : "").value_or("");
    const std::string digest = NSStringEx::urlEncode2(user ? user->md5Password().value_or("") : "").value_or("");
    return mobileLoginURL() + "?email=" + account + "&password=" + digest + "&password_type=md5";
}

// A prefix test, so paths and queries below either address count too; handOffURL() itself matches
// with its "?from=" part.
bool KNAppBaseViewController::isHandOffAddress(std::string_view address) {
    return address.starts_with(mobileSiteURL()) || address.starts_with(mobileLoginURL());
}

// Empty without a web view or a request, which isHandOffAddress() answers with false.
std::string KNAppBaseViewController::currentAddress() const {
    const auto request = webView() ? webView()->request() : std::nullopt;
    return request ? request->url : std::string();
}

// process_ alone is not enough: after appAuthorize() it is kShown already while the web view can
// still be on a hand-off page, so the address is tested as well.
bool KNAppBaseViewController::hidesWebView() const {
    return process_ != kShown || isHandOffAddress(currentAddress());
}

void KNAppBaseViewController::loadView() {
    KNTesViewController::loadView();
    // sharedFromThis() needs a shared pointer that already owns the controller, so the toolbar is
    // made here and not in the constructor.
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
    // On a screen 568 high the web view is 460 high and runs from 44 to 504, the same
    // mainScreenHeight() - 64 that loadView() gives the toolbar.
    webView()->setFrame(
        {0, 44, UIDeviceIdentifierAddition::screenWidth(), UIDeviceIdentifierAddition::mainScreenHeight() - 108});
    webView()->setHidden(true);
    view()->addSubview(toolBar_.bar);
    view()->bringSubviewToFront(navBar());
}

void KNAppBaseViewController::kelvorViewDidUnload() {
    // This empties the button pointers, which is why changeSkinAction() and stopSpin() test them
    // before use.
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

// Ends the hand-off: from here on a finished load counts as an application page, unless its
// address is still a hand-off one. Code that runs inside the load call still sees the old
// process_.
void KNAppBaseViewController::appAuthorize() {
    loadAppWithUrl(startURL_.value_or(""));
    process_ = kShown;
}

// Sends the stored account and digest. The next finished load is judged in kSigningIn: still on
// the login address means refused, anywhere else means accepted.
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
    // Tested first, so that the button does not start to spin for a reload that is never made.
    if (isOffline()) {
        KCError::errorWithCode(kNoNetworkCode, std::nullopt).showHUD();
        return;
    }
    auto spin = ui::KeyframeAnimation::create("transform.rotation.z");
    // One full turn a second, 30 times: the spin ends by itself after 30 seconds unless stopSpin()
    // removes it earlier. The anchor point in the middle makes the button turn on the spot.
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

void KNAppBaseViewController::finishHandOff(web::WebView& webView, const std::string& fixedTitle,
                                            bool reloadOnHandOffPage, const std::function<void()>& refused) {
    setOverlayStatus(1);
    const std::string title = webView.stringByEvaluatingJavaScriptFromString("document.title");
    const std::string address = currentAddress();
    const bool handOffPage = isHandOffAddress(address);
    if (handOffPage) {
        webView.setHidden(true);
        setTitle(fixedTitle);
        // A shown application can lead back to the site or login page. The centre then loads its
        // start page again; a single application passes false and only stays hidden. process_
        // remains kShown, so neither branch below runs and just the toolbar is updated.
        if (process_ == kShown && reloadOnHandOffPage) {
            appAuthorize();
        }
    }
    // If the hand-off ended on the mobile site, the session exists and the start page loads; if it
    // ended on the login address, the stored account is tried first. Either way another load
    // follows, so the toolbar is left alone.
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
        // Back on the login address after sending the account: refused. process_ stays kSigningIn,
        // so no further attempt starts here and the two steps cannot loop.
        if (address.starts_with(mobileLoginURL())) {
            refused();
            return;
        }
        appAuthorize();
        return;
    }
    if (!handOffPage) {
        // Set once, by the first application page that finishes, and so after any redirects of the
        // start address; updateToolBar() takes it as home.
        if (!tempHomeUrl_) {
            tempHomeUrl_ = address;
        }
        webView.setHidden(false);
        applicationPageShown(title);
    }
    updateToolBar(address);
}

void KNAppBaseViewController::updateToolBar(const std::string& address) {
    if (webView()) {
        // Back is off on the home page even when the web view has history, since what lies before
        // it can be the hand-off pages.
        toolBar_.gobackButton->setEnabled(address != tempHomeUrl_.value_or("") && webView()->canGoBack());
        toolBar_.nextButton->setEnabled(webView()->canGoForward());
    }
    toolBar_.refreshButton->setEnabled(true);
    stopSpin();
}

// --- The apps-and-games centre

KNAppGameViewController::KNAppGameViewController() {
    // Observing starts before the view exists; refresh() allows for that by returning when there
    // is no web view.
    refreshObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        kAppGameRefreshNotification, [this](const base::Notification&) { refresh(); });
}

void KNAppGameViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNAppGameViewController>(std::string(kClassName)));
}

void KNAppGameViewController::viewDidLoad() {
    KNAppBaseViewController::viewDidLoad();
    // Must be set before refresh(), because the hand-off started there ends by loading startURL_.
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
    // Set before the load, so that its requests already count as hand-off and keep the web view
    // hidden, even if the centre was shown before.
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
    // A refusal only asks for the login alert; the centre stays open, unlike a single application.
    finishHandOff(webView, std::string(kTitle), true,
                  [] { base::NotificationCenter::defaultCenter().post(kNotificationShowAlertLogin); });
}

void KNAppGameViewController::didFailLoadWithError(web::WebView& webView, const net::Error& error) {
    // A cancelled load is not passed on as a failure, since starting a new load can cancel the one
    // under way. The spin stops in both cases.
    if (error.code() != kAppCancelledCode) {
        KNAppBaseViewController::didFailLoadWithError(webView, error);
    }
    stopSpin();
}

// --- One application

KNAppViewController::KNAppViewController(const KNCatalogItem& item)
    : cellTitle_(item.name), appStartURL_(item.startURL), appDownloadURL_(item.downloadURL), type_(item.type),
      isCanOauth_(item.isCanOauth) {
    // Type 1 depends on isSetup: an application that is set up opens its start address, one that
    // is not opens its download address. Types 2 and 3 take the download address regardless; other
    // types set nothing here.
    if (type_ == 2 || type_ == 3) {
        startURL_ = appDownloadURL_;
    } else if (type_ == 1) {
        startURL_ = item.isSetup ? appStartURL_ : appDownloadURL_;
    }
    // Without isCanOauth the hand-off is skipped: process_ begins at kShown and viewDidLoad()
    // loads the start page directly.
    process_ = isCanOauth_ ? kChecking : kShown;
}

void KNAppViewController::loadView() {
    KNAppBaseViewController::loadView();
    navBar()->clearBackBtn();
    const auto skin = KCResManager::sharedInstance();
    const auto& back = navBar()->backButton();
    back->setImage(skin->imageForKey("navigationbar_btn_back"), ui::ControlStateNormal);
    back->setImage(skin->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
    // The button belongs to the controller's own navigation bar, so a strong pointer in its
    // handler would keep the controller alive through itself.
    const std::weak_ptr<KNAppViewController> weak = std::static_pointer_cast<KNAppViewController>(sharedFromThis());
    back->addTarget(this, ui::ControlEventTouchUpInside,
                    base::bindWeak(weak, [](KNAppViewController& self, ui::Control&) { self.backAction(); }));
}

void KNAppViewController::viewDidLoad() {
    KNAppBaseViewController::viewDidLoad();
    loadAppWithUrl(isCanOauth_ ? handOffURL() : startURL_.value_or(""));
    setTitle(cellTitle_);
}

void KNAppViewController::backAction() {
    dismissModalViewControllerAnimated(true);
}

bool KNAppViewController::shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                                     web::NavigationType type) {
    setOverlayStatus(2);
    if (request.url.starts_with("itms-apps:") || request.url.starts_with("itms:")) {
        // A store link: the store takes over and the page closes.
        if (device::UrlOpener::canOpen(request.url)) {
            (void)device::UrlOpener::open(request.url);
        }
        // Set before closing, so that a failure reported for the load refused here does not bring
        // up the alert in didFailLoadWithError().
        isInnerError_ = true;
        backAction();
        return false;
    }
    webView.setHidden(hidesWebView());
    return KNAppBaseViewController::shouldStartLoadWithRequest(webView, request, type);
}

void KNAppViewController::webViewDidFinishLoad(web::WebView& webView) {
    KNAppBaseViewController::webViewDidFinishLoad(webView);
    const std::weak_ptr<KNAppViewController> weak = std::static_pointer_cast<KNAppViewController>(sharedFromThis());
    // The login alert is requested even if the controller is gone by then; only closing the page
    // needs it alive.
    finishHandOff(webView, cellTitle_, false, [weak] {
        base::NotificationCenter::defaultCenter().post(kNotificationShowAlertLogin);
        if (const auto self = weak.lock()) {
            self->backAction();
        }
    });
}

// The page's own title replaces the catalogue name, which finishHandOff() puts up on hand-off
// pages.
void KNAppViewController::applicationPageShown(const std::string& title) {
    webViewTitle_ = title;
    setTitle(title);
}

void KNAppViewController::didFailLoadWithError(web::WebView& webView, const net::Error& error) {
    KNAppBaseViewController::didFailLoadWithError(webView, error);
    // Happens at most once: afterwards startURL_ is the download address, which differs from
    // appStartURL_, so a download page that fails as well ends at the return below.
    if (process_ == kShown && type_ == 1 && startURL_ == appStartURL_ && appStartURL_ != appDownloadURL_) {
        // The download page takes over from a start page that does not load.
        startURL_ = appDownloadURL_;
        appAuthorize();
        return;
    }
    // What remains is a failure during kChecking or kSigningIn, before any application page was
    // shown; the alert's button closes the screen.
    if (isInnerError_ || process_ == kShown) {
        return;
    }
    const std::weak_ptr<KNAppViewController> weak = std::static_pointer_cast<KNAppViewController>(sharedFromThis());
    KVAlertView::alertViewWith(std::string(kStartFailedTitle), std::nullopt,
                               base::bindWeak(weak, [](KNAppViewController& self) { self.backAction(); }), nullptr)
        ->show();
    stopSpin();
}
