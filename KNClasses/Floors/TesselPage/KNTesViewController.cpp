/*
 * Runs a web page screen that shows a cached copy first, then refreshes it from the server, with
 * native login, pull-to-refresh and gestures around the web view. A load runs from goTopRefresh
 * through startLoading to refresh, while isLoading_ keeps goTopRefresh from starting another.
 * needLoadFromServerAfterCacheLoaded_ records that a cache load still owes a server load, which
 * stopLoadingFromCache then starts. Navigation requests go through shouldStartLoadWithRequest,
 * which chooses between the web view, a native screen, a login and a call prompt. viewDidLoad
 * builds the views and gestures, and kelvorViewDidUnload releases them so that they can be built
 * again.
 */
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"

#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/TesselURLParts.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Date.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/UrlOpener.h"
#include "platform/web/WebUrl.h"

#include <charconv>

namespace {

// Collects the decoded value of each parameter with this name, in query order. For "a=1&b&a=2",
// the name a gives "1" and "2", while b gives one empty string. A bare name therefore counts as
// present, which the inframe test relies on.
std::vector<std::string> queryValues(std::string_view query, std::string_view name) {
    std::vector<std::string> values;
    size_t start = 0;
    while (start <= query.size()) {
        // Without a further '&' the part ends at the end of the query. start then becomes size +
        // 1, which ends the loop.
        const size_t amp = std::min(query.find('&', start), query.size());
        const std::string_view part = query.substr(start, amp - start);
        start = amp + 1;
        const size_t equals = part.find('=');
        if (web::WebUrl::percentDecode(part.substr(0, equals)) == name) {
            values.push_back(equals == std::string_view::npos ? std::string()
                                                              : web::WebUrl::percentDecode(part.substr(equals + 1)));
        }
    }
    return values;
}

// Reads the last path segment as a whole decimal number, ignoring trailing slashes: "/a/42/" gives
// 42. An empty segment, one with other characters such as "42x", or a value too large for int64_t
// gives nullopt. A minus sign is accepted, so the caller tests for a positive id itself.
std::optional<int64_t> lastPathNumber(std::string_view path) {
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    // When there is no slash, rfind returns npos and adding 1 wraps to 0, so the whole path is
    // taken as the segment.
    const std::string_view last = path.substr(path.rfind('/') + 1);
    int64_t number = 0;
    const auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), number);
    if (error != std::errc() || end != last.data() + last.size()) {
        return std::nullopt;
    }
    return number;
}

} // namespace

double KNTesViewController::screenWidth() {
    return UIDeviceIdentifierAddition::screenWidth();
}

double KNTesViewController::screenHeight() {
    return UIDeviceIdentifierAddition::mainScreenHeight();
}

KNTesViewController::KNTesViewController() {
    initMembers();
}

KNTesViewController::KNTesViewController(std::string_view urlString) : TesselBaseViewController(urlString) {
    initMembers();
}

KNTesViewController::KNTesViewController(std::shared_ptr<TesselURLAction> action)
    : TesselBaseViewController(std::move(action)) {
    initMembers();
}

KNTesViewController::~KNTesViewController() {
    delayedStop_.cancel();
    delayedDismiss_.cancel();
    // The header may still be held by the scroll view, so its delegate is cleared before the page
    // goes away.
    if (refreshTableHeaderView_) {
        refreshTableHeaderView_->setDelegate({});
    }
}

// Registers the class under one name in two places: the controller factory, which makes screens by
// class name, and TesselURLAction, which gets a function that builds the page from an action.
void KNTesViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNTesViewController>(std::string(kClassName)));
    TesselURLAction::registerControllerClass(std::string(kClassName), [](std::shared_ptr<TesselURLAction> action) {
        return KNBaseViewController::make<KNTesViewController>(std::move(action));
    });
}

// Called from each constructor, so it does only what needs no shared pointer to the page. The
// style observer, which does need one, is added in didAttachToOwner.
void KNTesViewController::initMembers() {
    checkFeedTextMode();
    navBar()->setFrame({0, 0, screenWidth(), KNNavigationBar::kBarHeight});
}

void KNTesViewController::didAttachToOwner() {
    TesselBaseViewController::didAttachToOwner();
    const std::weak_ptr<KNTesViewController> weak = std::dynamic_pointer_cast<KNTesViewController>(sharedFromThis());
    // The callback holds the page weakly, so the observation stored in the page doesn't keep the
    // page alive.
    styleObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        kNewsFeedStyleChanged, base::bindWeak(weak, [](KNTesViewController& page, const base::Notification&) {
            page.changeNewsFeedDisplayStyle();
        }));
}

