#pragma once
// The base of every hybrid page: a screen that owns one web view and shows one page address in it, from the
// page cache or from the web host. It decides, for every navigation the page attempts, whether the web view
// may follow it, opens native screens for the addresses the URL map knows, and runs the native side of the
// bridge: a page asks for a flush by navigating to the "tes" scheme; the page then drains the script's queue
// of commands and hands each to the plug-in of its service (one object per plug-in class and page).
//
// Only documents of the product's own hosts may drive plug-ins, checked against the document shown when each
// command is taken (its address after redirects): a foreign document's flush request is refused without
// running anything, plug-ins write no answer into it, and commands queued by a document that was replaced are
// dropped.
//
// The screen sits on the client's navigation screen, so its product pages share the bar, the menu and the
// overlay of the other screens. Pages of other subsystems derive from it and override the hooks below.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/TesselPage/TesselRequest.h"

#include "KLBaseLibs/Tessel/TesInvokedURLCommand.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"

#include "platform/base/Value.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TesPlugin;

class TesselBaseViewController : public KNNavigationViewController, public web::WebViewDelegate {
public:
    static constexpr double kScrollingInterval = 0.3;
    static constexpr std::string_view kBridgeScheme = "tes";
    static constexpr std::string_view kReloadHost = "reload";
    static constexpr std::string_view kAppStoreWebHost = "itunes.apple.com";

    TesselBaseViewController();
    explicit TesselBaseViewController(std::string_view urlString);
    explicit TesselBaseViewController(std::shared_ptr<TesselURLAction> action);
    ~TesselBaseViewController() override;

    // --- Page address
    // Ignores an empty text and "about:blank"; keeps the presentation values of the current action.
    virtual void setURLString(std::string_view urlString);
    const std::shared_ptr<TesselURLAction>& urlAction() const { return urlAction_; }
    void setUrlAction(std::shared_ptr<TesselURLAction> action) { urlAction_ = std::move(action); }
    std::string urlString() const;

    // --- Loading
    virtual bool loadFromCache();
    virtual void loadFromServerShouldBeCached(bool shouldBeCached);
    virtual void loadForNormarlRequestByURLString(std::string_view urlString);
    virtual void loadFromData(const std::optional<base::Bytes>& data, std::string_view mimeType,
                              std::string_view textEncodingName);
    virtual void refresh();
    virtual void refreshCache();
    virtual bool isOffline() const;
    virtual bool isScrolling() const;
    std::optional<std::string> getDOMTitle();

    // --- Bridge
    virtual void flushCommandQueue();
    virtual size_t executeQueuedCommands();
    // The commands of one batch read by the bridge: a JSON array whose elements are JSON texts of command
    // objects; other elements are skipped. Nothing for text that is not such an array; `count` gets the
    // number of elements.
    static std::vector<TesInvokedURLCommand> commandsFromQueueText(std::string_view text, size_t& count);
    virtual bool execute(TesInvokedURLCommand& command);
    virtual std::shared_ptr<TesPlugin> getPluginInstance(std::string_view serviceName);
    // The product's own hosts and the hosts in their domains; an empty host is not one (it could be any
    // page's).
    static bool isInWiteList(std::optional<std::string_view> host);
    // Whether the document shown now lies on one of the product's hosts.
    bool documentMayUseBridge() const;
    // The recipient of an "sms:" link: the text after "sms:" and an optional "//", lower-cased.
    static std::string smsRecipient(std::string_view url);

    // --- Hooks
    virtual bool shouldBeLoadedWithResponse(const net::UrlResponse& response) {
        (void)response;
        return true;
    }
    virtual void requestFailedWithError(const net::Error& error);
    virtual void startLoadingFromCache() {}
    virtual void stopLoadingFromCache() {}
    virtual void startLoadingFromServer() {}
    virtual void stopLoadingFromServer() {}
    // A navigation to a foreign host, or one the URL map cannot route; true: followed in place.
    virtual bool shouldStartLoadWithWildRequest(const net::UrlRequest& request) {
        (void)request;
        return true;
    }
    virtual bool shouldFinishLoadWithTesselJS(web::WebView& webView) {
        (void)webView;
        return false;
    }
    virtual void showError(const net::Error& error) { (void)error; }
    // Pages that can push override it; the base does nothing.
    virtual void pushViewController(std::shared_ptr<ui::ViewController> screen, bool animated) {
        (void)screen;
        (void)animated;
    }
    // Presents the screen modally; pages present on the root navigation controller.
    virtual void presentModalScreen(std::shared_ptr<ui::ViewController> screen, bool animated);
    // The message composer for an "sms:" link; the stand-in platform has none, so nothing opens by default.
    virtual void openMessageComposer(const std::string& recipient) { (void)recipient; }

    // --- Web view
    bool shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                    web::NavigationType type) override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    void didFailLoadWithError(web::WebView& webView, const net::Error& error) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // --- Screen life
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    const std::shared_ptr<web::WebView>& webView() const { return webView_; }
    std::shared_ptr<ui::ScrollView> webScrollView() const { return webView_ ? webView_->scrollView() : nullptr; }
    const std::shared_ptr<TesselRequest>& engine() const { return engine_; }
    bool shouldBeCached() const { return shouldBeCached_; }
    void setShouldBeCached(bool cached) { shouldBeCached_ = cached; }
    bool isLoadingFromCache() const { return isLoadingFromCache_; }
    void setIsLoadingFromCache(bool fromCache) { isLoadingFromCache_ = fromCache; }
    const std::map<std::string, std::shared_ptr<TesPlugin>, std::less<>>& pluginObjects() const {
        return pluginObjects_;
    }

protected:
    void didAttachToOwner() override;
    void prepareWebView();
    // The page's own request for a page address, past the shared cache when asked.
    static net::UrlRequest pageRequest(std::string_view url, bool ignoresSharedCache);

private:
    void releasePlugins();
    // The error callback (status 9) of a command that no plug-in ran.
    void answerError(const TesInvokedURLCommand& command, const std::string& text);
    // The stop hook of the load that ended (cache or server).
    void endLoading();

    std::shared_ptr<TesselURLAction> urlAction_;
    std::map<std::string, std::shared_ptr<TesPlugin>, std::less<>> pluginObjects_;
    std::shared_ptr<web::WebView> webView_;
    bool shouldBeCached_ = false;
    bool isLoadingFromCache_ = false;
    double lastScrollTime_ = -1;
    std::shared_ptr<TesselRequest> engine_;
};
