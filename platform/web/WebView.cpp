#include "platform/web/WebView.h"

#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"
#include "platform/device/UrlOpener.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Screen.h"
#include "platform/net/ExternalTransfer.h"
#include "platform/net/TrustSettings.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Touch.h"
#include "platform/web/MoviePlayerViewController.h"
#include "platform/web/WebEngine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

namespace web {

namespace {

std::function<bool(std::string_view)>& siteFilter() {
    static base::NoDestructor<std::function<bool(std::string_view)>> filter;
    return *filter;
}

// Work between the views and the engine that has not been handled yet, and views with a load in progress: what
// waitUntilIdleForTesting() waits for.
std::atomic<int> inFlight{0};
std::set<const WebView*>& loadingViews() {
    static base::NoDestructor<std::set<const WebView*>> views;
    static const base::ResetRegistry::Registration reset("web::WebView loading views", [] { views->clear(); });
    return *views;
}

// Counts one piece of work in flight until the task carrying it has run or was dropped unrun.
struct InFlight {
    InFlight() { ++inFlight; }
    ~InFlight() { --inFlight; }
    // The engine's thread works for the views: tests that settle before moving the clock wait for it.
    net::ExternalTransfer transfer;
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};
using InFlightToken = std::shared_ptr<InFlight>;

// How long native code waits for a page's script unless a view says otherwise: kDefaultScriptTimeLimit, or the
// seconds KELVOR_SCRIPT_TIME_LIMIT names (the tests wait longer, a loaded machine's page answering slowly).
double defaultScriptTimeLimit() {
    static const double limit = [] {
        const char* set = std::getenv("KELVOR_SCRIPT_TIME_LIMIT");
        char* end = nullptr;
        const double seconds = set ? std::strtod(set, &end) : 0;
        const bool valid = set && end != set && *end == '\0' && std::isfinite(seconds) && seconds > 0;
        return valid ? seconds : WebView::kDefaultScriptTimeLimit;
    }();
    return limit;
}

net::Error pageError(const engine::PageEvent& event) {
    base::Value info;
    info.set(std::string(net::kLocalizedDescriptionKey), base::Value(event.errorMessage));
    info.set(std::string(net::kErrorFailingURLStringKey), base::Value(event.uri));
    return net::Error(event.errorDomain, event.errorCode, std::move(info));
}

// What a document loaded from data may be: what WebKit shows as a page.
bool showsType(std::string_view type) {
    return type.empty() || type.starts_with("text/") || type.starts_with("image/") || type == "application/xhtml+xml" ||
           type == "application/xml" || type == "application/json" || type == "application/javascript";
}

} // namespace

// The engine's page of one view. `page` is made, used and dropped on the engine's thread only.
struct WebView::Link {
    engine::Backend* backend = nullptr;
    std::unique_ptr<engine::Page> page;
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
};

// The page's picture, drawn from its strips; a tap goes to the page, and while a field of the page has the focus
// the view takes the keyboard's text for it.
class WebView::ContentView : public ui::View, public ui::TextInput {
public:
    explicit ContentView(WebView& owner) : owner_(&owner) {}
    // The scroll view may outlive its web view in another owner's hands.
    void detach() { owner_ = nullptr; }

    void drawRect(gfx::Context& context, const gfx::Rect& dirty) override {
        if (!owner_) {
            return;
        }
        const double width = bounds().size.width;
        for (const auto& [top, strip] : owner_->strips_) {
            const gfx::Rect place{0, top, width, strip->size().height};
            if (place.intersects(dirty)) {
                context.drawImage(*strip, place);
            }
        }
    }
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override {}
    void touchesEnded(const ui::TouchSet& touches, const ui::Event&) override {
        if (!owner_) {
            return;
        }
        const gfx::Point at = touches.front()->locationInView(this);
        owner_->post([at](engine::Page& page) {
            page.pointer(engine::Page::Pointer::Motion, at.x, at.y);
            page.pointer(engine::Page::Pointer::Press, at.x, at.y);
            page.pointer(engine::Page::Pointer::Release, at.x, at.y);
        });
    }

    // The page says whether one of its fields has the focus.
    void setEditing(bool editing) {
        editing_ = editing;
        if (editing && !isFirstResponder()) {
            becomeFirstResponder();
        } else if (!editing && isFirstResponder()) {
            fromPage_ = true;
            resignFirstResponder();
            fromPage_ = false;
        }
    }