bool KNTesViewController::isPlainPage() const {
    // typeid compares the exact dynamic type, so a subclass answers false here, where a
    // dynamic_cast would accept it.
    return typeid(*this) == typeid(KNTesViewController);
}

// --- Loading

void KNTesViewController::checkFeedTextMode() {
    // Text mode travels as no_img=1 in the query shared through TesselSettings, so a change here
    // reaches beyond this page. The loading methods call this before they build or load a URL, so
    // that the request follows the member's current setting. Without a member the shared query
    // stays as it is.
    const auto user = KCMainUser::sharedInstance();
    if (!user) {
        return;
    }
    base::Dictionary& common = TesselSettings::shareInstance().additionalQuery();
    if (user->isFeedTextMode()) {
        common.set("no_img", base::Value("1"));
        return;
    }
    common.erase("no_img");
    // The page's own query may carry no_img too and would keep text mode on after the shared entry
    // is gone. The query is copied, stripped and set back on the action.
    if (const auto& action = urlAction(); action && action->query() && action->query()->contains("no_img")) {
        base::Dictionary query = *action->query();
        query.erase("no_img");
        action->setQuery(std::move(query));
    }
}

void KNTesViewController::changeNewsFeedDisplayStyle() {
    // The mode is settled before the URL string is built, so the string picks up the change. If a
    // load is already running, goTopRefresh returns without starting another.
    checkFeedTextMode();
    if (urlAction()) {
        urlAction()->buildURLString();
    }
    goTopRefresh();
}

void KNTesViewController::loadWithCacheThenServerByURLString(std::string_view urlString) {
    checkFeedTextMode();
    setURLString(urlString);
    loadWithCacheThenServer();
}

void KNTesViewController::loadWithCacheThenServer() {
    checkFeedTextMode();
    // A cache hit only notes that a server load is still due. stopLoadingFromCache clears the note
    // and calls goTopRefresh, so the stored copy is on screen while the fresh one is fetched.
    if (loadFromCache()) {
        needLoadFromServerAfterCacheLoaded_ = true;
        return;
    }
    if (isOffline()) {
        // The blank page doesn't wipe out this error state, because webViewDidFinishLoad returns
        // early for the blank page's title.
        setOverlayStatus(KNOverlayView::kStatusError);
        loadBlankPage();
        return;
    }
    setOverlayStatus(KNOverlayView::kStatusLoading);
    setShouldBeCached(true);
    setIsLoadingFromCache(true);
    // Set before goTopRefresh, which gives up when a load is running or there is no scroll view.
    // In that case a later stopLoadingFromCache can still start the server load.
    needLoadFromServerAfterCacheLoaded_ = true;
    loadBlankPage();
    setOverlayStatus(KNOverlayView::kStatusLoading);
    goTopRefresh();
}

void KNTesViewController::loadBlankPage() {
    if (webView()) {
        webView()->loadHTMLString(kBlankPage, urlString());
    }
}

// Scrolls to the pulled-down offset and starts a load, unless one is running or there is no scroll
// view yet.
void KNTesViewController::goTopRefresh() {
    const auto scroll = webScrollView();
    if (isLoading_ || !scroll) {
        return;
    }
    // Long pages jump instead of animating. With a web view 400 points high, content up to 2000
    // points scrolls smoothly and anything longer jumps.
    const bool animated = scroll->contentSize().height <= 5 * webView()->frame().height();
    scroll->setContentOffset({0, kTopRefreshOffset}, animated);
    startLoading();
}

void KNTesViewController::startLoading() {
    // Set before refresh, so that goTopRefresh calls made in the meantime return at once. The flag
    // is cleared by stopLoading, by the web view finishing or failing, or by a cancelled pull.
    isLoading_ = true;
    if (refreshTableHeaderView_) {
        refreshTableHeaderView_->setState(KVRefreshTableHeaderView::kStateRefreshing);
    }
    refresh();
}

void KNTesViewController::stopLoading() {
    isLoading_ = false;
    // With pull-to-refresh on, the header is told that the load ended and is handed the scroll
    // view, and the scroll correction below is skipped.
    if (needDragRefresh_ && refreshTableHeaderView_) {
        refreshTableHeaderView_->kvRefreshScrollViewDataSourceDidFinishedLoading(webScrollView().get());
        return;
    }
    // goTopRefresh pulled the page down to show a refresh header; without one, nothing would put it back.
    if (const auto scroll = webScrollView(); scroll && scroll->contentOffset().y < -scroll->contentInset().top) {
        // The resting offset is minus the top inset. With an inset of 20, an offset of -65 goes
        // back to -20, while an offset of -20 or more is left alone.
        scroll->setContentOffset({scroll->contentOffset().x, -scroll->contentInset().top}, true);
    }
}

