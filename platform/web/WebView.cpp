#include "platform/web/WebView.h"

#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/StyledText.h"
#include "platform/ui/Touch.h"
#include "platform/web/HtmlDocument.h"
#include "platform/web/MoviePlayerViewController.h"
#include "platform/web/PageLoader.h"
#include "platform/web/WebUrl.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace web {

namespace {

// The page's margin around its text, as a browser's default body margin.
constexpr double kMargin = 8;

std::mutex& userAgentLock() {
    static std::mutex lock;
    return lock;
}

std::string& userAgentStorage() {
    static std::string agent = "Mozilla/5.0 (Linux; Mobile)";
    return agent;
}

// The URL as the page names itself: the same address whether or not the server added the root's "/".
bool sameAddress(std::string_view a, std::string_view b) {
    auto trimmed = [](std::string_view url) { return url.ends_with('/') ? url.substr(0, url.size() - 1) : url; };
    return trimmed(a) == trimmed(b);
}

net::Error webViewError(WebViewErrorCode code, std::string_view url, std::string_view description) {
    base::Value info;
    info.set(std::string(net::kLocalizedDescriptionKey), base::Value(description));
    info.set(std::string(net::kErrorFailingURLStringKey), base::Value(url));
    return net::Error(std::string(kWebViewErrorDomain), static_cast<int64_t>(code), std::move(info));
}

// A picture of the page (the first block has none) and the text after it, placed in the content view.
struct WebViewPageBlock {
    std::optional<std::string> pictureUrl;
    bool movie = false;
    std::optional<double> width;
    std::optional<double> height;
    gfx::Rect pictureFrame;
    gfx::StyledText text;
    double textTop = 0;
};

// A link of the laid-out page: the block and the link's index in that block's text.
using WebViewLinkSpot = std::pair<size_t, size_t>;

} // namespace

// One shown document: its tree, its script engine, its laid-out text and pictures.
struct WebView::Page {
    std::unique_ptr<HtmlDocument> document;
    std::string url;
    std::shared_ptr<ScriptContext> scripts;
    std::vector<WebViewPageBlock> blocks;
    std::vector<HtmlDocument::Link> links;
    // The pictures by address once answered (nullptr: not a picture), and those still loading.
    std::map<std::string, gfx::ImagePtr> pictures;
    std::map<std::string, std::shared_ptr<PageLoader>> pictureLoads;
    uint64_t serial = 0;

    // The link under a point of the content view.
    std::optional<WebViewLinkSpot> linkAt(gfx::Point point) const {
        for (size_t i = 0; i < blocks.size(); ++i) {
            const WebViewPageBlock& block = blocks[i];
            if (point.y >= block.textTop && point.y < block.textTop + block.text.height()) {
                if (const auto link = block.text.linkAt({point.x - kMargin, point.y - block.textTop})) {
                    return WebViewLinkSpot{i, *link};
                }
            }
        }
        return std::nullopt;
    }
    // The page's index of a link; the text numbers its links by that index.
    std::optional<size_t> linkIndex(const WebViewLinkSpot& spot) const {
        const auto& links = blocks[spot.first].text.links();
        if (spot.second >= links.size()) {
            return std::nullopt;
        }
        char* end = nullptr;
        const unsigned long index = std::strtoul(links[spot.second].url.c_str(), &end, 10);
        return end && *end == '\0' ? std::optional<size_t>(index) : std::nullopt;
    }
    // The picture or movie block under a point of the content view.
    const WebViewPageBlock* pictureAt(gfx::Point point) const {
        for (const WebViewPageBlock& block : blocks) {
            if (block.pictureUrl && block.pictureFrame.contains(point)) {
                return &block;
            }
        }
        return nullptr;
    }
};

// The page's laid-out text inside the scroll view; a tap on a link's text asks the web view to follow it.
class WebView::ContentView : public ui::View {
public:
    explicit ContentView(WebView& owner) : owner_(&owner) {}
    // The scroll view may outlive its web view in another owner's hands.
    void detach() { owner_ = nullptr; }

