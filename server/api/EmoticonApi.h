#pragma once
// The emoticons the server hands out beyond the client's built-in sets.
//
// "status/getBigEmoticons": the downloadable emoticons, `base_url` (the image host's "/emoticons/") and
// `emoticon_list` of `emotion` (the code) and `icon` (relative to `base_url`). The list also names one
// built-in default code, as the real list does, which the client must not download.
//
// The code-to-picture service: "GET /getcodeurl/ios/<code, URL-encoded>" answers {"picAddress": ...} on the
// image host for the codes it knows, else {"errorcode": 1, "error_code": 20000}. It is not an API method:
// codeServiceRoutes() installs it on a listener of its own.

#include "server/ApiRouter.h"

#include <httplib.h>

#include <functional>
#include <string>

namespace server {

struct EmoticonApi {
    static void registerIn(ApiRouter& router);
    // The service's routes; imageBase() gives the image host's base when a request comes.
    static std::function<void(httplib::Server&)> codeServiceRoutes(std::function<std::string()> imageBase);
};

} // namespace server