// Cancels the timer already waiting, so several calls in a row end in a single stopLoading,
// kStopDelay after the last of them.
void KNTesViewController::stopLoadingLater() {
    delayedStop_.cancel();
    const std::weak_ptr<KNTesViewController> weak = std::dynamic_pointer_cast<KNTesViewController>(sharedFromThis());
    delayedStop_ = base::RunLoop::main().performAfterDelay(
        kStopDelay, base::bindWeak(weak, [](KNTesViewController& page) { page.stopLoading(); }));
}

void KNTesViewController::refresh() {
    if (isOffline()) {
        KCError::errorWithCode(kNoNetworkCode, std::nullopt).showHUD();
        // startLoading has already set isLoading_. Without this delayed stop the flag would stay
        // set after an offline attempt, and goTopRefresh would refuse to run once the connection
        // is back.
        stopLoadingLater();
        return;
    }
    checkFeedTextMode();
    if (urlAction()) {
        urlAction()->buildURLString();
    }
    TesselBaseViewController::refresh();
}

void KNTesViewController::loadForNormarlRequestByURLString(std::string_view urlString) {
    checkFeedTextMode();
    if (isOffline()) {
        // The new address is stored even though nothing is loaded, so that urlString() names the
        // page that was asked for.
        setURLString(urlString);
        setOverlayStatus(KNOverlayView::kStatusError);
        stopLoadingLater();
        return;
    }
    TesselBaseViewController::loadForNormarlRequestByURLString(urlString);
    setOverlayStatus(KNOverlayView::kStatusLoading);
}

void KNTesViewController::stopLoadingFromCache() {
    // A finished cache load hides the overlay before the next step is chosen. Offline, the owed
    // server load is dropped and the refresh display ends. Online, the flag is cleared before
    // goTopRefresh, so one cache load leads to at most one server load from here.
    setOverlayStatus(KNOverlayView::kStatusNone);
    if (isOffline()) {
        needLoadFromServerAfterCacheLoaded_ = false;
        stopLoading();
    } else if (needLoadFromServerAfterCacheLoaded_) {
        needLoadFromServerAfterCacheLoaded_ = false;
        goTopRefresh();
    }
}

void KNTesViewController::stopLoadingFromServer() {
    // A server answer settles the debt, so a cache load that ends later doesn't fetch the page
    // again.
    needLoadFromServerAfterCacheLoaded_ = false;
    stopLoadingLater();
}

// --- Login hand-off

bool KNTesViewController::isWebLoginPage(std::string_view urlString) const {
    // This is a prefix match, so a query or further path after /login counts as well. Without a
    // default host no URL is taken for the login page.
    const auto& host = TesselSettings::shareInstance().defaultHost();
    return host && urlString.starts_with("http://" + *host + "/login");
}

// Replaces the web login page with a native login request. True means that the request has been
// started and the caller must drop its own web load. False means the URL is not the login page and
// nothing was done.
bool KNTesViewController::willShowLoginWithCurrentURLString(std::string_view urlString) {
    if (!isWebLoginPage(urlString)) {
        return false;
    }
    const auto user = KCMainUser::sharedInstance();
    // The ticket is noted before the request starts, so the success handler can tell whether the
    // login brought a new one.
    const std::optional<std::string> noted = user ? user->ticket() : std::nullopt;
    auto request = KCClientLoginRequest::create();
    const std::weak_ptr<KNTesViewController> weak = std::dynamic_pointer_cast<KNTesViewController>(sharedFromThis());
    // The request keeps the page until it answers.
    const auto self = std::dynamic_pointer_cast<KNTesViewController>(sharedFromThis());
    request->setOnLoginSuccess([self, noted](const base::Value&) {
        const auto current = KCMainUser::sharedInstance();
        // An unchanged ticket means that refreshing would meet the same login page again, so the
        // login alert is posted instead. Two missing tickets compare as equal and also lead to the
        // alert. Only a changed ticket refreshes the page.
        if (current && current->ticket() == noted) {
            base::NotificationCenter::defaultCenter().post(kNotificationShowAlertLogin);
        } else {
            self->refreshAfterGetNewSidInBlock();
        }
        // Breaks the ownership cycle: the page holds the request, and the request's callbacks hold
        // the page. The error callback has to do the same, or neither object would be released.
        self->loginRequest_.reset();
    });
    request->setOnError([self](const KCError& error) {
        base::NotificationCenter::defaultCenter().post(
            kNotificationShowAlertLogin, base::Value(base::Dictionary{{"code", base::Value(error.code())}}));
        self->loginRequest_.reset();
    });
    loginRequest_ = request;
    request->getClientInfo();
    return true;
}