    void drawRect(gfx::Context& context, const gfx::Rect&) override {
        if (!owner_ || !owner_->page_) {
            return;
        }
        const Page& page = *owner_->page_;
        for (size_t i = 0; i < page.blocks.size(); ++i) {
            const WebViewPageBlock& block = page.blocks[i];
            if (block.movie) {
                drawMovie(context, block.pictureFrame);
            } else if (block.pictureUrl) {
                const auto found = page.pictures.find(*block.pictureUrl);
                if (found != page.pictures.end() && found->second && !block.pictureFrame.isEmpty()) {
                    context.drawImage(*found->second, block.pictureFrame);
                }
            }
            const std::optional<size_t> lit =
                highlighted_ && highlighted_->first == i ? std::optional<size_t>(highlighted_->second) : std::nullopt;
            block.text.draw(context, {kMargin, block.textTop}, lit);
        }
    }
    void touchesBegan(const ui::TouchSet& touches, const ui::Event&) override {
        highlighted_ = linkAt(*touches.front());
        movie_ = highlighted_ ? std::nullopt : movieAt(*touches.front());
        setNeedsDisplay();
    }
    void touchesMoved(const ui::TouchSet& touches, const ui::Event&) override {
        if (highlighted_ && linkAt(*touches.front()) != highlighted_) {
            highlighted_.reset();
            setNeedsDisplay();
        }
    }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event&) override {
        if (const auto movie = std::exchange(movie_, std::nullopt); movie && movieAt(*touches.front()) == movie) {
            MoviePlayerViewController::playFullScreen(*movie);
            return;
        }
        const auto tapped = highlighted_ && linkAt(*touches.front()) == highlighted_ ? highlighted_ : std::nullopt;
        highlighted_.reset();
        setNeedsDisplay();
        if (tapped && owner_ && owner_->page_) {
            if (const auto index = owner_->page_->linkIndex(*tapped)) {
                owner_->linkTapped(*index);
            }
        }
    }
    void touchesCancelled(const ui::TouchSet&, const ui::Event&) override {
        movie_.reset();
        highlighted_.reset();
        setNeedsDisplay();
    }

private:
    std::optional<WebViewLinkSpot> linkAt(const ui::Touch& touch) const {
        if (!owner_ || !owner_->page_) {
            return std::nullopt;
        }
        return owner_->page_->linkAt(touch.locationInView(this));
    }

    std::optional<std::string> movieAt(const ui::Touch& touch) const {
        if (!owner_ || !owner_->page_) {
            return std::nullopt;
        }
        const WebViewPageBlock* block = owner_->page_->pictureAt(touch.locationInView(this));
        return block && block->movie ? block->pictureUrl : std::nullopt;
    }
    // A movie is a black frame with a white play mark in its middle until it is played full screen.
    static void drawMovie(gfx::Context& context, const gfx::Rect& frame) {
        context.setFillColor(gfx::Color::blackColor());
        context.fillRect(frame);
        const double mark = std::min({40.0, frame.width() / 2, frame.height() / 2});
        const gfx::Point centre = frame.center();
        context.beginPath();
        context.moveTo({centre.x - mark * 0.4, centre.y - mark / 2});
        context.lineTo({centre.x + mark * 0.5, centre.y});
        context.lineTo({centre.x - mark * 0.4, centre.y + mark / 2});
        context.closePath();
        context.setFillColor(gfx::Color::whiteColor());
        context.fillPath();
    }

    WebView* owner_;
    std::optional<WebViewLinkSpot> highlighted_;
    std::optional<std::string> movie_;
};

std::shared_ptr<WebView> WebView::create(const gfx::Rect& frame) {
    return std::make_shared<WebView>(frame);
}

WebView::WebView(const gfx::Rect& frame) : ui::View(frame) {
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
    cancelLoads();
}

std::string WebView::userAgent() {
    std::lock_guard guard(userAgentLock());
    return userAgentStorage();
}

void WebView::setUserAgent(std::string userAgent) {
    std::lock_guard guard(userAgentLock());
    userAgentStorage() = std::move(userAgent);
}

void WebView::setScriptTimeLimit(double seconds) {
    scriptTimeLimit_ = seconds;
    if (page_ && page_->scripts) {
        page_->scripts->setTimeLimit(seconds);
    }
}

// --- Loading

void WebView::loadRequest(net::UrlRequest request) {
    startNavigation({.item = {std::move(request), std::nullopt}, .type = NavigationType::Other});
}

void WebView::loadHTMLString(std::string_view html, std::string_view baseURL) {
    loadData(base::Bytes(html.begin(), html.end()), "text/html", "utf-8", baseURL);
}

