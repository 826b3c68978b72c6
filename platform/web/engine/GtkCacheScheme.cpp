// The client's page cache as a scheme of WebKit's: the web process's extension sends a cached site's pictures,
// style sheets and scripts here instead of to the network.

#include "platform/web/engine/GtkBackend.h"

#include <libsoup/soup.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace web::engine::gtk {

// kelvor-cache://http/host/path -> http://host/path, answered by the client's cache (or its network).
void GtkBackend::onCacheRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    const std::string prefix = std::string(kCacheScheme) + "://";
    std::string original;
    if (uri.starts_with(prefix)) {
        const std::string rest = uri.substr(prefix.size());
        const auto slash = rest.find('/');
        const std::string scheme = rest.substr(0, slash);
        // Without a slash, substr takes the whole rest as the scheme, so a bare "http" passes the
        // first test and is turned away by the second.
        if ((scheme == "http" || scheme == "https") && slash != std::string::npos) {
            original = scheme + "://" + rest.substr(slash + 1);
        }
    }
    if (original.empty()) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "not a cached address");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The answer may come after this handler has returned, so the request is held until the posted
    // task has finished it, with or without an answer.
    g_object_ref(request);
    self->options_.cache(
        CacheRequest{original, [self, request](std::optional<CacheAnswer> answer) {
                         // Posting brings the answer to GTK's thread, whichever thread the cache
                         // calls back on.
                         self->post([request, answer = std::move(answer)]() mutable {
                             if (!answer) {
                                 GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not available");
                                 webkit_uri_scheme_request_finish_error(request, error);
                                 g_error_free(error);
                             } else {
                                 // The bytes are moved, not copied: GBytes points into this vector
                                 // and deletes it once its last user lets go.
                                 auto* body = new std::vector<uint8_t>(std::move(answer->body));
                                 GBytes* bytes = g_bytes_new_with_free_func(
                                     body->data(), body->size(),
                                     [](gpointer held) { delete static_cast<std::vector<uint8_t>*>(held); }, body);
                                 GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
                                 WebKitURISchemeResponse* response =
                                     webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
                                 // A type of text/css with the encoding utf-8 becomes "text/css;
                                 // charset=utf-8"; with no encoding the type goes out alone.
                                 const std::string type = answer->encoding.empty()
                                                              ? answer->mimeType
                                                              : answer->mimeType + "; charset=" + answer->encoding;
                                 webkit_uri_scheme_response_set_content_type(response, type.c_str());
                                 SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
                                 // The page's origin is not the cache scheme's, so without this
                                 // header WebKit would refuse its fonts and script reads.
                                 soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
                                 // The response takes ownership of the headers, so they are not
                                 // released below as the other objects are.
                                 webkit_uri_scheme_response_set_http_headers(response, headers);
                                 webkit_uri_scheme_request_finish_with_response(request, response);
                                 g_object_unref(response);
                                 g_object_unref(stream);
                                 g_bytes_unref(bytes);
                             }
                             g_object_unref(request);
                         });
                     }});
}

} // namespace web::engine::gtk