// --- Container hooks

bool KNTesViewController::shouldBeLoadedWithResponse(const net::UrlResponse& response) {
    // A response that ended at the web login page is refused here, since the native login takes
    // its place.
    return !willShowLoginWithCurrentURLString(response.url);
}

void KNTesViewController::requestFailedWithError(const net::Error& error) {
    const std::string_view failing = error.userInfo()[net::kErrorFailingURLStringKey].asString().value_or("");
    // Too many redirects that end at the login page are handled as an expired login, not as a load
    // failure: the web view is stopped and no error is shown. With any other failing URL the same
    // code falls through to the normal error path.
    if (error.code() == kTooManyRedirectsCode && willShowLoginWithCurrentURLString(failing)) {
        if (webView() && webView()->isLoading()) {
            webView()->stopLoading();
        }
        return;
    }
    showError(error);
    if (refreshTableHeaderView_) {
        refreshTableHeaderView_->cancelRefreshAction();
    } else {
        stopLoading();
    }
}

// Answers false on both paths, so the web view never loads such a request itself. The login page
// goes to the native login and other URLs open in the browser screen.
bool KNTesViewController::shouldStartLoadWithWildRequest(const net::UrlRequest& request) {
    if (willShowLoginWithCurrentURLString(request.url)) {
        return false;
    }
    openInBrowser(request.url);
    return false;
}

bool KNTesViewController::shouldFinishLoadWithTesselJS(web::WebView&) {
    if (titleFromDOM_) {
        // The blank page's title is skipped, so loading that page doesn't overwrite the title on
        // the bar.
        if (const auto title = getDOMTitle(); title && !title->empty() && *title != kBlankPageTitle) {
            setTitle(*title);
        }
    }
    return true;
}

void KNTesViewController::showError(const net::Error& error) {
    // Errors that KCError says need no handling are dropped before both the message and the base
    // class see them.
    if (!KCError::isNeedProcessUrlError(error)) {
        return;
    }
    KCError::errorWithNSError(error).showHUD();
    TesselBaseViewController::showError(error);
}

bool KNTesViewController::shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                                     web::NavigationType type) {
    // The tests run in order and the first match decides, so moving one changes which links reach
    // the later ones. False means that the link was handled or refused here and the web view must
    // not load it.
    const TesselURLParts parts = TesselURLParts::parse(request.url);
    const auto user = KCMainUser::sharedInstance();
    const bool signedIn = user && user->checkLoginInfo();
    const std::vector<std::string> names = queryValues(parts.query, "native_username");
    // A signed-in member's link such as "/x/42?native_username=abc" opens the native home of
    // member 42. With an empty name, or a last segment that is not a positive number, the link is
    // treated like any other.
    if (!names.empty() && signedIn && !names.front().empty()) {
        if (const auto id = lastPathNumber(parts.path); id && *id > 0) {
            auto member = std::make_shared<KCUser>();
            member->setUserId(*id);
            member->setUserName(names.front());
            const std::vector<std::string> heads = queryValues(parts.query, "native_headurl");
            member->setHeadurl(std::optional<std::string>(heads.empty() ? std::string() : heads.front()));
            openUserHome(member);
            return false;
        }
    }
    if (!queryValues(parts.query, "inframe").empty()) {
        return true;
    }
    // This stands before the sign-in test, so a page can load its own URL and use its bridge while
    // nobody is signed in.
    if (request.url == urlString() || parts.scheme == kBridgeScheme) {
        return TesselBaseViewController::shouldStartLoadWithRequest(webView, request, type);
    }
    if (parts.scheme == "http" && !signedIn) {
        base::NotificationCenter::defaultCenter().post(kNotificationShowActionLogin);
        return false;
    }
    if (willShowLoginWithCurrentURLString(request.url)) {
        return false;
    }
    if (parts.scheme == "tel") {
        // Copied because the alert's button runs its callback later, when the request may be gone.
        const std::string url = request.url;
        if (device::UrlOpener::canOpen(url)) {
            KVAlertView::alertViewWith(
                "确认呼出", url.substr(std::min<size_t>(4, url.size())), "确定",
                [url] { (void)device::UrlOpener::open(url); }, "取消", [] {})
                ->show();
        } else {
            auto alert = KVAlertView::create("呼叫失败", "您的设备不支持打电话功能!");
            alert->addButtonWithTitle("确定", [] {});
            alert->show();
        }
        return false;
    }
    return TesselBaseViewController::shouldStartLoadWithRequest(webView, request, type);
}

