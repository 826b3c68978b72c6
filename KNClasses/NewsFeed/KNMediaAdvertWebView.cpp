/*
 * Hosts a web page beneath a state overlay and lets the page's load callbacks drive that overlay.
 * create() builds the page, puts it lowest and lays the overlay above it; the start, finish and
 * failure callbacks then raise, hide or switch the overlay. The constructor alone makes neither
 * child view, so a panel that is to load anything has to come from create().
 */
#include "KNClasses/NewsFeed/KNMediaAdvertWebView.h"

#include "KCCommon/KCMainUser.h"
#include "core/KCConfig.h"

#include "platform/web/WebView.h"

KNMediaAdvertWebView::KNMediaAdvertWebView(const gfx::Rect& frame) : ui::View(frame) {
    setClipsToBounds(true);
    setBackgroundColor(gfx::Color::blackColor());
}

std::shared_ptr<KNMediaAdvertWebView> KNMediaAdvertWebView::create(const gfx::Rect& frame) {
    auto panel = std::make_shared<KNMediaAdvertWebView>(frame);
    panel->webView_ = web::WebView::create(panel->bounds());
    panel->insertSubview(panel->webView_, 0);
    // The delegate is a shared pointer to the panel, which does not exist until make_shared has
    // returned, so this wiring cannot move into the constructor.
    panel->webView_->setDelegate(std::static_pointer_cast<web::WebViewDelegate>(panel));
    panel->initOverLayView();
    return panel;
}

void KNMediaAdvertWebView::initOverLayView() {
    if (overlayview_) {
        return;
    }
    overlayview_ = KNOverlayView::create(bounds());
    // The overlay covers the page; with interaction off, touches pass it by and reach the page
    // beneath.
    overlayview_->setUserInteractionEnabled(false);
    overlayview_->setLoadingText(std::string(kLoadingText));
    overlayview_->setEmptyText(std::string(kEmptyText));
    overlayview_->setErrorText(std::string(kErrorText));
    overlayview_->setSupportSkin(true);
    overlayview_->setAnimate(true);
    overlayview_->setAlpha(1);
    overlayview_->suitForStatus(KNOverlayView::kStatusNone);
    addSubview(overlayview_);
}

std::string KNMediaAdvertWebView::advertUrl(const std::string& url) {
    // The site's own domain: the web host without its "www.".
    std::string domain = KCConfig::host("web");
    if (domain.starts_with("www.")) {
        domain.erase(0, 4);
    }
    // An empty domain has to be ruled out first: find on an empty string returns 0, not npos, so
    // each URL would count as the site's own.
    if (domain.empty() || url.find(domain) == std::string::npos) {
        return url;
    }
    return url + "?no_share=1&sid=" + KCMainUser::sharedInstance()->ticket().value_or("");
}

void KNMediaAdvertWebView::webViewDidStartLoad(web::WebView&) {
    bringSubviewToFront(overlayview_);
    overlayview_->setAlpha(1);
    overlayview_->suitForStatus(KNOverlayView::kStatusLoading);
}

void KNMediaAdvertWebView::webViewDidFinishLoad(web::WebView&) {
    overlayview_->setAlpha(0);
    overlayview_->suitForStatus(KNOverlayView::kStatusNone);
}

void KNMediaAdvertWebView::didFailLoadWithError(web::WebView&, const net::Error&) {
    overlayview_->suitForStatus(KNOverlayView::kStatusError);
}

void KNMediaAdvertWebView::loadRequestWithUrl(const std::string& requested) {
    const std::string url = advertUrl(requested);
    loadedUrl_ = url;
    if (webView_ && !url.empty()) {
        net::UrlRequest request;
        request.url = url;
        webView_->loadRequest(std::move(request));
    }
}

void KNMediaAdvertWebView::layoutSubviews() {
    ui::View::layoutSubviews();
    if (webView_) {
        webView_->setFrame(bounds());
    }
    if (overlayview_) {
        overlayview_->setFrame(bounds());
    }
}
