#include "KNClasses/NewsFeed/KNMediaAdvertWebView.h"

#include "platform/web/WebView.h"

KNMediaAdvertWebView::KNMediaAdvertWebView(const gfx::Rect& frame) : ui::View(frame) {
    setClipsToBounds(true);
    setBackgroundColor(gfx::Color::blackColor());
}

std::shared_ptr<KNMediaAdvertWebView> KNMediaAdvertWebView::create(const gfx::Rect& frame) {
    auto panel = std::make_shared<KNMediaAdvertWebView>(frame);
    panel->webView_ = web::WebView::create(panel->bounds());
    panel->insertSubview(panel->webView_, 0);
    return panel;
}

void KNMediaAdvertWebView::loadRequestWithUrl(const std::string& url) {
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
}