void KNTesViewController::webViewDidFinishLoad(web::WebView& webView) {
    // Cleared before the blank-page test below, so a finished blank page doesn't leave the page
    // marked as loading.
    isLoading_ = false;
    if (!keepsDecelerationRate()) {
        if (const auto scroll = webScrollView()) {
            scroll->setDecelerationRate(ui::ScrollView::kDecelerationRateNormal);
        }
    }
    const std::optional<std::string> title = getDOMTitle();
    if (title && *title == kBlankPageTitle) {
        return;
    }
    // The overlay is hidden only when online and when the document has a title. Otherwise its
    // current state stays.
    if (!isOffline() && title && !title->empty()) {
        setOverlayStatus(KNOverlayView::kStatusNone);
    }
    TesselBaseViewController::webViewDidFinishLoad(webView);
}

void KNTesViewController::didFailLoadWithError(web::WebView& webView, const net::Error& error) {
    isLoading_ = false;
    TesselBaseViewController::didFailLoadWithError(webView, error);
    // A load that cannot finish (no connection, a refused or unknown host, an untrusted certificate) ends in the
    // error state rather than leaving the loading spinner turning; only a load given up for another one does not.
    if (!error.isURLError(net::URLErrorCode::Cancelled)) {
        setOverlayStatus(KNOverlayView::kStatusError);
    }
    if (isOffline()) {
        // The web view lies above the overlay but is transparent, so replacing the old content
        // with a blank page lets the error state show through.
        loadBlankPage();
    }
}

void KNTesViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    TesselBaseViewController::scrollViewDidScroll(scrollView);
    if (needDragRefresh_ && refreshTableHeaderView_) {
        refreshTableHeaderView_->kvRefreshScrollViewDidScroll(scrollView);
        // Limits how far the page can be pulled down. An offset equal to kMaxPull no longer passes
        // the test, so the correction doesn't set off another one when it causes a scroll event
        // itself.
        if (scrollView.contentOffset().y < kMaxPull) {
            scrollView.setContentOffset({0, kMaxPull});
        }
    }
    // The quick scroll bar follows only fairly long pages. On a screen 480 points high, content
    // must exceed 1.5 * 460 = 690 points.
    if (quickScrollBar_ && scrollView.contentSize().height > 1.5 * (screenHeight() - 20)) {
        quickScrollBar_->handleScrollViewDidScroll();
    }
}

void KNTesViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    TesselBaseViewController::scrollViewDidEndDragging(scrollView, decelerate);
    if (needDragRefresh_ && refreshTableHeaderView_) {
        refreshTableHeaderView_->kvRefreshScrollViewDidEndDragging(scrollView);
    }
    // Not tied to the content height as in scrollViewDidScroll, so the bar also hears of a drag's
    // end on short pages.
    if (quickScrollBar_) {
        quickScrollBar_->handleScrollViewDidEndDragging();
    }
}

// --- Pull-to-refresh

void KNTesViewController::kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) {
    if (needDragRefresh_) {
        startLoading();
        header.setState(KVRefreshTableHeaderView::kStateRefreshing);
    }
}

bool KNTesViewController::kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView&) {
    // The header reads the same flag that guards goTopRefresh, so a load started by code and one
    // started by a pull look alike to it.
    return isLoading_;
}

std::shared_ptr<ui::ScrollView> KNTesViewController::kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView&) {
    // A refresh may be in the web view or still in the engine's request, so both are stopped.
    // Clearing isLoading_ then lets the next refresh start.
    if (webView() && webView()->isLoading()) {
        webView()->stopLoading();
    }
    engine()->cancelRequest();
    isLoading_ = false;
    return webScrollView();
}

std::optional<base::Date> KNTesViewController::kvRefreshTableHeaderDataSourceLastUpdated(KVRefreshTableHeaderView&) {
    return base::Date::now();
}

bool KNTesViewController::shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) {
    // The swipe gets its touches in any case, while other recognizers ask the quick scroll bar and
    // are refused without one. With donotReceiveGesture_ set, recognizers do receive touches, but
    // the pan and swipe handlers made in viewDidLoad then ignore the result.
    if (donotReceiveGesture_ || &recognizer == swipeGesture_.get()) {
        return true;
    }
    return quickScrollBar_ && quickScrollBar_->handleGestureRecognizerShouldReceiveTouch(recognizer, touch);
}

bool KNTesViewController::addNearByMapItem(const base::Value& item) {
    if (!item.isDictionary()) {
        return false;
    }
    nearByMapItems_.push_back(item);
    return true;
}

