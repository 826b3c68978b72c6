#pragma once
// The standard hybrid page of the client and the base of its hybrid screens: the page container with the
// client's bar and pull-down menu, cache-then-server loading behind a transparent web view over the state
// overlay, pull-to-refresh, a quick refresh button and quick scroll bar, and its own link rules (the native
// user home, telephone links with a confirmation, the web login page's hand-off, links for signed-in members,
// foreign sites in the in-app browser). Pages of this class itself load their address from the server when
// their view loads; subclasses start their own loads.
//
// The blank page (a transparent document titled kBlankPageTitle) lets the overlay show through; a finished
// load of it is not a page.
//
// Main thread only.

#include "KNClasses/Floors/Components/Table/KVRefreshTableHeaderView.h"
#include "KNClasses/Floors/Components/Widgets/KNQuickScrollBar.h"
#include "KNClasses/Floors/TesselPage/TesselBaseViewController.h"

#include "KCCommon/KCClientLoginRequest.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KCUser;

inline constexpr std::string_view kNewsFeedStyleChanged = "NewsFeedStyleChanged";

class KNTesViewController : public TesselBaseViewController,
                            public KVRefreshTableHeaderDelegate,
                            public KNQuickScrollBarDelegate,
                            public ui::GestureRecognizerDelegate {
public:
    static constexpr std::string_view kClassName = "KNTesViewController";
    static constexpr std::string_view kBlankPageTitle = "kv_client_black_page";
    static constexpr std::string_view kBlankPage = "<html><head><title>kv_client_black_page</title></head><body "
                                                   "style=\"background:rgba(0,0,0,0);\"></body></html>";
    static constexpr std::string_view kBackgroundColorKey = "38aFriendListBackgroundColor";
    static constexpr std::string_view kRefreshImageKey = "newsfeed_refresh";
    static constexpr double kStopDelay = 0.5;
    static constexpr double kDismissDelay = 0.8;
    static constexpr double kTopRefreshOffset = -60;
    static constexpr double kMaxPull = -340;
    static constexpr int64_t kNoNetworkCode = 40002;
    static constexpr int64_t kTooManyRedirectsCode = -1007;

    KNTesViewController();
    explicit KNTesViewController(std::string_view urlString);
    explicit KNTesViewController(std::shared_ptr<TesselURLAction> action);
    ~KNTesViewController() override;

    // Makes the class known to the URL map and the screen registry.
    static void registerClass();

    // --- Loading
    void loadWithCacheThenServerByURLString(std::string_view urlString);
    void loadWithCacheThenServer();
    void goTopRefresh();
    virtual void startLoading();
    virtual void stopLoading();
    void loadBlankPage();
    void refresh() override;
    void loadForNormarlRequestByURLString(std::string_view urlString) override;
    void stopLoadingFromCache() override;
    void stopLoadingFromServer() override;
    // Puts or takes no_img into the common query, by the member's feed text mode.
    void checkFeedTextMode();
    void changeNewsFeedDisplayStyle();
    // A new ticket came back from the login hand-off.
    virtual void refreshAfterGetNewSidInBlock() { refresh(); }
    // True for the web login page, whose hand-off (renewing the ticket) it then starts.
    bool willShowLoginWithCurrentURLString(std::string_view urlString);

    // --- Buttons and bars
    void showRefreshButton();
    void hiddenRefreshButton();
    void handleSwipeRight() override;
    void dismissModelView();
    void presentModalScreen(std::shared_ptr<ui::ViewController> screen, bool animated) override;
    void pushViewController(std::shared_ptr<ui::ViewController> screen, bool animated) override;

    // --- Container hooks
    bool shouldBeLoadedWithResponse(const net::UrlResponse& response) override;
    void requestFailedWithError(const net::Error& error) override;
    bool shouldStartLoadWithWildRequest(const net::UrlRequest& request) override;
    bool shouldFinishLoadWithTesselJS(web::WebView& webView) override;
    void showError(const net::Error& error) override;
    bool shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                    web::NavigationType type) override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    void didFailLoadWithError(web::WebView& webView, const net::Error& error) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

    // --- Pull-to-refresh and the quick scroll bar
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header) override;
    bool kvRefreshTableHeaderDataSourceIsLoading(KVRefreshTableHeaderView& header) override;
    std::shared_ptr<ui::ScrollView> kvRefreshTableHeaderDataSourceCanceled(KVRefreshTableHeaderView& header) override;
    std::optional<base::Date> kvRefreshTableHeaderDataSourceLastUpdated(KVRefreshTableHeaderView& header) override;
    float distanceFromBottom() override { return 40.0f; }
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;

    // --- Screen life
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void kelvorViewDidUnload() override;
    void changeSkinAction(KCResManager& manager) override;
    // The overlay stays under the transparent page, which shows it wherever it draws nothing.
    void setOverlayStatus(int32_t status) override;

    bool titleFromDOM() const { return titleFromDOM_; }
    void setTitleFromDOM(bool fromDOM) { titleFromDOM_ = fromDOM; }
    bool needDragRefresh() const { return needDragRefresh_; }
    void setNeedDragRefresh(bool need) { needDragRefresh_ = need; }
    bool needQuickRefreshButton() const { return needQuickRefreshButton_; }
    void setNeedQuickRefreshButton(bool need) { needQuickRefreshButton_ = need; }
    bool needQuickScrollButton() const { return needQuickScrollButton_; }
    void setNeedQuickScrollButton(bool need) { needQuickScrollButton_ = need; }
    bool donotReceiveGesture() const { return donotReceiveGesture_; }
    void setDonotReceiveGesture(bool ignore) { donotReceiveGesture_ = ignore; }
    bool isLoading() const { return isLoading_; }
    void setIsLoading(bool loading) { isLoading_ = loading; }
    bool needLoadFromServerAfterCacheLoaded() const { return needLoadFromServerAfterCacheLoaded_; }
    void setNeedLoadFromServerAfterCacheLoaded(bool need) { needLoadFromServerAfterCacheLoaded_ = need; }
    const std::shared_ptr<ui::Button>& quickRefreshButton() const { return quickRefreshButton_; }
    const std::shared_ptr<KVRefreshTableHeaderView>& refreshTableHeaderView() const { return refreshTableHeaderView_; }
    const std::shared_ptr<ui::View>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<KNQuickScrollBar>& quickScrollBar() const { return quickScrollBar_; }

    // Places the page collected for the nearby map, as the page sent them (dictionaries).
    const base::Array& nearByMapItems() const { return nearByMapItems_; }
    bool addNearByMapItem(const base::Value& item);
    // Nothing clears them.
    void resetNearByMapItems(std::optional<base::Array> items) {
        nearByMapItems_ = std::move(items).value_or(base::Array{});
    }

