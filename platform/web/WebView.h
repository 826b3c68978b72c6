#pragma once
// A view that shows web pages with WebKitGTK (see WebEngine): the page is laid out as tall as its content in an
// offscreen WebKit view, and its picture, copied out in strips as it changes, is drawn by this view's content
// inside a scroll view, so that pages scroll, clip and sit under alerts like any other view. Taps and typed
// text go to the page; a focused field of the page takes the keyboard's text (the view becomes a text input).
//
//     auto webView = web::WebView::create(frame);
//     webView->setDelegate(page);             // a WebViewDelegate
//     webView->loadRequest({.url = "http://host/page"});
//     ... webViewDidFinishLoad ...
//     webView->stringByEvaluatingJavaScriptFromString("document.title");
//
// The delegate is asked before every navigation of the page: a load asked for by native code at once (and its
// start is told at once), every other one (links, forms, scripts, redirects, history) when WebKit meets it.
// Finishes, failures and everything else the page does arrive later on the main run loop. A new navigation
// replaces a load in progress silently, as stopLoading() does.
//
// Native code evaluates scripts synchronously: the call waits for the page's answer, at most scriptTimeLimit()
// seconds of real time once the page's web process runs (its start is waited for apart, at most
// kStartTimeLimit). WebKit's processes start with the first view that loads or evaluates anything.
//
// Not for: pages of sites the client does not trust (the owner's delegate keeps them out), frames of their own.
//
// Main thread only.

#include "platform/base/RunLoop.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/net/UrlRequest.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/web/WebViewDelegate.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace net {
class ExternalTransfer;
}

namespace web {

namespace engine {
struct PageEvent;
class Page;
} // namespace engine

class WebView : public ui::View {
public:
    static constexpr double kDefaultScriptTimeLimit = 2.0;
    // How long a script waits, besides its own limit, for the page's web process to start.
    static constexpr double kStartTimeLimit = 30.0;

    static std::shared_ptr<WebView> create(const gfx::Rect& frame = {});
    explicit WebView(const gfx::Rect& frame = {});
    ~WebView() override;

    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // The scroll view that holds the page's content.
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    // The view in the scroll view that shows the page: its points are the page's CSS pixels.
    std::shared_ptr<ui::View> pageView() const;

    // --- Loading
    void loadRequest(net::UrlRequest request);
    // The document from text or bytes; relative references resolve against baseURL ("about:blank" when
    // empty), which is also what the delegate is asked about and what the page's location says.
    void loadHTMLString(std::string_view html, std::string_view baseURL);
    void loadData(base::Bytes data, std::string_view mimeType, std::string_view textEncodingName,
                  std::string_view baseURL);
    // The request of the page shown; nothing before the first page. It changes when a load has finished.
    std::optional<net::UrlRequest> request() const { return request_; }
    // The address of the document committed last (after redirects; the base URL of a document loaded from
    // data); nothing before the first document. It changes when a new document is committed.
    std::optional<std::string> documentURL() const { return documentURL_; }
    // Counts the documents committed: a value names one document for the view's life.
    uint64_t documentSerial() const { return documentSerial_; }
    bool isLoading() const { return loading_; }
    void stopLoading();
    void reload();
    // The page's title as WebKit last told it.
    const std::string& title() const { return title_; }

    // --- History
    bool canGoBack() const { return canGoBack_; }
    bool canGoForward() const { return canGoForward_; }
    void goBack();
    void goForward();

    // --- Scripts
    // Runs the script in the page shown (an empty page before the first load) and answers its result as
    // text: empty for undefined, null, or a script that failed or did not answer in time.
    std::string stringByEvaluatingJavaScriptFromString(std::string_view script);
    // The address of the document the last evaluation ran in, as that document itself said it; nothing when
    // it did not answer. A bridge checks it, not documentURL(): the page may have moved on before the view heard.
    const std::optional<std::string>& evaluatedDocumentURL() const { return evaluatedDocumentURL_; }
    double scriptTimeLimit() const { return scriptTimeLimit_; }
    void setScriptTimeLimit(double seconds) { scriptTimeLimit_ = seconds; }

    // --- Look
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
    // The text of the page as it reads, one line per line of text, blank lines dropped.
    std::string pageText();
    // The page's picture of the visible part, or of the whole page; nullptr before anything was drawn.
    gfx::ImagePtr pagePicture(bool whole = false) const;

    // The user agent of every web view of the process: sent with page requests, read by navigator.userAgent.
    static std::string userAgent();
    static void setUserAgent(std::string userAgent);

    // The sites whose pages load in the client's web views (the product's own, as the hybrid pages' settings
    // name them); a page of any other site that a person opens, that native code asks a view to show, or that
    // the page's script or its server sends the view to, goes to the desktop's browser instead, and a frame of
    // another site stays empty. Unset, every site loads.
    static void setSiteFilter(std::function<bool(std::string_view url)> loadsHere);
    // Whether the address loads in a web view: not a web page, or a page of a site the filter lets in.
    static bool showsSite(const std::string& url);

    // Waits (real time, at most `seconds`) until the engine has nothing more to tell the views and, with
    // `loads`, no view is loading; false when one still is.
    static bool waitUntilIdleForTesting(double seconds, bool loads = true);

    void layoutSubviews() override;

    class ContentView;
    struct Link;

private:
    // The engine's side of the view, made with its first use.
    Link* link();
    void post(std::function<void(engine::Page&)> task);
    void handle(engine::PageEvent event);
    void decide(const engine::PageEvent& event);
    void startOwnLoad(net::UrlRequest request, std::function<void(engine::Page&)> load);
    // False (and the page handed to the desktop's browser) for a web page of a site that does not load here.
    static bool loadsHere(const std::string& url);
    static void handToBrowser(const std::string& url);
    void failed(const engine::PageEvent& event);
    void placeContent();
    void setLoading(bool loading);

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ContentView> contentView_;
    std::shared_ptr<Link> link_;
    std::optional<net::UrlRequest> request_;
    std::optional<net::UrlRequest> pendingRequest_;
    std::optional<std::string> documentURL_;
    std::optional<std::string> evaluatedDocumentURL_;
    // Counts the load in progress with the HTTP layer's transfers, for tests that settle before moving the clock.
    std::unique_ptr<net::ExternalTransfer> loadingTransfer_;
    uint64_t documentSerial_ = 0;
    std::string title_;
    bool loading_ = false;
    bool startTold_ = false;
    // A reload was asked for and WebKit has not started it yet.
    bool reloadPending_ = false;
    bool canGoBack_ = false;
    bool canGoForward_ = false;
    bool scalesPageToFit_ = false;
    double scriptTimeLimit_ = kDefaultScriptTimeLimit;
    double contentHeight_ = 0;
    gfx::Size placed_;
    base::DelayedCall timeout_;
    // The latest load asked for or stopped here: the engine's events of older ones are stale.
    uint64_t load_ = 0;
    // The page's picture in strips by their top, in points.
    std::map<double, gfx::ImagePtr> strips_;
};

} // namespace web
