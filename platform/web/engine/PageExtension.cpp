// The web process's part of the page cache, built as its own module (libkelvor-web-extension.so) that WebKit
// loads into every web process: a page's pictures, style sheets and scripts are asked of the client
// (kelvor-cache://<scheme>/<host>/<path>), which answers them from its page cache or fetches and keeps them.
// Documents, posts and a page's own reads (no file kind in the address) go to the network as they are.

#include <webkit2/webkit-web-extension.h>

#include <string>
#include <string_view>

namespace {

constexpr std::string_view kCacheScheme = "kelvor-cache";

// What the cache keeps: the kinds of file a page is made of.
bool cachedKind(std::string_view uri) {
    const auto end = uri.find_first_of("?#");
    const std::string_view path = uri.substr(0, end);
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) {
        return false;
    }
    std::string kind(path.substr(dot + 1));
    for (char& c : kind) {
        c = char(g_ascii_tolower(c));
    }
    for (const char* known : {"png", "jpg", "jpeg", "gif", "webp", "svg", "css", "js"}) {
        if (kind == known) {
            return true;
        }
    }
    return false;
}

gboolean sendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirect, gpointer) {
    const char* method = webkit_uri_request_get_http_method(request);
    const char* address = webkit_uri_request_get_uri(request);
    if (redirect || !address || (method && std::string_view(method) != "GET")) {
        return FALSE;
    }
    const std::string_view uri(address);
    const char* document = webkit_web_page_get_uri(page);
    if (document && uri == document) {
        return FALSE;
    }
    for (const std::string_view scheme : {"http", "https"}) {
        const std::string prefix = std::string(scheme) + "://";
        if (uri.starts_with(prefix) && cachedKind(uri)) {
            const std::string cached =
                std::string(kCacheScheme) + "://" + std::string(scheme) + "/" + std::string(uri.substr(prefix.size()));
            webkit_uri_request_set_uri(request, cached.c_str());
            return FALSE;
        }
    }
    return FALSE;
}

void pageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "send-request", G_CALLBACK(sendRequest), nullptr);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(extension, "page-created", G_CALLBACK(pageCreated), nullptr);
}