protected:
    // The main screen's width, and its height with the status bar.
    static double screenWidth();
    static double screenHeight();
    // The native home page of a member that a page links to.
    virtual void openUserHome(const std::shared_ptr<KCUser>& user);
    // The in-app browser for a foreign link, presented modally on the root navigation controller.
    virtual void openInBrowser(const std::string& url);
    // Whether the page's class is exactly this one (subclasses start their own loads).
    virtual bool isPlainPage() const;
    // The in-app browser keeps the web view's own deceleration.
    virtual bool keepsDecelerationRate() const { return false; }
    void didAttachToOwner() override;

private:
    void initMembers();
    void stopLoadingLater();
    bool isWebLoginPage(std::string_view urlString) const;

    bool titleFromDOM_ = true;
    bool needDragRefresh_ = true;
    bool needQuickRefreshButton_ = false;
    bool needQuickScrollButton_ = false;
    bool donotReceiveGesture_ = false;
    bool isLoading_ = false;
    bool needLoadFromServerAfterCacheLoaded_ = false;
    std::shared_ptr<ui::Button> quickRefreshButton_;
    std::shared_ptr<KVRefreshTableHeaderView> refreshTableHeaderView_;
    std::shared_ptr<ui::View> backgroundView_;
    std::shared_ptr<KNQuickScrollBar> quickScrollBar_;
    std::shared_ptr<ui::PanGestureRecognizer> panGesture_;
    std::shared_ptr<ui::SwipeGestureRecognizer> swipeGesture_;
    std::shared_ptr<KCClientLoginRequest> loginRequest_;
    base::ObserverToken styleObservation_;
    base::DelayedCall delayedStop_;
    base::DelayedCall delayedDismiss_;
    base::Array nearByMapItems_;
};
