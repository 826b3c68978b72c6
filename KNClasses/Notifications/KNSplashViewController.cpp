/*
 * Shows a web page over the whole screen beneath a loading cover and closes itself after a set
 * time. The initialiser stores id, type and address and starts the timer; loadView builds the
 * cover, viewDidLoad requests the page, and the first finished load leads to the cover's fade. The
 * timer, the cancel button, a dismissal and the return from a pushed screen all end in finish,
 * where closed_ lets the closing work run once. What loadView announces and hides, finish
 * reverses.
 */
#include "KNClasses/Notifications/KNSplashViewController.h"

#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"
#include "KNClasses/Floors/TesselPage/TesselURLParts.h"

#include "KCCommon/KCSendQueueNotifyWindow.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdlib>

namespace {

constexpr std::string_view kSplashPopShowNotification = "kKNNotifyMessagePopShow";

// The screen posts 13 when its view is built and 12 when it finishes, so observers see the two as
// a pair.
void postSplashPopUps(int64_t state) {
    base::NotificationCenter::defaultCenter().post(kSplashPopShowNotification, std::make_shared<base::Value>(state));
}

void forceHideSendQueueNoticeForSplash(bool hidden) {
    if (const auto window = KCSendQueueNotifyWindow::current()) {
        window->setForceHidden(hidden);
    }
}

} // namespace

void KNSplashViewController::registerClass() {
    auto screenClass = KNControllerClass::of<KNSplashViewController>(std::string(kClassName));
    // The arguments are id, seconds and type, in that order; fewer than three make no screen. One
    // of the wrong kind falls back to an empty id or 0, and 0 seconds means the default show time.
    screenClass.initialisers.emplace(std::string(KNSplashManager::kScreenInitialiser),
                                     [](const base::Array& arguments) -> KNControllerClass::ScreenPtr {
                                         if (arguments.size() < 3) {
                                             return nullptr;
                                         }
                                         auto screen = KNBaseViewController::make<KNSplashViewController>();
                                         screen->initWithSplashId(
                                             std::string(arguments[0].asString().value_or("")),
                                             arguments[1].asDouble().value_or(0),
                                             static_cast<int32_t>(arguments[2].asInt64().value_or(0)));
                                         return screen;
                                     });
    KNControllerFactory::registerClass(std::move(screenClass));
}

// The button is made once here and added to the cover in loadView, so it outlives an unloaded
// view. At x 110 and 100 wide it sits in the middle of a 320-point-wide screen.
KNSplashViewController::KNSplashViewController() {
    closeButton_ = ui::Button::create({110, 385, 100, 40});
    closeButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_white_41"),
                                     ui::ControlStateNormal);
    closeButton_->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_white_41_hl"),
                                     ui::ControlStateHighlighted);
    closeButton_->setTitle(std::string("取消"));
    closeButton_->setTitleColor(gfx::Color::grayColor(), ui::ControlStateNormal);
    closeButton_->titleLabel()->setFont(gfx::Font::systemFont(12));
}

KNSplashViewController::~KNSplashViewController() {
    timer_.stop();
}

// Without a folder for the id no address is set and viewDidLoad requests nothing, but the timer
// still closes the screen. The time counts from here, not from when the page becomes visible.
void KNSplashViewController::initWithSplashId(const std::string& splashId, double autoCloseTime, int32_t type) {
    splashType_ = type;
    splashId_ = splashId;
    const auto folder = KNSplashManager::splashFolder(splashId);
    if (!folder.empty()) {
        setURLString("file://" + (folder / "index.html").string());
    }
    startTimer(autoCloseTime);
}

// Zero and negative times take the default, so a splash does not close at once for want of a time.
// loadNewURLString comes through here again for its new address.
void KNSplashViewController::startTimer(double seconds) {
    timer_.start(seconds > 0 ? seconds : KNSplashManager::kDefaultShowTime, false,
                 base::bindWeak(this, [](KNSplashViewController& self) { self.closeSplash(); }));
}