// --- Buttons and bars

void KNTesViewController::showRefreshButton() {
    // A button that is already fully visible starts no new animation.
    if (!needQuickRefreshButton_ || !quickRefreshButton_ || quickRefreshButton_->alpha() == 1) {
        return;
    }
    // The animation holds the button itself, not the page, so the button stays valid even if
    // kelvorViewDidUnload resets the member meanwhile.
    ui::View::animate(kStopDelay, [button = quickRefreshButton_] { button->setAlpha(1); });
}

void KNTesViewController::hiddenRefreshButton() {
    if (!needQuickRefreshButton_ || !quickRefreshButton_ || quickRefreshButton_->alpha() == 0) {
        return;
    }
    ui::View::animate(kStopDelay, [button = quickRefreshButton_] { button->setAlpha(0); });
}

void KNTesViewController::handleSwipeRight() {
    const auto navigation = navigationController();
    // The root screen of the stack is never popped; a swipe there does nothing.
    if (navigation && navigation->viewControllers().size() > 1) {
        navigation->popViewControllerAnimated(true);
    }
}

void KNTesViewController::dismissModelView() {
    const auto delegate = KSAppDelegate::sharedInstance();
    const auto root = delegate ? delegate->rootNavViewController() : nullptr;
    const auto shown =
        root ? std::dynamic_pointer_cast<KNNavigationController>(root->presentedViewController()) : nullptr;
    // Closes the modal only if its first screen is the browser, because this also runs from a
    // delayed call, by which time a different modal may be showing.
    if (shown && !shown->viewControllers().empty() &&
        KNControllerFactory::isKindOfClass(shown->viewControllers().front().get(), "KNTesWebViewController")) {
        root->dismissModalViewControllerAnimated(false);
    }
}

void KNTesViewController::presentModalScreen(std::shared_ptr<ui::ViewController> screen, bool animated) {
    const auto delegate = KSAppDelegate::sharedInstance();
    const auto root = delegate ? delegate->rootNavViewController() : nullptr;
    if (!root) {
        TesselBaseViewController::presentModalScreen(std::move(screen), animated);
        return;
    }
    // The root shows one modal at a time here, so the one on screen is dismissed first, without
    // animation, before the new one is presented.
    if (root->presentedViewController()) {
        root->dismissModalViewControllerAnimated(false);
    }
    root->presentModalViewController(std::move(screen), animated);
}

// Pushes the screen where the member can see it. Normally that is the page's own navigation
// controller. With a modal open, the modal is dismissed and the main screen's active content
// controller is preferred, since a push inside the dismissed modal would stay hidden. The
// animation argument is ignored: the push is always animated.
void KNTesViewController::pushViewController(std::shared_ptr<ui::ViewController> screen, bool) {
    std::shared_ptr<ui::NavigationController> target = navigationController();
    const auto delegate = KSAppDelegate::sharedInstance();
    const auto root = delegate ? delegate->rootNavViewController() : nullptr;
    if (root && root->presentedViewController()) {
        root->dismissModalViewControllerAnimated(false);
        // If the modal is still there after the dismissal, a second try follows after
        // kDismissDelay. It goes through dismissModelView, so only a browser modal is closed then.
        if (root->presentedViewController()) {
            const std::weak_ptr<KNTesViewController> weak =
                std::dynamic_pointer_cast<KNTesViewController>(sharedFromThis());
            delayedDismiss_ = base::RunLoop::main().performAfterDelay(kDismissDelay, [weak] {
                if (const auto page = weak.lock()) {
                    page->dismissModelView();
                }
            });
        }
        if (const auto main = root->viewControllerOfType<KNMainViewController>()) {
            if (const auto content = main->activeContentViewController()) {
                target = content;
            }
        }
    }
    if (target) {
        target->pushViewController(std::move(screen), true);
    }
}

void KNTesViewController::openUserHome(const std::shared_ptr<KCUser>& user) {
    // The home screen is found by its class name, which avoids a link to its header. If the class
    // isn't registered, or the factory returns no screen, nothing opens. Missing user fields are
    // passed as 0 or empty strings.
    const KNControllerClass* home = KNControllerFactory::classNamed("KNNUserHomeViewController");
    if (!home) {
        return;
    }
    base::Dictionary info{{"id", base::Value(user->userId().value_or(0))},
                          {"name", base::Value(user->userName().value_or(""))},
                          {"head_url", base::Value(user->headurl().value_or(""))}};
    if (auto screen = KNControllerFactory::invoke(*home, "initWithUserInfo:", {base::Value(std::move(info))})) {
        pushViewController(std::move(screen), true);
    }
}

