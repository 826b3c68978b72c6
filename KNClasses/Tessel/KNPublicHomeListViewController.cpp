/*
 * Loads one web page chosen by login state and keeps the title, tool bar buttons and pan gesture
 * in step with it. loadView makes the tool bar and the keyboard observers, viewDidLoad places the
 * views and starts the load, and the finish hook updates the buttons and title from the loaded
 * page. The tool bar and observer tokens live from loadView to kelvorViewDidUnload, so a view that
 * is loaded again gets new ones.
 */
#include "KNClasses/Tessel/KNPublicHomeListViewController.h"

#include "KNClasses/Floors/Components/Browser/KNBrowserToolBar.h"
#include "KNClasses/Floors/Shell/KSPannableNavigation.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/Keyboard.h"

namespace {

// Pan modes of the client's navigation controller: none, and from the whole view.
constexpr int32_t kNoSwipeBack = 1;
constexpr int32_t kSwipeBackAnywhere = 3;

} // namespace

KNPublicHomeListViewController::KNPublicHomeListViewController() {
    // Turned off because shouldFinishLoadWithTesselJS sets the title itself and skips empty ones.
    setTitleFromDOM(false);
    setNeedDragRefresh(true);
}

void KNPublicHomeListViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNPublicHomeListViewController>(std::string(kClassName)));
}

// The member page needs both a user object and a passing login check; with either missing, the
// visitor page is used.
std::string KNPublicHomeListViewController::listAddress() {
    const auto user = KCMainUser::sharedInstance();
    const bool member = user && user->checkLoginInfo();
    return "http://" + TesselSettings::shareInstance().defaultHost().value_or("") +
           (member ? "/newpage/explore" : "/page/feed");
}

void KNPublicHomeListViewController::loadView() {
    KNTesViewController::loadView();
    setTitle(std::string(kTitle));
    // The observers hold the page weakly, since the page owns their tokens and a strong reference
    // would keep it alive.
    const std::weak_ptr<KNPublicHomeListViewController> weak =
        std::dynamic_pointer_cast<KNPublicHomeListViewController>(sharedFromThis());
    auto& center = base::NotificationCenter::defaultCenter();
    keyboardShown_ =
        center.addObserver(ui::kKeyboardWillShowNotification,
                           base::bindWeak(weak, [](KNPublicHomeListViewController& page, const base::Notification&) {
                               page.disablePanGesture(true);
                           }));
    keyboardHidden_ =
        center.addObserver(ui::kKeyboardWillHideNotification,
                           base::bindWeak(weak, [](KNPublicHomeListViewController& page, const base::Notification&) {
                               page.disablePanGesture(false);
                           }));
    toolBar_ = KNBrowserToolBar::createFor(std::dynamic_pointer_cast<KNPublicHomeListViewController>(sharedFromThis()),
                                           screenHeight() - 64, screenWidth());
    // There is no history before the first load, so both buttons start disabled until
    // followHistory sets them.
    toolBar_.gobackButton->setEnabled(false);
    toolBar_.nextButton->setEnabled(false);
}

void KNPublicHomeListViewController::viewDidLoad() {
    KNTesViewController::viewDidLoad();
    // On a screen 480 high the web view gets a height of 372, while the tool bar was created with
    // 416.
    webView()->setFrame({0, KNNavigationBar::kBarHeight, screenWidth(), screenHeight() - 108});
    if (backgroundView()) {
        backgroundView()->setFrame(webView()->frame());
    }
    view()->addSubview(toolBar_.bar);
    loadWithCacheThenServerByURLString(listAddress());
    setOverlayStatus(KNOverlayView::kStatusLoading);
}

void KNPublicHomeListViewController::kelvorViewDidUnload() {
    KNTesViewController::kelvorViewDidUnload();
    // Dropping the tokens ends the observations, so the next loadView does not add a second set
    // beside them.
    keyboardShown_ = {};
    keyboardHidden_ = {};
    toolBar_ = {};
}

void KNPublicHomeListViewController::goBack() {
    KNBrowserToolBar::goBack(webView().get());
}

void KNPublicHomeListViewController::goForward() {
    KNBrowserToolBar::goForward(webView().get());
}

void KNPublicHomeListViewController::refreshWeb() {
    KNBrowserToolBar::reload(webView().get());
}

void KNPublicHomeListViewController::disablePanGesture(bool disable) {
    // Under a navigation controller that is not pannable the call does nothing.
    if (const auto navigation = std::dynamic_pointer_cast<KSPannableNavigation>(navigationController())) {
        navigation->setPanGestureType(disable ? kNoSwipeBack : kSwipeBackAnywhere);
    }
}

bool KNPublicHomeListViewController::shouldStartLoadWithWildRequest(const net::UrlRequest&) {
    return true;
}

bool KNPublicHomeListViewController::shouldFinishLoadWithTesselJS(web::WebView& page) {
    KNBrowserToolBar::followHistory(toolBar_.gobackButton.get(), toolBar_.nextButton.get(), page);
    // A missing or empty DOM title leaves the current one, at first kTitle, in place.
    if (const auto title = getDOMTitle(); title && !title->empty()) {
        setTitle(*title);
    }
    return false;
}
