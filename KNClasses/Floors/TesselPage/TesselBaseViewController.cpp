/*
 * Brings a page's bytes from the page cache or through the request engine, shows them in the web
 * view, and judges the navigations that follow. Both sources meet in loadFromData, where
 * isLoadingFromCache_, set beforehand, picks the start hook; endLoading reads the same flag for
 * the stop hook. A bridge navigation starts a flush, which takes batches of commands, finds or
 * makes the plug-in for each, and invokes it. The web view's delegates need a shared pointer to
 * the page, so they are set on attachment and not in the constructors.
 */
#include "KNClasses/Floors/TesselPage/TesselBaseViewController.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/TesPlugin.h"
#include "KNClasses/Floors/TesselPage/TesselURLParts.h"

#include "KLBaseLibs/Categories/NSStringURLString.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/device/UrlOpener.h"
#include "platform/net/HostMatch.h"
#include "platform/web/PageLoader.h"

#include <algorithm>

namespace {

constexpr std::string_view kBlankAddress = "about:blank";
// Matched against the whole parsed scheme, so "itms" does not cover "itms-apps" and both are
// listed.
constexpr std::string_view kDirectSchemes[] = {"itms-apps", "maps", "itms", "tel"};

// Goes with the fetches made through engine_; requests built by pageRequest for the web view do
// not carry it.
base::Dictionary pageHeaders() {
    return base::Dictionary{{"Accept-Encoding", base::Value("gzip, deflate")}};
}

} // namespace

TesselBaseViewController::TesselBaseViewController()
    : webView_(web::WebView::create()),
      engine_(std::make_shared<TesselRequest>(std::nullopt, std::nullopt, pageHeaders())) {}

TesselBaseViewController::TesselBaseViewController(std::string_view urlString) : TesselBaseViewController() {
    // Inside a constructor this runs the version of this class, even when a derived page overrides
    // it. An ignored address leaves urlAction_ null.
    setURLString(urlString);
}

TesselBaseViewController::TesselBaseViewController(std::shared_ptr<TesselURLAction> action)
    : TesselBaseViewController() {
    urlAction_ = std::move(action);
}

TesselBaseViewController::~TesselBaseViewController() {
    // engine() hands out shared pointers, so the request is cancelled here and not left to the
    // release of the member.
    if (engine_) {
        engine_->cancelRequest();
    }
    // The view may be held elsewhere too; without its delegate it cannot call back into a page
    // that is gone.
    if (webView_) {
        webView_->stopLoading();
        webView_->setDelegate({});
    }
    releasePlugins();
}

void TesselBaseViewController::didAttachToOwner() {
    KNNavigationViewController::didAttachToOwner();
    prepareWebView();
}

void TesselBaseViewController::prepareWebView() {
    // Does nothing until the page can share itself. viewDidLoad calls this again for a web view
    // made after an unload.
    const auto self = std::dynamic_pointer_cast<TesselBaseViewController>(sharedFromThis());
    if (!webView_ || !self) {
        return;
    }
    webView_->setDelegate(std::static_pointer_cast<web::WebViewDelegate>(self));
    webView_->scrollView()->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(self));
    webView_->setScalesPageToFit(true);
}

void TesselBaseViewController::releasePlugins() {
    // A plug-in may outlive the map entry, so its link to the page is cut first and its
    // controller() gives null from then on.
    for (auto& [name, plugin] : pluginObjects_) {
        plugin->setController({});
    }
    pluginObjects_.clear();
}

std::string TesselBaseViewController::urlString() const {
    // Empty both without an action and for an action without an address.
    return urlAction_ ? urlAction_->urlString().value_or("") : std::string();
}

net::UrlRequest TesselBaseViewController::pageRequest(std::string_view url, bool ignoresSharedCache) {
    net::UrlRequest request;
    request.url = std::string(url);
    request.ignoresSharedCache = ignoresSharedCache;
    return request;
}

// --- Page address

void TesselBaseViewController::setURLString(std::string_view urlString) {
    if (urlString.empty() || urlString == kBlankAddress) {
        return;
    }
    auto action = TesselURLAction::actionByURLString(urlString);
    // An action made from text alone lacks the presentation values, so they are copied before the
    // old action is replaced.
    if (urlAction_) {
        action->applyAnimated(urlAction_->animated()).applyTransition(urlAction_->transition());
    }
    urlAction_ = std::move(action);
    urlAction_->buildURLString();
}