void KNTesViewController::openInBrowser(const std::string& url) {
    const KNControllerClass* browser = KNControllerFactory::classNamed("KNTesWebViewController");
    if (!browser) {
        return;
    }
    auto screen = KNControllerFactory::invoke(*browser, "initWithURLString:", {base::Value(url)});
    if (!screen) {
        return;
    }
    if (titleFromDOM_ && screen->title().empty()) {
        // A placeholder title, set only when the browser screen brings none of its own.
        screen->setTitle("...");
    }
    // The wrapping navigation controller matters to dismissModelView, which looks for the browser
    // as the first screen inside a KNNavigationController.
    presentModalScreen(KNNavigationController::createWithCustomRoot(std::move(screen)), true);
}

// --- Screen life

void KNTesViewController::viewDidLoad() {
    TesselBaseViewController::viewDidLoad();
    // Only the page class itself starts loading here; a subclass has to start its own load.
    if (isPlainPage()) {
        loadFromServerShouldBeCached(false);
    }
    const double width = screenWidth();
    const double height = screenHeight();
    const gfx::Rect pageFrame{0, KNNavigationBar::kBarHeight, width, height - 64};
    webView()->setFrame(pageFrame);
    const auto manager = KCResManager::sharedInstance();
    // The button and gesture callbacks hold the page weakly, because the page owns those objects
    // and a strong pointer would keep it alive for good.
    const std::weak_ptr<KNTesViewController> weak = std::dynamic_pointer_cast<KNTesViewController>(sharedFromThis());

    quickRefreshButton_ = ui::Button::create({width - 40, height - 60, 40, 40});
    quickRefreshButton_->setImage(manager->imageForKey(kRefreshImageKey), ui::ControlStateNormal);
    quickRefreshButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNTesViewController& page, ui::Control&) { page.goTopRefresh(); }));
    // The button starts out invisible, and showRefreshButton fades it in.
    quickRefreshButton_->setAlpha(0);
    view()->addSubview(quickRefreshButton_);

    if (needQuickScrollButton_) {
        quickScrollBar_ =
            std::make_shared<KNQuickScrollBar>(std::dynamic_pointer_cast<KNTesViewController>(sharedFromThis()), 44.0f);
        quickScrollBar_->setScrollView(webScrollView());
    }
    if (needDragRefresh_) {
        if (!refreshTableHeaderView_) {
            const double webHeight = pageFrame.height();
            // The header is as tall as the web view and ends where the content begins. With a
            // height of 400 it spans -400 to 0, so it comes into view only when the page is pulled
            // down.
            refreshTableHeaderView_ = KVRefreshTableHeaderView::create({0, -webHeight, width, webHeight});
            refreshTableHeaderView_->setDelegate(std::static_pointer_cast<KVRefreshTableHeaderDelegate>(weak.lock()));
            webScrollView()->addSubview(refreshTableHeaderView_);
        }
        refreshTableHeaderView_->refreshLastUpdatedDate();
    }
    const auto gestureDelegate = std::static_pointer_cast<ui::GestureRecognizerDelegate>(weak.lock());
    panGesture_ = ui::PanGestureRecognizer::create([weak](ui::GestureRecognizer& recognizer) {
        const auto page = weak.lock();
        if (page && !page->donotReceiveGesture_ && page->quickScrollBar_) {
            page->quickScrollBar_->handlePanGesture(static_cast<ui::PanGestureRecognizer&>(recognizer));
        }
    });
    panGesture_->setMaximumNumberOfTouches(1);
    panGesture_->setDelegate(gestureDelegate);
    view()->addGestureRecognizer(panGesture_);

    webScrollView()->setShowsVerticalScrollIndicator(true);
    // Transparent, so that the background and the overlay stacked beneath the web view show
    // through.
    webView()->setBackgroundColor(gfx::Color::rgba(0, 0, 0, 0));
    webView()->setOpaque(false);

    if (!swipeGesture_) {
        swipeGesture_ = ui::SwipeGestureRecognizer::create([weak](ui::SwipeGestureRecognizer& swipe) {
            const auto page = weak.lock();
            // The direction is a bit mask, hence the & test instead of a comparison.
            if (page && !page->donotReceiveGesture_ && (swipe.direction() & ui::SwipeDirectionRight)) {
                page->handleSwipeRight();
            }
        });
        swipeGesture_->setDelegate(gestureDelegate);
        view()->addGestureRecognizer(swipeGesture_);
    }

    backgroundView_ = ui::View::create(pageFrame);
    if (const auto color = manager->colorForKey(kBackgroundColorKey)) {
        backgroundView_->setBackgroundColor(*color);
    }
    // Index 0 puts the background at the very bottom. The overlay is inserted just above it
    // further down, so this order has to stay.
    view()->insertSubview(backgroundView_, 0);

    if (const auto& overlay = overlayView()) {
        const double viewHeight = view()->bounds().height();
        overlay->setFrame(
            {0, (viewHeight - KNOverlayView::kHeight) * 0.5 + 20, view()->bounds().width(), KNOverlayView::kHeight});
        overlay->setLoadingText(std::string(kLoadingText));
        overlay->setEmptyText(std::string(kEmptyText));
        overlay->setErrorText(std::string(kErrorText));
        overlay->setForbitText(std::string(kForbiddenText));
        overlay->setSupportSkin(true);
        overlay->setAnimate(true);
        overlay->setAlpha(1);
        overlay->setUserInteractionEnabled(false);
        view()->insertSubviewAbove(overlay, backgroundView_);
    }
    // Comes after the overlay has been inserted, since setOverlayStatus restacks the views only
    // when the overlay and the web view share a superview.
    setOverlayStatus(KNOverlayView::kStatusLoading);
    view()->setUserInteractionEnabled(true);
    webView()->setUserInteractionEnabled(true);
}