void WebView::loadData(base::Bytes data, std::string_view mimeType, std::string_view textEncodingName,
                       std::string_view baseURL) {
    net::UrlRequest request;
    request.url = baseURL.empty() ? std::string("about:blank") : std::string(baseURL);
    Content content{std::move(data), base::text::toLower(mimeType), std::string(textEncodingName)};
    startNavigation({.item = {std::move(request), std::move(content)}, .type = NavigationType::Other});
}

std::optional<net::UrlRequest> WebView::request() const {
    if (current_ < 0) {
        return std::nullopt;
    }
    return history_[size_t(current_)].request;
}

std::optional<std::string> WebView::documentURL() const {
    return page_ ? std::optional<std::string>(page_->url) : std::nullopt;
}

uint64_t WebView::documentSerial() const {
    return page_ ? page_->serial : 0;
}

void WebView::stopLoading() {
    cancelLoads();
    navigation_.reset();
    loading_ = false;
}

void WebView::reload() {
    if (current_ < 0) {
        return;
    }
    startNavigation({.item = history_[size_t(current_)],
                     .type = NavigationType::Reload,
                     .step = HistoryStep::Replace,
                     .index = current_});
}

void WebView::goBack() {
    if (canGoBack()) {
        startNavigation({.item = history_[size_t(current_ - 1)],
                         .type = NavigationType::BackForward,
                         .step = HistoryStep::Move,
                         .index = current_ - 1});
    }
}

void WebView::goForward() {
    if (canGoForward()) {
        startNavigation({.item = history_[size_t(current_ + 1)],
                         .type = NavigationType::BackForward,
                         .step = HistoryStep::Move,
                         .index = current_ + 1});
    }
}

void WebView::cancelLoads() {
    ++generation_;
    if (loader_) {
        loader_->cancel();
        loader_.reset();
    }
    pendingContent_.cancel();
}

void WebView::startNavigation(Navigation navigation) {
    base::assertMainThread();
    const std::string& url = navigation.item.request.url;
    if (WebUrl::scheme(url) == "javascript") {
        evaluateJavaScriptUrl(url);
        return;
    }
    // Held across the delegate's calls, which may let the last other owner go.
    const auto keep = std::static_pointer_cast<WebView>(shared_from_this());
    if (auto delegate = delegate_.lock();
        delegate && !delegate->shouldStartLoadWithRequest(*this, navigation.item.request, navigation.type)) {
        return;
    }
    cancelLoads();
    const uint64_t generation = generation_;
    auto& headers = navigation.item.request.headers;
    if (std::none_of(headers.begin(), headers.end(),
                     [](const auto& header) { return base::text::equalsIgnoringCase(header.first, "User-Agent"); })) {
        headers.emplace_back("User-Agent", userAgent());
    }
    // A page is a page, whatever its caller allowed.
    navigation.item.request.maxBodyBytes = std::min(navigation.item.request.maxBodyBytes, net::ReplyCaps::kPage);
    navigation_ = navigation;
    loading_ = true;
    if (auto delegate = delegate_.lock()) {
        delegate->webViewDidStartLoad(*this);
    }
    if (generation != generation_) {
        return; // the delegate started or stopped another load meanwhile
    }
    if (navigation.item.content) {
        pendingContent_ = base::RunLoop::main().performAfterDelay(
            0,
            [weak = std::weak_ptr<WebView>(keep), generation] {
                if (auto self = weak.lock(); self && self->navigation_ && generation == self->generation_) {
                    self->loaded(self->navigation_->item.request.url, *self->navigation_->item.content, generation);
                }
            },
            base::RunLoopMode::Common);
        return;
    }
    std::weak_ptr<WebView> weak = keep;
    loader_ = PageLoader::start(
        navigation.item.request,
        {.loaded = base::bindWeak(weak,
                                  [generation](WebView& self, PageLoader::Loaded answer) {
                                      self.loaded(answer.url,
                                                  {std::move(answer.data), answer.mimeType, answer.textEncodingName},
                                                  generation);
                                  }),
         .failed = base::bindWeak(
             weak, [generation](WebView& self, const net::Error& error) { self.failed(error, generation); })});
}

