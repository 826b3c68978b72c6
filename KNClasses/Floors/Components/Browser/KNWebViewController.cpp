/*
 * Shows one web page under a navigation bar, with a tool bar for back, forward and refresh. The
 * address and title come from create or from initWithParams and must be in place before the view
 * loads: loadView sets the title and makes the web view, then viewDidLoad requests the address and
 * adds the tool bar. Unloading drops these views but keeps the address, so a later load starts
 * again from it. Button callbacks hold the screen weakly.
 */
#include "KNClasses/Floors/Components/Browser/KNWebViewController.h"

#include "KNClasses/Floors/Components/Browser/KNBrowserToolBar.h"

#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr std::string_view kBackgroundColorKey = "38aFriendListBackgroundColor";

double screenWidth() {
    return UIDeviceIdentifierAddition::screenWidth();
}
// The whole screen, status bar included: the tool bar ends at the bottom of a view that starts below it.
double screenHeight() {
    return UIDeviceIdentifierAddition::mainScreenHeight();
}

} // namespace

std::shared_ptr<KNWebViewController> KNWebViewController::create(std::string url, std::optional<std::string> title) {
    return KNBaseViewController::make<KNWebViewController>(std::move(url), std::move(title));
}

KNWebViewController::KNWebViewController(std::string url, std::optional<std::string> title)
    : url_(std::move(url)), navTitle_(std::move(title)) {}

KNWebViewController::~KNWebViewController() = default;

void KNWebViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNWebViewController>(std::string(kClassName)));
}

// Overwrites both values from the constructor: a missing url becomes an empty address, and a
// missing title removes the earlier one.
void KNWebViewController::initWithParams(const base::Value& params) {
    url_ = std::string(params["url"].asString().value_or(""));
    if (const auto title = params["title"].asString()) {
        navTitle_ = std::string(*title);
    } else {
        navTitle_.reset();
    }
}

void KNWebViewController::loadView() {
    KNNavigationViewController::loadView();
    const auto manager = KCResManager::sharedInstance();
    const auto& root = view();
    // A skin without this colour leaves the root's background as the base class made it.
    if (const auto color = manager->colorForKey(kBackgroundColorKey)) {
        root->setBackgroundColor(*color);
    }
    // The 108 is the 64 by which viewDidLoad lifts the tool bar's top from the screen height plus
    // the bar's own 44. On a screen 480 high this gives a height of 372.
    root->setFrame({0, KNNavigationBar::kBarHeight, screenWidth(), screenHeight() - 108});

    // The bar's back button leaves the page; the navigation controller's own back action (and the hook it
    // sends) goes with the old button.
    const auto& bar = navBar();
    bar->setFrame({0, 0, screenWidth(), KNNavigationBar::kBarHeight});
    root->bringSubviewToFront(bar);
    bar->setHidden(false);
    bar->setBackButtonEnable(true);
    setTitle(navTitle_.value_or(std::string()));
    bar->clearBackBtn();
    // Fetched after clearBackBtn, so that the pictures and the target go to the button the bar has
    // from then on.
    const auto& back = bar->backButton();
    back->setImage(manager->imageForKey("navigationbar_btn_back"), ui::ControlStateNormal);
    back->setImage(manager->imageForKey("navigationbar_btn_back_hl"), ui::ControlStateHighlighted);
    const std::weak_ptr<KNWebViewController> weak = std::dynamic_pointer_cast<KNWebViewController>(sharedFromThis());
    back->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(weak, [](KNWebViewController& screen, ui::Control&) { screen.backButtonClicked(); }));
    bar->setNeedsLayout();

    // The root's frame is in its parent's coordinates but is used here inside the root. The web
    // view therefore starts kBarHeight below the root's top, clear of the navigation bar; a root
    // frame starting at 0 would put the page under it.
    webView_ = web::WebView::create(root->frame());
    root->addSubview(webView_);
}

void KNWebViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    // Needs the web view made in loadView. The request starts before the tool bar exists, which is
    // fine because the load does not depend on the buttons.
    webView_->loadRequest(pageRequest());

    const std::weak_ptr<KNWebViewController> weak = std::dynamic_pointer_cast<KNWebViewController>(sharedFromThis());
    const auto call = [weak](void (KNWebViewController::*action)()) {
        return [weak, action] {
            if (const auto screen = weak.lock()) {
                ((*screen).*action)();
            }
        };
    };
    const KNBrowserToolBar toolBar =
        KNBrowserToolBar::create(screenHeight() - 64, screenWidth(), call(&KNWebViewController::goBack),
                                 call(&KNWebViewController::goForward), call(&KNWebViewController::refreshWeb));
    // The struct is local, so the views are kept in members. The background has no member of its
    // own and lives on as a subview of the bar.
    bottomToolBar_ = toolBar.bar;
    gobackButton_ = toolBar.gobackButton;
    nextButton_ = toolBar.nextButton;
    refreshButton_ = toolBar.refreshButton;
    view()->addSubview(bottomToolBar_);
}

// From here until the next load webView_ is null, which goBack, goForward and refreshWeb each
// tolerate. The page's history goes with the web view.
void KNWebViewController::kelvorViewDidUnload() {
    webView_.reset();
    bottomToolBar_.reset();
    gobackButton_.reset();
    nextButton_.reset();
    refreshButton_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

// Always the address the screen was opened with, not the page the user has since moved to.
net::UrlRequest KNWebViewController::pageRequest() const {
    net::UrlRequest request;
    request.url = url_;
    return request;
}

void KNWebViewController::goBack() {
    KNBrowserToolBar::goBack(webView_.get());
}

void KNWebViewController::goForward() {
    KNBrowserToolBar::goForward(webView_.get());
}

// Does not use KNBrowserToolBar::reload, because that one has no fallback for a web view without a
// request.
void KNWebViewController::refreshWeb() {
    if (!webView_) {
        return;
    }
    // Stopped first, so that the new load does not run against one still in progress.
    if (webView_->isLoading()) {
        webView_->stopLoading();
    }
    // Before the first page has shown there is no history to reload: the page is asked for again.
    if (webView_->request()) {
        webView_->reload();
    } else {
        webView_->loadRequest(pageRequest());
    }
}

void KNWebViewController::backButtonClicked() {
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    // The page alone in a navigation presented over the program (a notice's page): back closes it.
    if (navigation->viewControllers().size() == 1) {
        if (const auto presenting = navigation->presentingViewController()) {
            presenting->dismissModalViewControllerAnimated(true);
            return;
        }
    }
    navigation->popViewControllerAnimated(true);
}
