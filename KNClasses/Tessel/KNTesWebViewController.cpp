/*
 * Runs a plain browser page: a web view between the navigation bar and a bottom bar with back,
 * forward and refresh. loadView builds the bottom bar, and viewDidLoad places it, starts the first
 * load and hooks up the back button. From then on the load callbacks drive what the user sees: a
 * starting request puts its address in the title, a finished one sets the history buttons and the
 * page's own title, and some failures bring up the error overlay. The tool bar pointers are empty
 * before loadView and after an unload.
 */
#include "KNClasses/Tessel/KNTesWebViewController.h"

#include "KNClasses/Components/Browser/KNBrowserToolBar.h"
#include "KNClasses/Shell/KSAppDelegate.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"

#include "platform/net/Error.h"

namespace {

// How far above the middle of the page the overlay's centre sits.
constexpr double kOverlayLift = 47.5;

} // namespace

void KNTesWebViewController::registerClass() {
    KNControllerClass screenClass = KNControllerClass::of<KNTesWebViewController>(std::string(kClassName));
    screenClass.initialisers.emplace("initWithURLString:", [](const base::Array& arguments) {
        // A missing or non-string argument gives a page with an empty URL.
        auto screen = KNBaseViewController::make<KNTesWebViewController>(
            arguments.empty() ? std::string_view() : arguments.front().asString().value_or(""));
        return std::static_pointer_cast<ui::ViewController>(screen);
    });
    KNControllerFactory::registerClass(std::move(screenClass));
    TesselURLAction::registerControllerClass(std::string(kClassName), [](std::shared_ptr<TesselURLAction> action) {
        return KNBaseViewController::make<KNTesWebViewController>(std::move(action));
    });
}

void KNTesWebViewController::initNavParts() {
    // Refreshing is left to the button in the bottom bar, which calls refreshWeb.
    setNeedDragRefresh(false);
    setNeedQuickRefreshButton(false);
}

void KNTesWebViewController::initWithParams(const base::Value& params) {
    setURLString(params["url"].asString().value_or(""));
}

void KNTesWebViewController::loadView() {
    KNTesViewController::loadView();
    const std::weak_ptr<KNTesWebViewController> weak =
        std::dynamic_pointer_cast<KNTesWebViewController>(sharedFromThis());
    // Wraps a method of this page for the tool bar. The weak pointer keeps the buttons from
    // holding the page alive, and a tap after the page is gone does nothing.
    const auto call = [weak](void (KNTesWebViewController::*action)()) {
        return [weak, action] {
            if (const auto page = weak.lock()) {
                ((*page).*action)();
            }
        };
    };
    const KNBrowserToolBar toolBar =
        KNBrowserToolBar::create(screenHeight() - 64, screenWidth(), call(&KNTesWebViewController::goBack),
                                 call(&KNTesWebViewController::goForward), call(&KNTesWebViewController::refreshWeb));
    bottomToolBar_ = toolBar.bar;
    gobackButton_ = toolBar.gobackButton;
    nextButton_ = toolBar.nextButton;
    refreshButton_ = toolBar.refreshButton;
    // Nothing has loaded, so there is no history to move in; shouldFinishLoadWithTesselJS sets
    // both buttons after a load.
    gobackButton_->setEnabled(false);
    nextButton_->setEnabled(false);
}

void KNTesWebViewController::viewDidLoad() {
    KNTesViewController::viewDidLoad();
    webView()->setFrame({0, KNNavigationBar::kBarHeight, screenWidth(), screenHeight() - 108});
    if (backgroundView()) {
        backgroundView()->setFrame(webView()->frame());
    }
    view()->addSubview(bottomToolBar_);
    view()->bringSubviewToFront(navBar());
    loadForNormarlRequestByURLString(urlString());
    // An empty title turns into kDefaultTitle, so the bar has a text before the page supplies one.
    setTitle({});
    if (const auto& overlay = overlayView()) {
        const gfx::Rect page = webView()->frame();
        gfx::Rect frame = overlay->frame();
        // Centres the overlay on the page and then lifts it. A page at 44 with height 372 and an
        // overlay 100 high give 44 + 186 - 47.5 - 50 = 132.5.
        frame.origin.y = page.y() + page.height() / 2 - kOverlayLift - frame.height() / 2;
        overlay->setFrame(frame);
    }
    const auto& bar = navBar();
    bar->setIsCatalog(false);
    bar->setBackButtonEnable(true);
    const std::weak_ptr<KNTesWebViewController> weak =
        std::dynamic_pointer_cast<KNTesWebViewController>(sharedFromThis());
    bar->backButton()->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto page = weak.lock()) {
            page->backButtonAction();
        }
    });
}

// Lets go of the tool bar parts with the view; loadView makes new ones if the view is loaded
// again.
void KNTesWebViewController::kelvorViewDidUnload() {
    bottomToolBar_.reset();
    gobackButton_.reset();
    nextButton_.reset();
    refreshButton_.reset();
    KNTesViewController::kelvorViewDidUnload();
}

void KNTesWebViewController::goBack() {
    if (webView() && webView()->canGoBack()) {
        webView()->goBack();
    }
}

void KNTesWebViewController::goForward() {
    if (webView() && webView()->canGoForward()) {
        webView()->goForward();
    }
}

void KNTesWebViewController::refreshWeb() {
    if (!webView()) {
        return;
    }
    // A load still under way is ended first, so the reload starts from a quiet web view.
    if (webView()->isLoading()) {
        webView()->stopLoading();
    }
    webView()->reload();
}

void KNTesWebViewController::backButtonAction() {
    const auto delegate = KSAppDelegate::shared();
    const auto root = delegate ? delegate->rootNavViewController() : nullptr;
    // Acts only when the root controller is presenting something; otherwise the tap has no effect.
    if (root && root->presentedViewController()) {
        root->dismissModalViewControllerAnimated(true);
    }
}

void KNTesWebViewController::setTitle(std::string title) {
    KNTesViewController::setTitle(title.empty() ? std::string(kDefaultTitle) : std::move(title));
}

bool KNTesWebViewController::shouldStartLoadWithWildRequest(const net::UrlRequest& request) {
    // The address serves as the title while the page loads, until the document's own title
    // replaces it.
    setTitle(request.url);
    return true;
}

bool KNTesWebViewController::shouldFinishLoadWithTesselJS(web::WebView& page) {
    // A load can finish after the view was unloaded. Both buttons are set and released together,
    // so checking one is enough.
    if (gobackButton_) {
        gobackButton_->setEnabled(page.canGoBack());
        nextButton_->setEnabled(page.canGoForward());
    }
    // A page with no title, or an empty one, keeps the address set when the request started.
    if (const auto title = getDOMTitle(); title && !title->empty()) {
        setTitle(*title);
    }
    return false;
}

void KNTesWebViewController::didFailLoadWithError(web::WebView&, const net::Error& error) {
    const int64_t code = error.code();
    // Only an unknown host or an unsupported address is shown as an error. Other codes, such as
    // that of a load cancelled by stopLoading, leave the page as it is.
    if (code != static_cast<int64_t>(net::URLErrorCode::CannotFindHost) &&
        code != static_cast<int64_t>(net::URLErrorCode::UnsupportedURL)) {
        return;
    }
    if (const auto& overlay = overlayView()) {
        overlay->setErrorText(std::string(kCannotOpenText));
    }
    setOverlayStatus(KNOverlayView::kStatusError);
}