void WebView::loaded(std::string url, Content content, uint64_t generation) {
    if (generation != generation_ || !navigation_) {
        return;
    }
    loader_.reset();
    Navigation navigation = *navigation_;
    if (!sameAddress(url, navigation.item.request.url)) {
        // A redirect: the owner decides on its target too.
        net::UrlRequest redirected = navigation.item.request;
        redirected.url = url;
        if (auto delegate = delegate_.lock();
            delegate && !delegate->shouldStartLoadWithRequest(*this, redirected, NavigationType::Other)) {
            if (generation == generation_) {
                failed(webViewError(WebViewErrorCode::FrameLoadInterrupted, url, "Frame load interrupted"), generation);
            }
            return;
        }
        if (generation != generation_) {
            return;
        }
        navigation.item.request.url = url;
    }
    std::unique_ptr<HtmlDocument> document;
    const std::string& type = content.mimeType;
    if (type.empty() || type == "text/html" || type == "application/xhtml+xml") {
        document = std::make_unique<HtmlDocument>(content.data, content.textEncodingName);
    } else if (type.starts_with("text/") || type == "application/javascript" || type == "application/json") {
        document = HtmlDocument::fromPlainText(content.data);
    } else {
        failed(webViewError(WebViewErrorCode::CannotShowMIMEType, url, "Content cannot be shown"), generation);
        return;
    }
    switch (navigation.step) {
    case HistoryStep::Push:
        if (current_ >= 0) {
            history_.resize(size_t(current_ + 1));
        } else {
            history_.clear();
        }
        history_.push_back(navigation.item);
        current_ = int(history_.size()) - 1;
        break;
    case HistoryStep::Replace:
    case HistoryStep::Move:
        if (navigation.index >= 0 && size_t(navigation.index) < history_.size()) {
            history_[size_t(navigation.index)] = navigation.item;
            current_ = navigation.index;
        }
        break;
    }
    navigation_ = navigation;
    commit(std::move(document), navigation.item.request.url);
    runScripts(0, generation);
}

void WebView::failed(const net::Error& error, uint64_t generation) {
    if (generation != generation_) {
        return;
    }
    loader_.reset();
    navigation_.reset();
    loading_ = false;
    const auto keep = shared_from_this();
    if (auto delegate = delegate_.lock()) {
        delegate->didFailLoadWithError(*this, error);
    }
}

void WebView::commit(std::unique_ptr<HtmlDocument> document, const std::string& url) {
    auto page = std::make_unique<Page>();
    page->document = std::move(document);
    page->url = url;
    page->serial = ++pageSerial_;
    page_ = std::move(page);
    page_->scripts = ScriptContext::create(*this, scriptTimeLimit_);
    scriptNavigation_.reset();
    // A new page opens at its top, headers above the content included.
    const gfx::EdgeInsets inset = scrollView_->contentInset();
    scrollView_->setContentOffset({-inset.left, -inset.top});
    documentChanged();
}

WebView::Page& WebView::page() {
    if (!page_) {
        commit(std::make_unique<HtmlDocument>(std::span<const uint8_t>(), "UTF-8"), "about:blank");
    }
    return *page_;
}

void WebView::runScripts(size_t next, uint64_t generation) {
    const auto keep = shared_from_this();
    while (generation == generation_ && page_ && next < page_->document->scripts().size()) {
        const HtmlDocument::Script& script = page_->document->scripts()[next++];
        if (script.src) {
            // An external script: the page waits for it, as a browser's parser does.
            std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(keep);
            const std::string source = WebUrl::resolve(page_->url, *script.src);
            net::UrlRequest request;
            request.url = source;
            request.headers = {{"User-Agent", userAgent()}};
            request.maxBodyBytes = net::ReplyCaps::kPage;
            if (navigation_) {
                request.timeoutInterval = navigation_->item.request.timeoutInterval;
            }
            auto handled = [weak, generation, next, source](std::optional<PageLoader::Loaded> answer) {
                auto self = weak.lock();
                if (!self || generation != self->generation_ || !self->page_) {
                    return;
                }
                self->loader_.reset();
                if (answer && answer->response.status < 400) {
                    const std::string text = base::text::toValidUtf8(
                        std::string_view(reinterpret_cast<const char*>(answer->data.data()), answer->data.size()));
                    if (self->page_->scripts) {
                        (void)self->page_->scripts->evaluate(text, source);
                    }
                } else {
                    base::log(base::LogLevel::Warning, "page script not loaded: " + source);
                }
                self->runScripts(next, generation);
            };
            loader_ = PageLoader::start(request, {.loaded = [handled](PageLoader::Loaded answer) { handled(answer); },
                                                  .failed = [handled](const net::Error&) { handled(std::nullopt); }});
            return;
        }
        if (page_->scripts) {
            (void)page_->scripts->evaluate(script.text, page_->url);
        }
    }
    finishLoad(generation);
}