// --- Loading

bool TesselBaseViewController::isOffline() const {
    const TesselSettings& settings = TesselSettings::shareInstance();
    return !settings.isWifi() && !settings.isWWAN();
}

bool TesselBaseViewController::isScrolling() const {
    // The initial -1 stands for no scroll yet. With the last scroll at 10.0, a call at 10.2 gives
    // true and one at 10.4 gives false.
    return lastScrollTime_ >= 0 && base::Clock::currentNow() - lastScrollTime_ < kScrollingInterval;
}

std::optional<std::string> TesselBaseViewController::getDOMTitle() {
    if (!webView_) {
        return std::nullopt;
    }
    return webView_->stringByEvaluatingJavaScriptFromString("document.title");
}

bool TesselBaseViewController::loadFromCache() {
    // Set before the lookup can fail, so that a refresh() after a miss fetches the page and stores
    // it as well.
    shouldBeCached_ = true;
    if (!urlAction_) {
        return false;
    }
    const std::string url = urlString();
    const auto cache = TesselURLCache::sharedURLCache();
    if (!cache->hasCacheForURLString(url)) {
        isLoadingFromCache_ = false;
        return false;
    }
    startLoadingFromCache();
    const auto data = cache->getCachedDataByURLString(url);
    // Must precede loadFromData, which chooses its start hook by this flag; the flag then stays
    // set so that the end of the load picks the matching stop hook.
    isLoadingFromCache_ = true;
    loadFromData(data, cache->mimeTypeForFileByURLString(url).value_or(""),
                 cache->textEncodingNameForFileByURLString(url).value_or(""));
    return true;
}

void TesselBaseViewController::loadFromServerShouldBeCached(bool shouldBeCached) {
    // Offline, the stop hook runs without a request, and the flags and any load under way stay as
    // they were.
    if (isOffline()) {
        stopLoadingFromServer();
        return;
    }
    isLoadingFromCache_ = false;
    shouldBeCached_ = shouldBeCached;
    // The view's load and the engine's request are both ended first, so that an older page cannot
    // arrive on top of the new one.
    if (webView_ && webView_->isLoading()) {
        webView_->stopLoading();
    }
    engine_->cancelRequest();
    // Copied now because urlAction_ may change before the reply comes; the bytes are stored under
    // the address that was asked for.
    const std::string url = urlString();
    // The page owns the engine and the engine keeps these handlers, so a strong pointer here would
    // keep both alive forever.
    const std::weak_ptr<TesselBaseViewController> weak =
        std::dynamic_pointer_cast<TesselBaseViewController>(sharedFromThis());
    engine_->setOnCompletion([weak, url, shouldBeCached](const std::shared_ptr<NetvaneOperation>& operation) {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        const net::UrlResponse response = operation->readonlyResponse().value_or(NetvaneResponse());
        // A refused reply is neither shown nor stored, and no start or stop hook runs for it here.
        if (!self->shouldBeLoadedWithResponse(response)) {
            return;
        }
        const auto data = operation->responseData();
        const auto [mimeType, encoding] =
            web::PageLoader::splitContentType(response.header("Content-Type").value_or(""));
        self->loadFromData(data, mimeType, encoding);
        // The page is shown first, then the old entry is removed before the new one is saved. The
        // captured choice counts, not the member, which may have changed during the fetch.
        if (shouldBeCached && data) {
            const auto cache = TesselURLCache::sharedURLCache();
            cache->removeCacheForURLString(url);
            cache->saveData(*data, url, mimeType, encoding);
        }
    });
    engine_->setOnError([weak](const net::Error& error) {
        if (const auto self = weak.lock()) {
            self->requestFailedWithError(error);
        }
    });
    // Sent last, when both handlers are in place for this address.
    engine_->send(url);
}

// Lets the web view fetch the address itself: the reply skips the engine,
// shouldBeLoadedWithResponse and this class's saving to the page cache.
void TesselBaseViewController::loadForNormarlRequestByURLString(std::string_view urlString) {
    if (webView_ && webView_->isLoading()) {
        webView_->stopLoading();
    }
    setURLString(urlString);
    if (webView_) {
        // The address comes from the action, not from the argument, so an argument that
        // setURLString ignores loads the current address again.
        webView_->loadRequest(pageRequest(this->urlString(), true));
    }
    startLoadingFromServer();
}