void KNSplashViewController::loadView() {
    TesselBaseViewController::loadView();
    const gfx::Rect bounds = view()->bounds();
    loadingView_ = ui::View::create(bounds);
    loadingView_->setBackgroundColor(gfx::Color(0.957, 0.957, 0.957, 1));
    // Here rather than at construction: the weak callback needs the screen's owner.
    closeButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNSplashViewController& self, ui::Control&) { self.closeSplash(); }));
    loadingView_->addSubview(closeButton_);
    auto text = ui::Label::create({103, 255, 135, 20});
    text->setText(std::string(kLoadingText));
    text->setFont(gfx::Font::systemFont(12));
    text->setTextColor(gfx::Color::grayColor());
    text->setTextAlignment(gfx::TextAlignment::Center);
    text->setBackgroundColor(gfx::Color::clearColor());
    loadingView_->addSubview(text);
    // The picture takes the image's own size from the top left corner; a skin without that image
    // simply shows none.
    if (const auto logo = KCResManager::sharedInstance()->imageForKey("loading_logo")) {
        auto picture = ui::ImageView::create({0, 0, logo->size().width, logo->size().height});
        picture->setImage(logo);
        loadingView_->addSubview(picture);
    }
    activityView_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    activityView_->setFrame({148, 228, 25, 25});
    activityView_->startAnimating();
    loadingView_->addSubview(activityView_);
    view()->addSubview(loadingView_);
    // From here on finish has to run at some point, since it posts the matching 12 and lets the
    // send queue window show again.
    postSplashPopUps(13);
    forceHideSendQueueNoticeForSplash(true);
}

void KNSplashViewController::viewDidLoad() {
    TesselBaseViewController::viewDidLoad();
    // Cleared before the first appearance, as viewWillAppear would otherwise close the splash
    // straight away.
    transferredToOtherView_ = false;
    // The page has the whole screen: no bar above it.
    if (const auto& bar = navBar()) {
        bar->setHidden(true);
    }
    if (const auto& page = webView()) {
        page->setFrame(view()->bounds());
    }
    if (const auto scroll = webScrollView()) {
        scroll->setScrollEnabled(false);
    }
    // The cover was added in loadView and has to lie above the web view until the page has loaded.
    view()->bringSubviewToFront(loadingView_);
    // An address set before the view existed is requested here. With no address the cover stays
    // until the timer or the cancel button closes the screen.
    if (const auto& action = urlAction(); action && action->urlString()) {
        loadForNormarlRequestByURLString(*action->urlString());
    }
}

// Appearing again after pushViewController means the member came back from the pushed screen; the
// splash then closes instead of being shown a second time.
void KNSplashViewController::viewWillAppear(bool animated) {
    TesselBaseViewController::viewWillAppear(animated);
    if (transferredToOtherView_) {
        finish(0);
    }
}

void KNSplashViewController::kelvorViewDidUnload() {
    loadingView_.reset();
    activityView_.reset();
    TesselBaseViewController::kelvorViewDidUnload();
}

void KNSplashViewController::loadNewURLString(const std::string& url, double autoCloseTime) {
    const std::string address = url.starts_with("/") ? "file://" + url : url;
    setURLString(address);
    // Before the view is loaded it is enough to store the address, because viewDidLoad requests
    // it.
    if (isViewLoaded()) {
        loadForNormarlRequestByURLString(address);
    }
    // The fraction is cut off: 3.9 becomes 3, and 0.5 becomes 0, which startTimer replaces with
    // the default.
    startTimer(static_cast<double>(static_cast<int64_t>(autoCloseTime)));
}

// A bridge call, or an http address other than the splash's own, stops the timer so that the
// screen does not close while the member is using it. Only the http case is counted, with offset
// 4. The base class still decides whether the request loads.
bool KNSplashViewController::shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                                        web::NavigationType type) {
    const std::string& url = request.url;
    const std::string scheme = base::text::toLower(TesselURLParts::parse(url).scheme);
    if (scheme == kBridgeScheme) {
        timer_.stop();
    } else if (scheme == "http" && url != urlString()) {
        timer_.stop();
        countAction(4);
    }
    return TesselBaseViewController::shouldStartLoadWithRequest(webView, request, type);
}

void KNSplashViewController::webViewDidFinishLoad(web::WebView& webView) {
    // Only the first finished load starts the delay before the cover fades; later loads in the
    // same page leave it alone.
    if (!firstCallWebViewFinished_) {
        firstCallWebViewFinished_ = true;
        hideTimer_.start(kHideDelay, false,
                         base::bindWeak(this, [](KNSplashViewController& self) { self.hideLoading(); }));
    }
    TesselBaseViewController::webViewDidFinishLoad(webView);
}