void WebView::finishLoad(uint64_t generation) {
    if (generation != generation_ || !page_) {
        return;
    }
    if (auto scripts = page_->scripts) {
        scripts->dispatchEvent("DOMContentLoaded", false);
        if (generation == generation_) {
            scripts->dispatchEvent("load", true);
        }
    }
    if (generation != generation_) {
        return;
    }
    navigation_.reset();
    loading_ = false;
    const auto keep = shared_from_this();
    if (auto delegate = delegate_.lock()) {
        delegate->webViewDidFinishLoad(*this);
    }
}

// --- Scripts

std::string WebView::stringByEvaluatingJavaScriptFromString(std::string_view script) {
    base::assertMainThread();
    const auto keep = shared_from_this();
    auto scripts = page().scripts;
    if (!scripts) {
        return {};
    }
    return scripts->evaluate(script).value_or(std::string());
}

void WebView::evaluateJavaScriptUrl(std::string_view url) {
    const std::string code = WebUrl::percentDecode(url.substr(url.find(':') + 1));
    if (auto scripts = page().scripts) {
        (void)scripts->evaluate(code, "javascript:");
    }
}

HtmlDocument& WebView::document() {
    return *page().document;
}

void WebView::documentChanged() {
    layoutDirty_ = true;
    setNeedsLayout();
    contentView_->setNeedsDisplay();
}

std::string WebView::locationHref() {
    return page().url;
}

void WebView::scriptNavigation(std::string url) {
    // As in a browser the navigation starts once the running script has returned, and the last assignment of
    // that script wins.
    const bool posted = scriptNavigation_.has_value();
    Navigation navigation;
    navigation.item.request.url = WebUrl::resolve(page().url, url);
    navigation.type = NavigationType::Other;
    scriptNavigation_ = std::move(navigation);
    scriptNavigationPage_ = page().serial;
    if (posted) {
        return;
    }
    base::RunLoop::main().post(
        [weak = std::weak_ptr<WebView>(std::static_pointer_cast<WebView>(shared_from_this()))] {
            auto self = weak.lock();
            if (!self || !self->scriptNavigation_) {
                return;
            }
            Navigation navigation = std::move(*self->scriptNavigation_);
            self->scriptNavigation_.reset();
            if (self->page_ && self->page_->serial == self->scriptNavigationPage_) {
                self->startNavigation(std::move(navigation));
            }
        },
        base::RunLoopMode::Common);
}

void WebView::scriptReload() {
    std::weak_ptr<WebView> weak = std::static_pointer_cast<WebView>(shared_from_this());
    const uint64_t serial = page().serial;
    base::RunLoop::main().post(
        [weak, serial] {
            if (auto self = weak.lock(); self && self->page_ && self->page_->serial == serial) {
                self->reload();
            }
        },
        base::RunLoopMode::Common);
}

std::string WebView::tagNameAtPoint(double x, double y) {
    if (!page_) {
        return "BODY";
    }
    layoutIfNeeded();
    // The point is in the view; the text lies in the scrolled content, inside the margin.
    const gfx::Point offset = scrollView_->contentOffset();
    const gfx::Point point{x + offset.x, y + offset.y};
    if (const auto* block = page_->pictureAt(point)) {
        return block->movie ? "VIDEO" : "IMG";
    }
    return page_->linkAt(point) ? "A" : "BODY";
}

void WebView::linkTapped(size_t index) {
    if (!page_ || index >= page_->links.size()) {
        return;
    }
    const std::string url = WebUrl::resolve(page_->url, page_->links[index].href);
    if (url.empty()) {
        return;
    }
    Navigation navigation;
    navigation.item.request.url = url;
    navigation.type = NavigationType::LinkClicked;
    startNavigation(std::move(navigation));
}

// --- Look