    bool canBecomeFirstResponder() const override { return editing_; }
    bool becomeFirstResponder() override {
        bool became = false;
        {
            ui::Keyboard::Handoff handoff;
            became = ui::View::becomeFirstResponder();
        }
        if (became) {
            ui::Keyboard::sharedInstance().inputDidBecomeFirstResponder(*this);
        }
        return became;
    }
    void didResignFirstResponder() override {
        ui::View::didResignFirstResponder();
        // The client took the keyboard elsewhere: the page's field lets go of it too.
        if (!fromPage_ && owner_ && editing_) {
            editing_ = false;
            owner_->post([](engine::Page& page) {
                page.evaluate("if (document.activeElement) document.activeElement.blur();", [](auto, auto) {});
            });
        }
        ui::Keyboard::sharedInstance().inputDidResignFirstResponder();
    }

    // --- TextInput: the page's field keeps its text; the keyboard only sends to it.
    const std::string& text() const override { return text_; }
    bool insertText(std::string_view text) override {
        if (!owner_ || !isEditingText()) {
            return false;
        }
        owner_->post([text = std::string(text)](engine::Page& page) { page.commitText(text); });
        return true;
    }
    bool deleteBackward() override { return key("BackSpace"); }
    bool returnKeyPressed() override { return key("Return"); }
    base::text::Range selectedRange() const override { return {0, 0}; }
    void setSelectedRange(base::text::Range) override {}
    bool isEditingText() const override { return editing_ && isFirstResponder(); }

private:
    bool key(const char* name) {
        if (!owner_ || !isEditingText()) {
            return false;
        }
        owner_->post([name = std::string(name)](engine::Page& page) { page.key(name); });
        return true;
    }