// Opens the address in a new web screen and returns false in every case, so the splash's own page
// stays where it is. An address that yields no action opens nothing and leaves the splash up.
bool KNSplashViewController::shouldStartLoadWithWildRequest(const net::UrlRequest& request) {
    auto action = TesselURLAction::actionByURLString(request.url);
    if (!action) {
        return false;
    }
    if (urlAction()) {
        action->applyAnimated(true).applyTransition(4);
    }
    auto page = KNBaseViewController::make<KNTesWebViewController>(std::move(action));
    // The splash goes first, and anything the root still presents is dismissed below without
    // animation, so that the root is free to present the new screen.
    finish(0);
    auto navigation = KNNavigationController::create(page);
    navigation->setNavigationBarHidden(true, false);
    if (const auto root = KNNavigation::appRootNavController()) {
        if (root->presentedViewController()) {
            root->dismissModalViewControllerAnimated(false);
        }
        root->presentModalViewController(navigation, true);
    }
    return false;
}

void KNSplashViewController::pushViewController(std::shared_ptr<ui::ViewController> screen, bool animated) {
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(std::move(screen), animated);
    } else {
        TesselBaseViewController::pushViewController(std::move(screen), animated);
    }
    // Tells viewWillAppear that the next appearance is a return from another screen.
    transferredToOtherView_ = true;
}

// The caller's animation flag is ignored, as closeSplash picks its own way out. Clearing the mark
// keeps a later appearance from being taken for a return. The completion is called directly and
// does not wait for an animation.
bool KNSplashViewController::dismissModalViewControllerAnimated(bool, std::function<void()> completion) {
    closeSplash();
    transferredToOtherView_ = false;
    if (completion) {
        completion();
    }
    return true;
}

// Id "1200" gives 1200. A missing id, or one that does not start with a number, gives 0.
int32_t KNSplashViewController::splashId() const {
    return splashId_ ? static_cast<int32_t>(std::atoll(splashId_->c_str())) : 0;
}

void KNSplashViewController::addSelfToBlackList(bool add) {
    if (splashId_) {
        KNSplashManager::sharedInstance()->addSplashToBlackListWithId(*splashId_, add);
    }
}

// The logged action is the id plus the offset: id 1200 with offset 4 is logged as "1204".
void KNSplashViewController::countAction(int offset) const {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(std::to_string(splashId() + offset));
}

// The delay may end after the view was unloaded, in which case there is no cover left to fade.
void KNSplashViewController::hideLoading() {
    if (!loadingView_) {
        return;
    }
    const std::weak_ptr<ui::View> cover = loadingView_;
    ui::View::animate(
        0.5,
        [cover] {
            if (const auto shown = cover.lock()) {
                shown->setAlpha(0);
            }
        },
        base::bindWeak(this, [](KNSplashViewController& self, bool) {
            // The showing is counted only when the fade ends, so a splash closed and released
            // before that is not counted. The offset is the type plus one: with id 1200, a type 2
            // within the range would be logged as "1203".
            if (self.splashType_ >= KNSplashManager::kTypePush && self.splashType_ <= KNSplashManager::kTypeStartUp) {
                self.countAction(self.splashType_ + 1);
            }
            if (self.loadingView_) {
                self.loadingView_->removeFromSuperview();
            }
        }));
}

void KNSplashViewController::closeSplash() {
    finish(5);
}

// Stops the timer even on a repeated call, then does the rest once. The animation type is passed
// on to the app delegate: closeSplash uses 5, the paths that lead to or from another screen use 0.
void KNSplashViewController::finish(int animationType) {
    timer_.stop();
    if (closed_) {
        return;
    }
    // Set before dismissing, so that a call coming back into finish during the dismissal returns
    // at once.
    closed_ = true;
    // Only this splash leaves the stack: a screen presented over it later is not closed in its place.
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        const auto top = delegate->currentModelViewContrller();
        const auto navigation = navigationController();
        // The splash may be presented by itself or inside a navigation controller, so the top
        // screen is compared with both. Testing top first keeps two null pointers from counting as
        // a match.
        if (top && (top.get() == this || top == navigation)) {
            delegate->dismissModelViewController(animationType);
        }
    }
    // Runs even when nothing was dismissed above, so the shown mark and the hidden window do not
    // outlast the splash. These three calls use no member of the screen, which the dismissal may
    // have let go.
    KNSplashManager::sharedInstance()->setIsSplashShow(false);
    postSplashPopUps(12);
    forceHideSendQueueNoticeForSplash(false);
}