void WebView::layoutSubviews() {
    const gfx::Rect bounds = this->bounds();
    scrollView_->setFrame({0, 0, bounds.size.width, bounds.size.height});
    if (!page_) {
        contentView_->setFrame({0, 0, bounds.size.width, 0});
        scrollView_->setContentSize({bounds.size.width, 0});
        return;
    }
    const double width = std::max(0.0, bounds.size.width - 2 * kMargin);
    if (layoutDirty_) {
        layoutDirty_ = false;
        HtmlDocument::Layout layout = page_->document->layout();
        const auto textOf = [](const std::string& markup) {
            auto text = gfx::StyledText::fromXHTML(markup);
            return text ? std::move(*text) : gfx::StyledText();
        };
        page_->blocks.clear();
        page_->blocks.push_back({.text = textOf(layout.markup)});
        for (const HtmlDocument::Picture& picture : layout.pictures) {
            WebViewPageBlock block{.pictureUrl = WebUrl::resolve(page_->url, picture.src),
                                   .movie = picture.movie,
                                   .width = picture.width,
                                   .height = picture.height,
                                   .text = textOf(picture.markupAfter)};
            if (!block.pictureUrl->empty() && !block.movie) {
                loadPicture(*block.pictureUrl);
            }
            page_->blocks.push_back(std::move(block));
        }
        page_->links = std::move(layout.links);
    }
    // Pictures stand as blocks as wide as the text; the page's own size gives the height until they arrive.
    double y = kMargin;
    for (WebViewPageBlock& block : page_->blocks) {
        if (block.pictureUrl) {
            const auto found = page_->pictures.find(*block.pictureUrl);
            const gfx::ImagePtr image = found == page_->pictures.end() ? nullptr : found->second;
            double pictureHeight = 0;
            if (block.movie) {
                // A movie keeps the page's shape, or the wide screen's.
                pictureHeight = block.width && block.height ? width * *block.height / *block.width : width * 9 / 16;
            } else if (image && image->size().width > 0) {
                pictureHeight = width * image->size().height / image->size().width;
            } else if (block.width && block.height) {
                pictureHeight = width * *block.height / *block.width;
            } else if (block.height && found == page_->pictures.end()) {
                pictureHeight = *block.height;
            }
            block.pictureFrame = {kMargin, y, width, pictureHeight};
            y += pictureHeight;
        }
        block.text.setWidth(width);
        block.textTop = y;
        y += block.text.height();
    }
    const double height = y + kMargin;
    contentView_->setFrame({0, 0, bounds.size.width, height});
    contentView_->setNeedsDisplay();
    scrollView_->setContentSize({bounds.size.width, height});
}

void WebView::loadPicture(const std::string& url) {
    Page& page = *page_;
    if (page.pictures.count(url) || page.pictureLoads.count(url)) {
        return;
    }
    const auto weak = std::weak_ptr<WebView>(std::static_pointer_cast<WebView>(shared_from_this()));
    const uint64_t serial = page.serial;
    const auto answered = [weak, serial, url](gfx::ImagePtr image) {
        const auto self = weak.lock();
        if (!self || !self->page_ || self->page_->serial != serial) {
            return;
        }
        self->page_->pictures[url] = std::move(image);
        self->page_->pictureLoads.erase(url);
        self->setNeedsLayout();
        self->contentView_->setNeedsDisplay();
    };
    net::UrlRequest request;
    request.url = url;
    request.headers.emplace_back("User-Agent", userAgent());
    request.maxBodyBytes = net::ReplyCaps::kPicture;
    page.pictureLoads[url] = PageLoader::start(
        std::move(request),
        {.loaded = [answered](PageLoader::Loaded loaded) { answered(gfx::ImageDecoder::decode(loaded.data)); },
         .failed = [answered](const net::Error&) { answered(nullptr); }});
}

std::string WebView::pageText() {
    layoutIfNeeded();
    if (layoutDirty_) {
        layoutSubviews();
    }
    std::string text;
    for (const WebViewPageBlock& block : page_ ? page_->blocks : std::vector<WebViewPageBlock>()) {
        std::string part = block.text.plainText();
        // The break after a closing block is layout, not text.
        while (!part.empty() && part.back() == '\n') {
            part.pop_back();
        }
        if (!part.empty()) {
            text += (text.empty() ? "" : "\n") + part;
        }
    }
    return text;
}

} // namespace web