    WebView* owner_;
    bool editing_ = false;
    bool fromPage_ = false;
    std::string text_;
};

std::shared_ptr<WebView> WebView::create(const gfx::Rect& frame) {
    return std::make_shared<WebView>(frame);
}

WebView::WebView(const gfx::Rect& frame) : ui::View(frame) {
    scriptTimeLimit_ = defaultScriptTimeLimit();
    setBackgroundColor(gfx::Color::whiteColor());
    setOpaque(true);
    scrollView_ = ui::ScrollView::create({0, 0, frame.size.width, frame.size.height});
    scrollView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    scrollView_->setAlwaysBounceVertical(true);
    contentView_ = std::make_shared<ContentView>(*this);
    scrollView_->addSubview(contentView_);
    addSubview(scrollView_);
}

WebView::~WebView() {
    contentView_->detach();
    timeout_.cancel();
    setLoading(false);
    if (link_) {
        if (link_->backend) {
            link_->backend->post([link = link_, token = std::make_shared<InFlight>()] { link->page.reset(); });
        }
        WebEngine::sharedInstance().pageClosed();
    }
}

std::string WebView::userAgent() {
    return WebEngine::userAgent();
}

void WebView::setSiteFilter(std::function<bool(std::string_view url)> loadsHere) {
    base::assertMainThread();
    static base::ResetRegistry::Registration reset("web::WebView::siteFilter", [] { siteFilter() = nullptr; });
    siteFilter() = std::move(loadsHere);
}

bool WebView::showsSite(const std::string& url) {
    const std::string scheme = base::text::toLower(url.substr(0, url.find(':')));
    return (scheme != "http" && scheme != "https") || !siteFilter() || siteFilter()(url);
}

bool WebView::loadsHere(const std::string& url) {
    if (showsSite(url)) {
        return true;
    }
    handToBrowser(url);
    return false;
}

void WebView::handToBrowser(const std::string& url) {
    base::log(base::LogLevel::Info, "a page of another site opens in the browser: " + url);
    (void)device::UrlOpener::open(url);
}

void WebView::setUserAgent(std::string userAgent) {
    WebEngine::setUserAgent(std::move(userAgent));
}

std::shared_ptr<ui::View> WebView::pageView() const {
    return contentView_;
}

WebView::Link* WebView::link() {
    base::assertMainThread();
    if (link_) {
        return link_.get();
    }
    link_ = std::make_shared<Link>();
    WebEngine& engine = WebEngine::sharedInstance();
    engine.pageOpened();
    link_->backend = engine.backend();
    if (!link_->backend) {
        return link_.get();
    }
    const gfx::Rect bounds = this->bounds();
    engine::PageSettings settings{.userAgent = userAgent(),
                                  .width = std::max(1.0, bounds.size.width),
                                  .height = std::max(1.0, bounds.size.height),
                                  .running = link_->running};
    placed_ = {settings.width, settings.height};
    // Events come on the engine's thread and are handled on the main one, while the view lives.
    engine::EventSink sink = [weak = std::weak_ptr<WebView>(std::static_pointer_cast<WebView>(shared_from_this()))](
                                 engine::PageEvent event) {
        base::RunLoop::main().post(
            [weak, event = std::move(event), token = std::make_shared<InFlight>()]() mutable {
                if (auto self = weak.lock()) {
                    self->handle(std::move(event));
                }
            },
            base::RunLoopMode::Common);
    };
    link_->backend->post(
        [link = link_, settings, sink = std::move(sink), token = std::make_shared<InFlight>()]() mutable {
            link->page = link->backend->createPage(settings, std::move(sink));
        });
    return link_.get();
}

void WebView::post(std::function<void(engine::Page&)> task) {
    Link* link = this->link();
    if (!link->backend) {
        return;
    }
    link->backend->post([link = link_, task = std::move(task), token = std::make_shared<InFlight>()] {
        if (link->page) {
            task(*link->page);
        }
    });
}

// --- Loading

void WebView::startOwnLoad(net::UrlRequest request, std::function<void(engine::Page&)> load) {
    base::assertMainThread();
    // Held across the delegate's calls, which may let the last other owner go.
    const auto keep = shared_from_this();
    if (auto delegate = delegate_.lock();
        delegate && !delegate->shouldStartLoadWithRequest(*this, request, NavigationType::Other)) {
        return;
    }
    if (!loadsHere(request.url)) {
        return;
    }
    timeout_.cancel();
    const double timeout = request.timeoutInterval;
    pendingRequest_ = std::move(request);
    setLoading(true);
    startTold_ = true;
    post([id = ++load_, load = std::move(load)](engine::Page& page) {
        page.beginLoad(id);
        load(page);
    });
    if (timeout > 0) {
        timeout_ = base::RunLoop::main().performAfterDelay(
            timeout,
            [weak = std::weak_ptr<WebView>(std::static_pointer_cast<WebView>(keep))] {
                auto self = weak.lock();
                if (!self || !self->loading_) {
                    return;
                }
                const std::string url = self->pendingRequest_ ? self->pendingRequest_->url : std::string();
                self->stopLoading();
                if (auto delegate = self->delegate_.lock()) {
                    delegate->didFailLoadWithError(
                        *self, net::Error::urlError(net::URLErrorCode::TimedOut, url, "The request timed out."));
                }
            },
            base::RunLoopMode::Common);
    }
    if (auto delegate = delegate_.lock()) {
        delegate->webViewDidStartLoad(*this);
    }
}

void WebView::loadRequest(net::UrlRequest request) {
    std::vector<std::pair<std::string, std::string>> headers = request.headers;
    const std::string url = request.url;
    const auto authority = net::TrustSettings::extraCaFile();
    startOwnLoad(std::move(request),
                 [url, headers, authority = authority ? authority->string() : std::string()](engine::Page& page) {
                     page.trustAuthority(authority);
                     page.loadUri(url, headers);
                 });
}

void WebView::loadHTMLString(std::string_view html, std::string_view baseURL) {
    loadData(base::Bytes(html.begin(), html.end()), "text/html", "utf-8", baseURL);
}

void WebView::loadData(base::Bytes data, std::string_view mimeType, std::string_view textEncodingName,
                       std::string_view baseURL) {
    net::UrlRequest request;
    request.url = baseURL.empty() ? std::string("about:blank") : std::string(baseURL);
    request.timeoutInterval = 0;
    const std::string type = base::text::toLower(mimeType);
    if (!showsType(type)) {
        // Asked and started like any load, then refused as WebKit refuses a response it cannot show.
        startOwnLoad(request, [](engine::Page&) {});
        base::RunLoop::main().post(
            [weak = std::weak_ptr<WebView>(std::static_pointer_cast<WebView>(shared_from_this())), load = load_,
             url = request.url] {
                auto self = weak.lock();
                if (!self || self->load_ != load || !self->loading_) {
                    return;
                }
                engine::PageEvent failure;
                failure.uri = url;
                failure.errorDomain = std::string(kWebViewErrorDomain);
                failure.errorCode = static_cast<int>(WebViewErrorCode::CannotShowMIMEType);
                failure.errorMessage = "Content cannot be shown";
                self->failed(failure);
            },
            base::RunLoopMode::Common);
        return;
    }
    std::string bytes(data.begin(), data.end());
    startOwnLoad(request, [bytes = std::move(bytes), mime = base::text::toLower(mimeType),
                           encoding = std::string(textEncodingName), base = request.url](engine::Page& page) mutable {
        page.loadBytes(std::move(bytes), mime.empty() ? "text/html" : mime, encoding, base);
    });
}

void WebView::stopLoading() {
    timeout_.cancel();
    setLoading(false);
    startTold_ = false;
    if (link_) {
        post([id = ++load_](engine::Page& page) {
            page.beginLoad(id);
            page.stop();
        });
    }
}

// A page shown reloads for certain: it is loading from the tap on, as an own load.
void WebView::reload() {
    if (!request_) {
        return;
    }
    timeout_.cancel();
    setLoading(true);
    startTold_ = false;
    reloadPending_ = true;
    post([id = ++load_](engine::Page& page) {
        page.beginLoad(id);
        page.reload();
    });
}

// The engine knows the history at the moment the move arrives; what it last told here may be behind it.
void WebView::goBack() {
    if (link_) {
        post([](engine::Page& page) { page.goBack(); });
    }
}

void WebView::goForward() {
    if (link_) {
        post([](engine::Page& page) { page.goForward(); });
    }
}

void WebView::setLoading(bool loading) {
    if (loading == loading_) {
        return;
    }
    loading_ = loading;
    if (loading) {
        loadingViews().insert(this);
    } else {
        loadingViews().erase(this);
    }
    loadingTransfer_ = loading ? std::make_unique<net::ExternalTransfer>() : nullptr;
}

// --- What the page tells

void WebView::handle(engine::PageEvent event) {
    using Kind = engine::PageEvent::Kind;
    const auto keep = shared_from_this();
    const bool stale = event.load < load_;
    switch (event.kind) {
    case Kind::Started:
    case Kind::Committed:
    case Kind::Finished:
    case Kind::Failed:
        if (stale) {
            return;
        }
        break;
    case Kind::Decide:
        if (stale) {
            // A navigation of a page that was since replaced or stopped.
            post([id = event.id](engine::Page& page) { page.decide(id, false); });
            return;
        }
        break;
    default:
        break;
    }
    switch (event.kind) {
    case Kind::Decide:
        decide(event);
        break;
    case Kind::Started:
        reloadPending_ = false;
        setLoading(true);
        // An own load's start was told when it was asked for; a load that replaces it goes on silently.
        if (!startTold_) {
            startTold_ = true;
            if (auto delegate = delegate_.lock()) {
                delegate->webViewDidStartLoad(*this);
            }
        }
        break;
    case Kind::Committed: {
        timeout_.cancel();
        documentURL_ = event.uri;
        ++documentSerial_;
        strips_.clear();
        // The field that had the focus went with its document.
        contentView_->setEditing(false);
        // A new page opens at its top, headers above the content included.
        const gfx::EdgeInsets inset = scrollView_->contentInset();
        scrollView_->setContentOffset({-inset.left, -inset.top});
        contentView_->setNeedsDisplay();
        break;
    }
    case Kind::Finished: {
        if (!loading_) {
            break; // stopped meanwhile
        }
        timeout_.cancel();
        setLoading(false);
        startTold_ = false;
        net::UrlRequest finished;
        if (pendingRequest_) {
            finished = std::move(*pendingRequest_);
            pendingRequest_.reset();
        }
        finished.url = event.uri;
        request_ = std::move(finished);
        if (auto delegate = delegate_.lock()) {
            delegate->webViewDidFinishLoad(*this);
        }
        break;
    }
    case Kind::Failed:
        failed(event);
        break;
    case Kind::State:
        title_ = event.title;
        canGoBack_ = event.canGoBack;
        canGoForward_ = event.canGoForward;
        break;
    case Kind::Strip: {
        const double scale = event.height > 0 ? event.pixelHeight / event.height : gfx::Screen::scale();
        if (auto image =
                gfx::Image::fromPixels(event.pixels, event.pixelWidth, event.pixelHeight, size_t(event.pixelWidth) * 4,
                                       gfx::PixelLayout::BgraPremultiplied, scale)) {
            strips_[event.top] = std::move(image);
            contentView_->setNeedsDisplayInRect({0, event.top, contentView_->bounds().size.width, event.height});
        }
        break;
    }
    case Kind::ContentHeight:
        if (event.height != contentHeight_) {
            contentHeight_ = event.height;
            std::erase_if(strips_, [&](const auto& strip) { return strip.first >= contentHeight_; });
            const double width = bounds().size.width;
            contentView_->setFrame({0, 0, width, contentHeight_});
            scrollView_->setContentSize({width, contentHeight_});
        }
        break;
    case Kind::Editing:
        contentView_->setEditing(event.editing);
        break;
    case Kind::Movie:
        MoviePlayerViewController::playFullScreen(event.uri);
        break;
    case Kind::Crashed:
        strips_.clear();
        contentView_->setNeedsDisplay();
        if (loading_) {
            engine::PageEvent failure;
            failure.uri = pendingRequest_ ? pendingRequest_->url : documentURL_.value_or("");
            failure.errorDomain = std::string(net::kURLErrorDomain);
            failure.errorCode = static_cast<int>(net::URLErrorCode::NetworkConnectionLost);
            failure.errorMessage = "The page's process ended";
            failed(failure);
        }
        break;
    }
}

void WebView::decide(const engine::PageEvent& event) {
    net::UrlRequest request;
    request.url = event.uri;
    request.httpMethod = event.method.empty() ? "GET" : event.method;
    const auto type = static_cast<NavigationType>(std::clamp(event.navigationType, 0, 5));
    bool allow = true;
    if (auto delegate = delegate_.lock()) {
        allow = delegate->shouldStartLoadWithRequest(*this, request, type);
    }
    // Another site's page never loads here. Where the page itself would go (a person's tap, a new window, the
    // page's script or its server sending it away) the desktop's browser shows it; a frame's is only refused.
    if (allow && !showsSite(request.url)) {
        allow = false;
        if (event.userGesture || event.newWindow || event.mainFrame) {
            handToBrowser(request.url);
        }
    }
    if (event.newWindow) {
        // A link that asks for a window of its own opens here, as on the phone.
        post([id = event.id](engine::Page& page) { page.decide(id, false); });
        if (allow) {
            setLoading(true);
            startTold_ = false;
            post([url = event.uri, id = ++load_](engine::Page& page) {
                page.beginLoad(id);
                page.loadUri(url, {});
            });
        }
        return;
    }
    // A refused reload leaves the page as it was.
    if (!allow && reloadPending_ && event.navigationType == int(NavigationType::Reload)) {
        reloadPending_ = false;
        setLoading(false);
    }
    post([id = event.id, allow](engine::Page& page) { page.decide(id, allow); });
}

void WebView::failed(const engine::PageEvent& event) {
    // A load replaced by another is no failure, and the other goes on.
    if (event.errorCode == static_cast<int>(net::URLErrorCode::Cancelled) &&
        event.errorDomain == net::kURLErrorDomain) {
        return;
    }
    timeout_.cancel();
    setLoading(false);
    startTold_ = false;
    pendingRequest_.reset();
    if (auto delegate = delegate_.lock()) {
        delegate->didFailLoadWithError(*this, pageError(event));
    }
}

// --- Scripts

std::string WebView::stringByEvaluatingJavaScriptFromString(std::string_view script) {
    base::assertMainThread();
    struct Answer {
        std::mutex lock;
        std::condition_variable done;
        std::optional<std::optional<std::string>> value;
        std::string documentUri;
    };
    auto answer = std::make_shared<Answer>();
    evaluatedDocumentURL_.reset();
    // Only a script of a process that ran when it was asked can be the one that hangs it.
    const bool wasRunning = link()->running->load();
    post([answer, script = std::string(script)](engine::Page& page) {
        page.evaluate(script, [answer](std::optional<std::string> value, std::string documentUri) {
            std::lock_guard guard(answer->lock);
            answer->value = std::move(value);
            answer->documentUri = std::move(documentUri);
            answer->done.notify_all();
        });
    });
    if (!link_ || !link_->backend) {
        return {};
    }
    std::unique_lock guard(answer->lock);
    const auto answered = [&] { return answer->value.has_value(); };
    bool done = answer->done.wait_for(guard, std::chrono::duration<double>(scriptTimeLimit_), answered);
    // A page whose web process is still starting (the first page, on a busy machine, takes seconds) is waited
    // for until it runs, and then the script's own time.
    if (!done && !link_->running->load()) {
        const auto started = std::chrono::steady_clock::now();
        while (!done && !link_->running->load() &&
               std::chrono::steady_clock::now() - started < std::chrono::duration<double>(kStartTimeLimit)) {
            done = answer->done.wait_for(guard, std::chrono::milliseconds(20), answered);
        }
        if (!done) {
            done = answer->done.wait_for(guard, std::chrono::duration<double>(scriptTimeLimit_), answered);
        }
    }
    if (!done && !wasRunning) {
        base::log(base::LogLevel::Warning, "a page's web process did not start in time for a script");
        return {};
    }
    if (!done) {
        // A page whose script does not return would hang every later call and load: its process goes, once
        // WebKit too finds it hung.
        base::log(base::LogLevel::Warning, "a page's script did not answer in time; its page ends if it hangs");
        post([](engine::Page& page) { page.terminate(); });
        return {};
    }
    if (!answer->documentUri.empty()) {
        evaluatedDocumentURL_ = answer->documentUri;
    }
    return answer->value->value_or(std::string());
}

std::string WebView::pageText() {
    const std::string text =
        stringByEvaluatingJavaScriptFromString("document.body ? document.body.innerText : (document.documentElement ? "
                                               "document.documentElement.textContent : '')");
    // Lines as they read: trimmed, blank ones dropped.
    std::string lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + start, end - start);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t' || line.front() == '\r')) {
            line.remove_prefix(1);
        }
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            lines += (lines.empty() ? "" : "\n") + std::string(line);
        }
        start = end + 1;
    }
    return lines;
}

