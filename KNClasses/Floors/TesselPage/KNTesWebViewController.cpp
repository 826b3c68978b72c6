/*
 * Runs a browser page on top of the hybrid page class, from registration through loading to
 * dismissal. The tool bar is built in loadView, and viewDidLoad then lays out the page, bar and
 * overlay and starts the load from the stored address, so the address has to be set before the
 * view loads. From there the web view's callbacks drive the screen: a starting request and a
 * finished page set the title, a finish also updates the history buttons, and certain failures
 * switch the overlay to its error state.
 */
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"

#include "KNClasses/Floors/Components/Browser/KNBrowserToolBar.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSPannableNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "core/Skin/KCResManager.h"

#include "platform/net/Error.h"

namespace {

// How far, in view units, the overlay's centre sits above the middle of the page.
constexpr double kOverlayLift = 47.5;

} // namespace

// Registers two ways to build the page under one class name: from an argument array, whose first
// string is the address, and from a URL action. An empty array or a first argument that is no
// string gives an empty address.
void KNTesWebViewController::registerClass() {
    KNControllerClass screenClass = KNControllerClass::of<KNTesWebViewController>(std::string(kClassName));
    screenClass.initialisers.emplace("initWithURLString:", [](const base::Array& arguments) {
        auto screen = KNBaseViewController::make<KNTesWebViewController>(
            arguments.empty() ? std::string_view() : arguments.front().asString().value_or(""));
        return std::static_pointer_cast<ui::ViewController>(screen);
    });
    KNControllerFactory::registerClass(std::move(screenClass));
    TesselURLAction::registerControllerClass(std::string(kClassName), [](std::shared_ptr<TesselURLAction> action) {
        return KNBaseViewController::make<KNTesWebViewController>(std::move(action));
    });
}

// Each constructor calls this after the base class has set its defaults, where pull-to-refresh is
// on, so the choice stands before any view is loaded.
void KNTesWebViewController::initNavParts() {
    setNeedDragRefresh(false);
    setNeedQuickRefreshButton(false);
}

// Only stores the address; viewDidLoad reads it, so calling this after the view has loaded starts
// no load. A missing or non-string "url" stores an empty address.
void KNTesWebViewController::initWithParams(const base::Value& params) {
    setURLString(params["url"].asString().value_or(""));
}

// The tool bar is given a shared pointer to this page, so the page must already be owned by one
// when its view loads. Back and forward start disabled because there is no history until a page
// has finished loading.
void KNTesWebViewController::loadView() {
    KNTesViewController::loadView();
    toolBar_ = KNBrowserToolBar::createFor(std::dynamic_pointer_cast<KNTesWebViewController>(sharedFromThis()),
                                           screenHeight() - 64, screenWidth());
    toolBar_.gobackButton->setEnabled(false);
    toolBar_.nextButton->setEnabled(false);
}

void KNTesWebViewController::viewDidLoad() {
    KNTesViewController::viewDidLoad();
    // The page is 108 shorter than the screen: a screen 568 high leaves it 460.
    webView()->setFrame({0, KNNavigationBar::kBarHeight, screenWidth(), screenHeight() - 108});
    if (backgroundView()) {
        backgroundView()->setFrame(webView()->frame());
    }
    view()->addSubview(toolBar_.bar);
    // Raised after the tool bar is added, so that no sibling added earlier or here covers the
    // navigation bar.
    view()->bringSubviewToFront(navBar());
    loadForNormarlRequestByURLString(urlString());
    setTitle({});
    if (const auto& overlay = overlayView()) {
        const gfx::Rect page = webView()->frame();
        gfx::Rect frame = overlay->frame();
        // Centres the overlay on the page, then lifts it. With a page at y 60 and 460 high and an
        // overlay 100 high, y becomes 60 + 230 - 47.5 - 50 = 192.5. The web view's frame must be
        // final by now.
        frame.origin.y = page.y() + page.height() / 2 - kOverlayLift - frame.height() / 2;
        overlay->setFrame(frame);
    }
    const auto& bar = navBar();
    bar->setIsCatalog(false);
    bar->setBackButtonEnable(true);
    // The arrow even as the first screen of its stack, where the stack gave it the menu's list icon.
    const auto manager = KCResManager::sharedInstance();
    bar->backButton()->setImage(manager->imageForKey("navigationbar_btn_back"), ui::ControlStateNormal);
    bar->backButton()->setImage(manager->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
    // The handler holds the page weakly: a strong pointer kept by a button of the page's own bar
    // would keep the page alive.
    const std::weak_ptr<KNTesWebViewController> weak =
        std::dynamic_pointer_cast<KNTesWebViewController>(sharedFromThis());
    bar->backButton()->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto page = weak.lock()) {
            page->backButtonAction();
        }
    });
}