void TesselBaseViewController::loadFromData(const std::optional<base::Bytes>& data, std::string_view mimeType,
                                            std::string_view textEncodingName) {
    // Without bytes nothing is loaded and no hook runs from here. Empty but present data does go
    // to the view.
    if (!data) {
        isLoadingFromCache_ = false;
        return;
    }
    // The start hook comes before loadData so that it precedes the delegate calls of that load.
    if (isLoadingFromCache_) {
        startLoadingFromCache();
    } else {
        startLoadingFromServer();
    }
    if (webView_) {
        // A cache entry or reply without a type arrives as empty text and is read as HTML in
        // UTF-8.
        webView_->loadData(*data, mimeType.empty() ? "text/html" : mimeType,
                           textEncodingName.empty() ? "utf-8" : textEncodingName, urlString());
    }
}

void TesselBaseViewController::refresh() {
    // Goes to the server even if the page shown came from the cache, and keeps the last choice
    // about storing it.
    loadFromServerShouldBeCached(shouldBeCached_);
}

void TesselBaseViewController::refreshCache() {
    if (urlAction_) {
        TesselURLCache::sharedURLCache()->refreshCacheWithURLString(urlString());
    }
}

void TesselBaseViewController::requestFailedWithError(const net::Error& error) {
    // The screen only says the network failed; the log says what failed, for whoever looks into it.
    base::log(base::LogLevel::Warning, "a page could not be fetched: " + urlString() + ": " + error.toString());
    // showError is not called on this path; it belongs to failures that the web view reports.
    stopLoadingFromServer();
}

void TesselBaseViewController::presentModalScreen(std::shared_ptr<ui::ViewController> screen, bool animated) {
    presentModalViewController(std::move(screen), animated);
}

// --- Bridge

bool TesselBaseViewController::isInWiteList(std::optional<std::string_view> host) {
    if (!host || host->empty()) {
        return false;
    }
    return net::hostInAnyDomain(*host, TesselSettings::shareInstance().hostArray());
}

std::string TesselBaseViewController::smsRecipient(std::string_view url) {
    std::string_view rest = url.size() >= 4 ? url.substr(4) : std::string_view();
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
    }
    return base::text::toLower(rest);
}

void TesselBaseViewController::flushCommandQueue() {
    if (!webView_) {
        return;
    }
    webView_->stringByEvaluatingJavaScriptFromString("Tessel.commandQueueFlushing = true");
    // Commands may queue further commands, so batches are taken until one has no elements. A
    // refused or replaced document also returns 0 and ends the loop.
    while (executeQueuedCommands() > 0) {
    }
    // Checked again because a command may have unloaded the screen and with it the web view.
    if (webView_) {
        webView_->stringByEvaluatingJavaScriptFromString("Tessel.commandQueueFlushing = false");
    }
}

std::vector<TesInvokedURLCommand> TesselBaseViewController::commandsFromQueueText(std::string_view text,
                                                                                  size_t& count) {
    // Cleared first, so that unreadable text counts as an empty batch and ends the flush.
    count = 0;
    const auto batch = base::Json::read(text);
    if (!batch || !batch->isArray()) {
        return {};
    }
    // Counts elements, not usable commands: an array of one valid command text and the number 5
    // gives 2 but yields one command, and a batch of skipped elements does not end the flush
    // early.
    count = batch->size();
    std::vector<TesInvokedURLCommand> commands;
    for (const base::Value& element : batch->asArray()) {
        // Each element is the JSON text of one command; anything else is skipped.
        const auto json = element.asString();
        if (!json || !element.isString()) {
            continue;
        }
        const auto object = base::Json::read(*json);
        if (object && object->isDictionary()) {
            commands.push_back(TesInvokedURLCommand::commandFromObject(*object));
        }
    }
    return commands;
}

bool TesselBaseViewController::documentMayUseBridge() const {
    // The document whose scripts run now, not the address the screen was opened with: a product page may
    // have been redirected or have led to a foreign one that is still loading.
    const auto url = webView_ ? webView_->documentURL() : std::nullopt;
    return url && isInWiteList(TesselURLParts::parse(*url).host);
}