gfx::ImagePtr WebView::pagePicture(bool whole) const {
    if (strips_.empty()) {
        return nullptr;
    }
    const double width = contentView_->bounds().size.width;
    const gfx::Point offset = scrollView_->contentOffset();
    const gfx::Rect area = whole ? gfx::Rect{0, 0, width, contentHeight_}
                                 : gfx::Rect{0, std::max(0.0, offset.y), width, bounds().size.height};
    if (area.isEmpty()) {
        return nullptr;
    }
    const auto context = gfx::Context::createImage(area.size, true, gfx::Screen::scale());
    if (!context) {
        return nullptr;
    }
    context->setFillColor(gfx::Color::whiteColor());
    context->fillRect({{0, 0}, area.size});
    for (const auto& [top, strip] : strips_) {
        context->drawImage(*strip, {0, top - area.y(), width, strip->size().height});
    }
    return context->image();
}

bool WebView::waitUntilIdleForTesting(double seconds, bool loads) {
    return base::RunLoop::main().runUntil(
        [loads] { return inFlight.load() == 0 && (!loads || loadingViews().empty()); }, seconds);
}

// --- Look

void WebView::layoutSubviews() {
    const gfx::Rect bounds = this->bounds();
    scrollView_->setFrame({0, 0, bounds.size.width, bounds.size.height});
    const double height = std::max(contentHeight_, 0.0);
    contentView_->setFrame({0, 0, bounds.size.width, height});
    scrollView_->setContentSize({bounds.size.width, height});
    placeContent();
}

// The page is laid out as wide as the view and at least as tall.
void WebView::placeContent() {
    const gfx::Size size = bounds().size;
    if (!link_ || size.width <= 0 || size.height <= 0 || size == placed_) {
        return;
    }
    placed_ = size;
    post([size](engine::Page& page) { page.resize(size.width, size.height); });
}

} // namespace web