void KNTesWebViewController::viewWillAppear(bool animated) {
    KNTesViewController::viewWillAppear(animated);
    // Alone in its stack (presented over the program) there is nothing to swipe back to.
    const auto navigation = navigationController();
    // A null navigation controller makes the cast null and ends the test before the stack is read.
    // A page pushed above another screen is not the front one and keeps its stack's pan mode.
    if (auto* pannable = dynamic_cast<KSPannableNavigation*>(navigation.get());
        pannable && !navigation->viewControllers().empty() && navigation->viewControllers().front().get() == this) {
        pannable->setPanGestureType(kNoSwipeBack);
    }
}

// Drops the page's references to the bar and its buttons; the next loadView builds new ones.
void KNTesWebViewController::kelvorViewDidUnload() {
    toolBar_ = {};
    KNTesViewController::kelvorViewDidUnload();
}

void KNTesWebViewController::goBack() {
    KNBrowserToolBar::goBack(webView().get());
}

void KNTesWebViewController::goForward() {
    KNBrowserToolBar::goForward(webView().get());
}

void KNTesWebViewController::refreshWeb() {
    KNBrowserToolBar::reload(webView().get());
}

void KNTesWebViewController::presentOverProgram(std::string_view urlString) {
    const auto delegate = KSAppDelegate::sharedInstance();
    const auto root = delegate ? delegate->rootNavViewController() : nullptr;
    if (!root || urlString.empty()) {
        return;
    }
    if (root->presentedViewController()) {
        // Dismissed without animation so that it does not overlap the animated presentation that
        // follows.
        root->dismissModalViewControllerAnimated(false);
    }
    root->presentModalViewController(
        KNNavigationController::createWithCustomRoot(KNBaseViewController::make<KNTesWebViewController>(urlString)),
        true);
}

// Looks for the modal screen on the root navigation controller, where presentOverProgram puts it,
// not on the page's own stack.
void KNTesWebViewController::backButtonAction() {
    const auto delegate = KSAppDelegate::sharedInstance();
    const auto root = delegate ? delegate->rootNavViewController() : nullptr;
    if (root && root->presentedViewController()) {
        root->dismissModalViewControllerAnimated(true);
    }
}

void KNTesWebViewController::setTitle(std::string title) {
    KNTesViewController::setTitle(title.empty() ? std::string(kDefaultTitle) : std::move(title));
}

// Shows the address as the title while the page loads; shouldFinishLoadWithTesselJS replaces it
// once the document has a title of its own.
bool KNTesWebViewController::shouldStartLoadWithWildRequest(const net::UrlRequest& request) {
    setTitle(request.url);
    return true;
}

bool KNTesWebViewController::shouldFinishLoadWithTesselJS(web::WebView& page) {
    KNBrowserToolBar::followHistory(toolBar_.gobackButton.get(), toolBar_.nextButton.get(), page);
    // A document without a title, or with an empty one, leaves the address showing.
    if (const auto title = getDOMTitle(); title && !title->empty()) {
        setTitle(*title);
    }
    return false;
}

void KNTesWebViewController::didFailLoadWithError(web::WebView&, const net::Error& error) {
    const int64_t code = error.code();
    // Only an unknown host or an unsupported address brings up the error overlay. Other failures,
    // such as a timeout, return here and leave the screen as it was.
    if (code != static_cast<int64_t>(net::URLErrorCode::CannotFindHost) &&
        code != static_cast<int64_t>(net::URLErrorCode::UnsupportedURL)) {
        return;
    }
    if (const auto& overlay = overlayView()) {
        overlay->setErrorText(std::string(kCannotOpenText));
    }
    setOverlayStatus(KNOverlayView::kStatusError);
}
