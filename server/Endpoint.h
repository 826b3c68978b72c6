#pragma once
// The listening ports of the stand-in's API, failover, image, chat, web, shake and push hosts.

#include <string_view>

namespace server {

enum class Endpoint {
    Api,      // the HTTP API, "/api/<method>"
    Failover, // the fixed host the client asks for other API hosts ("mcsurl/get")
    Image,    // the pictures of the world ("{img}/...")
    Chat,     // the chat stream (plain TCP, no HTTP)
    Web,      // the hybrid pages and the web sign-in pages (WebHost)
    Shake,    // the shake service (ShakeHost)
    Push,     // the push channel the phones take their pushes from (PushHost)
};

constexpr std::string_view endpointName(Endpoint endpoint) {
    switch (endpoint) {
    case Endpoint::Api:
        return "api";
    case Endpoint::Failover:
        return "failover";
    case Endpoint::Image:
        return "image";
    case Endpoint::Chat:
        return "chat";
    case Endpoint::Web:
        return "web";
    case Endpoint::Shake:
        return "shake";
    case Endpoint::Push:
        return "push";
    }
    return "?";
}

} // namespace server
