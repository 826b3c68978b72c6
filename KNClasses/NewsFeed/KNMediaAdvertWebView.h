#pragma once
// The media advert panel that the news feed opens over its table for a media link or an advert: a web page
// that fills the panel as the panel grows, under a state overlay that shows while a page loads ("努力加载中...")
// and when it fails ("网络不给力，请稍后再试"). A page of the network's own site is asked for without its share
// bar and with the member's ticket. The screen adds the close button and owns the panel's life.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "platform/ui/View.h"
#include "platform/web/WebViewDelegate.h"

#include <memory>
#include <string>

namespace web {
class WebView;
}

class KNMediaAdvertWebView : public ui::View, public web::WebViewDelegate {
public:
    static constexpr std::string_view kLoadingText = "努力加载中...";
    static constexpr std::string_view kEmptyText = "暂无内容";
    static constexpr std::string_view kErrorText = "网络不给力，请稍后再试";

    explicit KNMediaAdvertWebView(const gfx::Rect& frame = {});
    static std::shared_ptr<KNMediaAdvertWebView> create(const gfx::Rect& frame);

    void loadRequestWithUrl(const std::string& url);
    // What is asked for: a page of the network's own site gets "?no_share=1&sid=" and the member's ticket.
    static std::string advertUrl(const std::string& url);
    void layoutSubviews() override;

    bool shouldStartLoadWithRequest(web::WebView&, const net::UrlRequest&, web::NavigationType) override {
        return true;
    }
    void webViewDidStartLoad(web::WebView& webView) override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    void didFailLoadWithError(web::WebView& webView, const net::Error& error) override;

    const std::shared_ptr<KNOverlayView>& overlayview() const { return overlayview_; }

    const std::string& loadedUrl() const { return loadedUrl_; }
    const std::shared_ptr<web::WebView>& webView() const { return webView_; }

private:
    void initOverLayView();

    std::shared_ptr<web::WebView> webView_;
    std::shared_ptr<KNOverlayView> overlayview_;
    std::string loadedUrl_;
};
