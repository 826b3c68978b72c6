/*
 * Turns one request into exactly one later callback, loaded or failed, unless it is cancelled
 * first. start() builds the loader and begin() picks the source from the URL: blank page, local
 * file, cached answer or network. The first three, and early errors, go through deliver() or
 * fail(), which book a zero-delay call on the main run loop; the network path answers from the
 * connection's own callbacks. Every path checks done_ before answering and sets it before calling
 * a handler, which is what keeps the answer single.
 */
#include "platform/web/PageLoader.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Text.h"
#include "platform/net/UrlConnection.h"
#include "platform/web/UrlCache.h"
#include "platform/web/WebUrl.h"

#include <filesystem>

namespace web {

namespace {

// The extension is the only evidence used, and its case does not matter: "PAGE.HTM" is text/html.
// Anything unlisted, or a name without an extension, counts as plain bytes.
std::string mimeTypeForFile(const std::filesystem::path& path) {
    const std::string extension = base::text::toLower(path.extension().string());
    if (extension == ".html" || extension == ".htm" || extension == ".xhtml") {
        return "text/html";
    }
    if (extension == ".txt") {
        return "text/plain";
    }
    if (extension == ".js") {
        return "application/javascript";
    }
    return "application/octet-stream";
}

} // namespace

// Built in two steps because begin() needs weak_from_this(), which is still empty while the
// constructor runs. The caller must keep the returned pointer: the pending callbacks hold only
// weak ones.
std::shared_ptr<PageLoader> PageLoader::start(net::UrlRequest request, Handlers handlers) {
    auto loader = std::make_shared<PageLoader>(base::PassKey<PageLoader>(), std::move(request), std::move(handlers));
    loader->begin();
    return loader;
}

PageLoader::PageLoader(base::PassKey<PageLoader>, net::UrlRequest request, Handlers handlers)
    : request_(std::move(request)), handlers_(std::move(handlers)) {}

PageLoader::~PageLoader() {
    cancel();
}

// Can be called repeatedly, and the destructor does so as a last step. done_ is set first, so a
// callback that still gets through finds the loader finished and stays silent.
void PageLoader::cancel() {
    sequence_.check();
    done_ = true;
    pending_.cancel();
    if (connection_) {
        connection_->cancel();
        connection_.reset();
    }
}

std::pair<std::string, std::string> PageLoader::splitContentType(std::string_view contentType) {
    const auto parts = base::text::split(contentType, ";");
    std::pair<std::string, std::string> result;
    if (parts.empty()) {
        return result;
    }
    // Only the type is lowered; the charset keeps the case it was sent in. A header with no parts
    // has already returned two empty strings.
    result.first = base::text::toLower(base::text::trim(parts[0]));
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string parameter = base::text::trim(parts[i]);
        if (base::text::toLower(parameter).starts_with("charset=")) {
            // 8 is the length of "charset=". One pair of quotes is dropped, so a quoted "GBK" of
            // five characters becomes the three inside. If the parameter is repeated, the last one
            // wins.
            std::string charset = base::text::trim(std::string_view(parameter).substr(8));
            if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') {
                charset = charset.substr(1, charset.size() - 2);
            }
            result.second = charset;
        }
    }
    return result;
}