// Puts the stacking order right after each status change: overlay, then web view, then refresh
// button on top. Without this the overlay could cover the page or the button. Before the views are
// in place only the base class's part runs.
void KNTesViewController::setOverlayStatus(int32_t status) {
    TesselBaseViewController::setOverlayStatus(status);
    const auto& overlay = overlayView();
    if (!overlay || !overlay->superview() || !webView() || webView()->superview() != overlay->superview()) {
        return;
    }
    view()->insertSubviewAbove(webView(), overlay);
    if (quickRefreshButton_) {
        view()->insertSubviewAbove(quickRefreshButton_, webView());
    }
}

void KNTesViewController::viewWillAppear(bool animated) {
    TesselBaseViewController::viewWillAppear(animated);
    view()->setUserInteractionEnabled(true);
    if (webView()) {
        webView()->setUserInteractionEnabled(true);
    }
    const auto& menu = extendViewController()->view();
    // Parks the menu out of sight above the screen. On a screen 480 points high it starts at -460
    // and is 416 high, so its lower edge lies at -44.
    menu->setFrame({0, -(screenHeight() - 20), screenWidth(), screenHeight() - 64});
    menu->setAlpha(0);
    view()->bringSubviewToFront(menu);
    // The bar is raised after the menu, so it ends up on top of it.
    view()->bringSubviewToFront(navBar());
}

void KNTesViewController::kelvorViewDidUnload() {
    // The gestures are removed while view() can still be used, so the base class's unload comes
    // last.
    if (panGesture_) {
        view()->removeGestureRecognizer(panGesture_);
    }
    if (swipeGesture_) {
        view()->removeGestureRecognizer(swipeGesture_);
    }
    if (refreshTableHeaderView_) {
        refreshTableHeaderView_->setDelegate({});
    }
    // Besides freeing the views, the resets matter to the next viewDidLoad, which creates the
    // header and the swipe gesture only when their pointers are null.
    refreshTableHeaderView_.reset();
    panGesture_.reset();
    swipeGesture_.reset();
    quickRefreshButton_.reset();
    backgroundView_.reset();
    quickScrollBar_.reset();
    TesselBaseViewController::kelvorViewDidUnload();
}

void KNTesViewController::changeSkinAction(KCResManager& manager) {
    TesselBaseViewController::changeSkinAction(manager);
    // The content is loaded again on a skin change, from the cache if it holds this URL and
    // otherwise from the server with the page's current caching choice. This happens even before
    // the view is loaded; the recolouring below needs the view.
    if (TesselURLCache::sharedURLCache()->hasCacheForURLString(urlString())) {
        loadFromCache();
    } else {
        loadFromServerShouldBeCached(shouldBeCached());
    }
    if (!isViewLoaded()) {
        return;
    }
    if (const auto color = manager.colorForKey(kBackgroundColorKey)) {
        view()->setBackgroundColor(*color);
    }
    if (webView()) {
        webView()->setBackgroundColor(gfx::Color::rgba(0, 0, 0, 0));
        webView()->setOpaque(false);
    }
    if (quickRefreshButton_) {
        quickRefreshButton_->setImage(manager.imageForKey(kRefreshImageKey), ui::ControlStateNormal);
    }
    if (quickScrollBar_) {
        quickScrollBar_->handleChangeSkinAction();
    }
}
