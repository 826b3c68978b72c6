#pragma once
// The media advert panel that the news feed opens over its table for a media link or an advert: a web page
// that fills the panel as the panel grows. The screen adds the close button and owns the panel's life.
//
// Main thread only.

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace web {
class WebView;
}

class KNMediaAdvertWebView : public ui::View {
public:
    explicit KNMediaAdvertWebView(const gfx::Rect& frame = {});
    static std::shared_ptr<KNMediaAdvertWebView> create(const gfx::Rect& frame);

    void loadRequestWithUrl(const std::string& url);
    void layoutSubviews() override;

    const std::string& loadedUrl() const { return loadedUrl_; }
    const std::shared_ptr<web::WebView>& webView() const { return webView_; }

private:
    std::shared_ptr<web::WebView> webView_;
    std::string loadedUrl_;
};
