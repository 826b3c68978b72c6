#pragma once
// A view that shows web pages: it loads a document through the HTTP layer (or from data with a base URL),
// runs its scripts in a ScriptContext, lays its text out with tappable links and its pictures as blocks as wide
// as the text (fetched like the page, the page cache first) in a scroll view, keeps a
// history, and asks its delegate before every navigation (so a bridge can catch its own scheme's URLs).
// Native code evaluates scripts in the page synchronously and gets the result as text.
//
//     auto webView = web::WebView::create(frame);
//     webView->setDelegate(page);             // a WebViewDelegate
//     webView->loadRequest({.url = "http://host/page"});
//     ... webViewDidFinishLoad ...
//     webView->stringByEvaluatingJavaScriptFromString("document.title");
//
// Loads are asynchronous: their start is told at once, the finish or failure later on the main run loop. A
// navigation that a script asks for (location.href = ...) starts once that script has returned. A new
// navigation replaces a load in progress silently, as stopLoading() does.
//
// Not for: style sheets, forms, frames; the page is shown as laid-out text and pictures.
//
// Main thread only.

#include "platform/base/RunLoop.h"
#include "platform/base/Value.h"
#include "platform/net/UrlRequest.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/web/ScriptContext.h"
#include "platform/web/WebViewDelegate.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

class HtmlDocument;
class PageLoader;

class WebView : public ui::View, private ScriptContext::Host {
public:
    static std::shared_ptr<WebView> create(const gfx::Rect& frame = {});
    explicit WebView(const gfx::Rect& frame = {});
    ~WebView() override;

    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // The scroll view that holds the page's content.
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }

    // --- Loading
    void loadRequest(net::UrlRequest request);
    // The document from text or bytes; relative references resolve against baseURL ("about:blank" when
    // empty), which is also what the delegate is asked about and what the page's location says.
    void loadHTMLString(std::string_view html, std::string_view baseURL);
    void loadData(base::Bytes data, std::string_view mimeType, std::string_view textEncodingName,
                  std::string_view baseURL);
    // The request of the page shown; nothing before the first page.
    std::optional<net::UrlRequest> request() const;
    // The address of the document whose scripts run now (after redirects; the base URL of a document loaded
    // from data); nothing before the first document. It changes when a new document is committed, before its
    // scripts run, while request() changes only when its load has finished.
    std::optional<std::string> documentURL() const;
    // Counts the documents committed: a value names one document for the view's life.
    uint64_t documentSerial() const;
    bool isLoading() const { return loading_; }
    void stopLoading();
    void reload();

    // --- History
    bool canGoBack() const { return current_ > 0; }
    bool canGoForward() const { return current_ >= 0 && size_t(current_ + 1) < history_.size(); }
    void goBack();
    void goForward();

    // --- Scripts
    // Runs the script in the page shown (an empty page before the first load) and answers its result as
    // text: empty for undefined, null, or a script that failed or ran out of time.
    std::string stringByEvaluatingJavaScriptFromString(std::string_view script);
    // Real time each script evaluation may take before it is stopped.
    double scriptTimeLimit() const { return scriptTimeLimit_; }
    void setScriptTimeLimit(double seconds);

    // --- Look
    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
    // The text of the page as it is laid out, paragraphs on lines of their own.
    std::string pageText();

    // The user agent of every web view of the process: sent with page requests, read by navigator.userAgent.
    static std::string userAgent();
    static void setUserAgent(std::string userAgent);

    void layoutSubviews() override;

    struct Page;
    class ContentView;

private:
    struct Content {
        base::Bytes data;
        std::string mimeType;
        std::string textEncodingName;
    };
    struct HistoryItem {
        net::UrlRequest request;
        std::optional<Content> content; // for pages loaded from data
    };
    enum class HistoryStep { Push, Replace, Move };
    struct Navigation {
        HistoryItem item;
        NavigationType type = NavigationType::Other;
        HistoryStep step = HistoryStep::Push;
        int index = -1; // the history entry of a move or a replacement
    };

    void startNavigation(Navigation navigation);
    void cancelLoads();
    void loaded(std::string url, Content content, uint64_t generation);
    void failed(const net::Error& error, uint64_t generation);
    void runScripts(size_t next, uint64_t generation);
    void finishLoad(uint64_t generation);
    void commit(std::unique_ptr<HtmlDocument> document, const std::string& url);
    Page& page();
    void linkTapped(size_t index);
    // Fetches a picture of the page (the page cache first) once per address and page.
    void loadPicture(const std::string& url);
    void evaluateJavaScriptUrl(std::string_view url);

    // ScriptContext::Host
    HtmlDocument& document() override;
    void documentChanged() override;
    std::string locationHref() override;
    void scriptNavigation(std::string url) override;
    void scriptReload() override;
    std::string pageUserAgent() override { return userAgent(); }
    std::string tagNameAtPoint(double x, double y) override;

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ContentView> contentView_;
    std::unique_ptr<Page> page_;
    std::vector<HistoryItem> history_;
    int current_ = -1;
    std::optional<Navigation> navigation_; // the load in progress
    uint64_t generation_ = 0;              // counts navigations; late answers of older ones are dropped
    std::shared_ptr<PageLoader> loader_;
    base::DelayedCall pendingContent_;
    std::optional<Navigation> scriptNavigation_;
    uint64_t scriptNavigationPage_ = 0;
    bool loading_ = false;
    bool scalesPageToFit_ = false;
    bool layoutDirty_ = true;
    double scriptTimeLimit_ = ScriptContext::kDefaultTimeLimit;
    uint64_t pageSerial_ = 0;
};

} // namespace web