size_t TesselBaseViewController::executeQueuedCommands() {
    if (!documentMayUseBridge()) {
        return 0;
    }
    // The check above fails without a web view, so webView_ is set here. The serial is read before
    // the queue is taken, to notice a change of document from then on.
    const uint64_t document = webView_->documentSerial();
    const std::string queue = webView_->stringByEvaluatingJavaScriptFromString("Tessel.getAndClearQueuedCommands()");
    // The queue is taken from whatever document the page shows by then, which may be a newer one than the view
    // had heard of: that document's own address decides.
    const auto ranIn = webView_->evaluatedDocumentURL();
    if (!ranIn || !isInWiteList(TesselURLParts::parse(*ranIn).host)) {
        return 0;
    }
    size_t count = 0;
    for (TesInvokedURLCommand& command : commandsFromQueueText(queue, count)) {
        // A command may lead to another document: what the replaced one queued is dropped.
        if (!webView_ || webView_->documentSerial() != document) {
            return 0;
        }
        // The result is ignored: a command that fails does not stop the ones after it.
        execute(command);
    }
    return count;
}

// True means that the plug-in had the command and ran it, not that the work succeeded; that
// outcome is the plug-in's to report.
bool TesselBaseViewController::execute(TesInvokedURLCommand& command) {
    if (!command.className || !command.methodName) {
        answerError(command, "Invalid command");
        return false;
    }
    // This local pointer keeps the plug-in alive during the call, even if the command unloads the
    // screen and the map is cleared.
    const auto plugin = getPluginInstance(*command.className);
    if (!plugin) {
        answerError(command, "Class not found: " + *command.className);
        return false;
    }
    if (!plugin->invoke(*command.methodName, command.arguments, command.options)) {
        answerError(command, "Invalid action: " + *command.methodName);
        return false;
    }
    return true;
}

void TesselBaseViewController::answerError(const TesInvokedURLCommand& command, const std::string& text) {
    const auto callbackId = command.callbackId();
    if (!callbackId || !webView_) {
        return;
    }
    // A page hears of a command nothing runs, when it waits for an answer.
    webView_->stringByEvaluatingJavaScriptFromString(
        TesPluginResult(TesPluginResult::kError, base::Value(text)).toErrorCallbackString(*callbackId));
}

// The table is read twice: the lower-cased service name gives a class name, and that class name
// gives the settings. Objects are kept by class name, so two services of one class share one
// plug-in and its state.
std::shared_ptr<TesPlugin> TesselBaseViewController::getPluginInstance(std::string_view serviceName) {
    const base::Value& table = TesselSettings::shareInstance().pluginSettings();
    const auto className = table[base::text::toLower(serviceName)].asString();
    if (!className) {
        return nullptr;
    }
    if (const auto found = pluginObjects_.find(*className); found != pluginObjects_.end()) {
        return found->second;
    }
    const base::Value& entry = table[*className];
    const auto self = std::dynamic_pointer_cast<TesselBaseViewController>(sharedFromThis());
    auto plugin =
        TesPlugin::create(*className, self, entry.isDictionary() ? std::optional<base::Value>(entry) : std::nullopt);
    // A failed creation is not remembered, so the next command for the service tries again.
    if (plugin) {
        pluginObjects_.emplace(std::string(*className), plugin);
    }
    return plugin;
}

// --- Web view