void PageLoader::begin() {
    const std::string scheme = WebUrl::scheme(request_.url);
    if (request_.url == "about:blank") {
        deliver(
            {.url = request_.url, .response = {}, .mimeType = "text/html", .textEncodingName = "utf-8", .data = {}});
        return;
    }
    if (scheme == "file") {
        // file:///folder/page.html; a host part other than localhost is not a local file.
        std::string_view rest = std::string_view(request_.url).substr(5);
        // From "//localhost/docs/a.html" the host is "localhost" and the rest becomes
        // "/docs/a.html". Without a slash after the host the rest is empty, which ends below as a
        // missing file.
        if (rest.starts_with("//")) {
            rest.remove_prefix(2);
            const size_t slash = rest.find('/');
            const std::string_view host = rest.substr(0, slash);
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
            if (!host.empty() && host != "localhost") {
                rest = {};
            }
        }
        // The query and fragment are cut before decoding, so a file name containing "%23" or "%3F"
        // keeps its "#" or "?".
        const std::string path = WebUrl::percentDecode(rest.substr(0, rest.find_first_of("?#")));
        // An empty path becomes an error without touching the disk. Whatever the cause, a failed
        // read is reported as a file that does not exist.
        auto data = path.empty() ? base::fail(base::kFileDomain, ENOENT, "no file path") : base::AtomicFile::read(path);
        if (!data) {
            fail(net::Error::urlError(net::URLErrorCode::FileDoesNotExist, request_.url, "The file does not exist."));
            return;
        }
        deliver({.url = request_.url,
                 .response = {},
                 .mimeType = mimeTypeForFile(path),
                 .textEncodingName = {},
                 .data = std::move(*data)});
        return;
    }
    if (scheme != "http" && scheme != "https") {
        fail(net::Error::urlError(net::URLErrorCode::UnsupportedURL, request_.url, "unsupported URL"));
        return;
    }
    // Only GET requests look in the cache, the same condition under which answers are stored
    // below. A hit still goes through deliver(), so the caller gets its loader back before the
    // answer.
    if (request_.httpMethod == "GET" && !request_.ignoresSharedCache) {
        if (const auto cached = UrlCache::sharedInstance()->cachedResponseForRequest(request_)) {
            deliver({.url = cached->response.url.empty() ? request_.url : cached->response.url,
                     .response = cached->response,
                     .mimeType = cached->mimeType,
                     .textEncodingName = cached->textEncodingName,
                     .data = cached->data});
            return;
        }
    }
    // The head and body are shared by the callbacks, which fill them piece by piece until finish
    // reads them.
    auto head = std::make_shared<net::UrlResponse>();
    auto body = std::make_shared<base::Bytes>();
    // The loader owns the connection and the connection holds these callbacks; a strong pointer
    // here would close a cycle and dropping the loader would no longer end the load.
    std::weak_ptr<PageLoader> weak = weak_from_this();
    connection_ = net::UrlConnection::create(
        request_,
        {.response = [head](const net::UrlResponse& response) { *head = response; },
         .data = [body](std::span<const uint8_t> chunk) { body->insert(body->end(), chunk.begin(), chunk.end()); },
         .finish =
             [weak, head, body] {
                 auto self = weak.lock();
                 if (!self || self->done_) {
                     return;
                 }
                 self->connection_.reset();
                 auto [mimeType, charset] = splitContentType(head->header("Content-Type").value_or(""));
                 Loaded loaded{.url = head->url.empty() ? self->request_.url : head->url,
                               .response = *head,
                               .mimeType = mimeType,
                               .textEncodingName = charset,
                               .data = std::move(*body)};
                 // Only 2xx answers are stored, while others, such as a 404, still reach the
                 // loaded handler. Storing copies the fields, so it has to come before loaded is
                 // moved away.
                 if (self->request_.httpMethod == "GET" && !self->request_.ignoresSharedCache && head->status >= 200 &&
                     head->status < 300) {
                     UrlCache::sharedInstance()->storeCachedResponse(
                         std::make_shared<const CachedUrlResponse>(
                             CachedUrlResponse{loaded.response, loaded.data, loaded.mimeType, loaded.textEncodingName}),
                         self->request_);
                 }
                 self->done_ = true;
                 if (self->handlers_.loaded) {
                     self->handlers_.loaded(std::move(loaded));
                 }
             },
         .failure =
             [weak](const net::Error& error) {
                 auto self = weak.lock();
                 if (!self || self->done_) {
                     return;
                 }
                 self->connection_.reset();
                 self->done_ = true;
                 if (self->handlers_.failed) {
                     self->handlers_.failed(error);
                 }
             }});
    connection_->start(base::RunLoopMode::Common);
}

// Books the answer instead of calling the handler directly. The local strong pointer keeps the
// loader alive through the handler, even if the handler drops the owner's last reference.
void PageLoader::deliver(Loaded loaded) {
    pending_ = base::RunLoop::main().performAfterDelay(
        0,
        [weak = weak_from_this(), loaded = std::move(loaded)]() mutable {
            auto self = weak.lock();
            if (!self || self->done_) {
                return;
            }
            self->done_ = true;
            if (self->handlers_.loaded) {
                self->handlers_.loaded(std::move(loaded));
            }
        },
        base::RunLoopMode::Common);
}

// Counterpart of deliver() for errors. Both use pending_, which holds one call, so begin() returns
// right after either of them.
void PageLoader::fail(net::Error error) {
    pending_ = base::RunLoop::main().performAfterDelay(
        0,
        [weak = weak_from_this(), error = std::move(error)] {
            auto self = weak.lock();
            if (!self || self->done_) {
                return;
            }
            self->done_ = true;
            if (self->handlers_.failed) {
                self->handlers_.failed(error);
            }
        },
        base::RunLoopMode::Common);
}

} // namespace web