bool TesselBaseViewController::shouldStartLoadWithRequest(web::WebView&, const net::UrlRequest& request,
                                                          web::NavigationType type) {
    const std::string& url = request.url;
    if (url.empty() || url == kBlankAddress) {
        return false;
    }
    const TesselURLParts parts = TesselURLParts::parse(url);
    if (NSStringURLString::isEqualToURLString(parts.scheme, std::string_view("sms"))) {
        openMessageComposer(smsRecipient(url));
        return false;
    }
    const bool direct =
        std::find(std::begin(kDirectSchemes), std::end(kDirectSchemes), parts.scheme) != std::end(kDirectSchemes);
    if (direct || parts.host.starts_with(kAppStoreWebHost)) {
        // The navigation is refused even when the system cannot open the address, so the web view
        // does not try it.
        if (device::UrlOpener::canOpen(url)) {
            (void)device::UrlOpener::open(url);
        }
        return false;
    }
    // Such an address is a signal and is never followed: host "reload" fetches the page again, any
    // other host asks for a flush.
    if (parts.scheme == kBridgeScheme) {
        if (parts.host == kReloadHost) {
            refresh();
            return false;
        }
        if (documentMayUseBridge()) {
            flushCommandQueue();
        }
        return false;
    }
    // The page's own load passes through here as well. It must be let through before the routing
    // below, which could otherwise open a second screen for the same address.
    if (NSStringURLString::isEqualToURLString(url, urlString())) {
        setURLString(url);
        return true;
    }
    if (parts.isFile()) {
        return true;
    }
    if (type == web::NavigationType::LinkClicked && !web::WebView::showsSite(url)) {
        // Another site's page: the desktop's browser shows it, never a screen of ours left blank.
        (void)device::UrlOpener::open(url);
        return false;
    }
    // Only a product address with a path is looked up for a native screen; the rest is left to the
    // hook.
    if (!isInWiteList(parts.host) || parts.path.empty()) {
        return shouldStartLoadWithWildRequest(request);
    }
    auto action = TesselURLAction::actionByURLString(url);
    if (urlAction_) {
        action->applyAnimated(urlAction_->animated()).applyTransition(urlAction_->transition());
    }
    auto screen = action->controller();
    if (!screen) {
        return shouldStartLoadWithWildRequest(request);
    }
    const auto& match = action->pathParseResult();
    if (match && match->find("showType").asString() == std::optional<std::string_view>("modalView")) {
        // A modal screen gets a navigation controller of its own, with the bar hidden.
        auto navigation = KNNavigationController::create(screen);
        navigation->setNavigationBarHidden(true, false);
        presentModalScreen(navigation, true);
    } else {
        pushViewController(std::move(screen), true);
    }
    // The new screen takes the address, so this page stays where it is.
    return false;
}

void TesselBaseViewController::webViewDidFinishLoad(web::WebView& webView) {
    // After a redirect or a followed link the page takes on the address really shown, which
    // refresh() and the cache calls then use.
    if (const auto shown = webView.request(); shown && shown->url != urlString()) {
        urlAction_ = TesselURLAction::actionByURLString(shown->url);
    }
    // Runs before the lines below, which assign to the Tessel object.
    if (const auto script = TesselSettings::shareInstance().getBundleData("tessel", "js")) {
        webView.stringByEvaluatingJavaScriptFromString(std::string(script->begin(), script->end()));
    }
    // Must come before the ready event, so that its listeners can read the value, and before
    // endLoading, which clears the flag.
    webView.stringByEvaluatingJavaScriptFromString(std::string("Tessel.isLoadingFromCache = ") +
                                                   (isLoadingFromCache_ ? "true" : "false"));
    webView.stringByEvaluatingJavaScriptFromString(
        "Tessel.available = true;var readyEven = document.createEvent('Events'); readyEven.initEvent('deviceready');"
        "document.dispatchEvent(readyEven);");
    // The stop hook runs before the derived page's finish hook, whose result is not used.
    endLoading();
    shouldFinishLoadWithTesselJS(webView);
}

void TesselBaseViewController::endLoading() {
    if (isLoadingFromCache_) {
        stopLoadingFromCache();
    } else {
        stopLoadingFromServer();
    }
    // Cleared after the hook, which can still ask where the load came from.
    isLoadingFromCache_ = false;
}

void TesselBaseViewController::didFailLoadWithError(web::WebView&, const net::Error& error) {
    // A cancelled load is only kept out of the log; the stop hook and showError still run for it.
    if (!error.isURLError(net::URLErrorCode::Cancelled)) {
        base::log(base::LogLevel::Info, "a page's load failed: " + urlString() + ": " + error.toString());
    }
    endLoading();
    showError(error);
}

void TesselBaseViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    KNNavigationViewController::scrollViewDidScroll(scrollView);
    lastScrollTime_ = base::Clock::currentNow();
}

// --- Screen life

void TesselBaseViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    // True after an unload. The new view needs its delegates again and starts empty, as no load is
    // started here.
    if (!webView_) {
        webView_ = web::WebView::create(view()->bounds());
        prepareWebView();
    } else {
        webView_->setFrame(view()->bounds());
    }
    // Under the bar and the menu.
    view()->insertSubview(webView_, 0);
}

void TesselBaseViewController::kelvorViewDidUnload() {
    // The address and the engine stay. A reply that arrives after this finds no view to show it,
    // but can still be stored in the cache.
    if (webView_) {
        webView_->removeFromSuperview();
        webView_->setDelegate({});
        webView_.reset();
    }
    releasePlugins();
    KNNavigationViewController::kelvorViewDidUnload();
}
