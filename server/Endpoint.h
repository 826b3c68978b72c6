#pragma once
// The listening ports of the stand-in. The chat stream and the web host join this list when they are built.

#include <string_view>

namespace server {

enum class Endpoint {
    Api,      // the HTTP API, "/api/<method>"
    Failover, // the fixed host the client asks for other API hosts ("mcsurl/get")
    Image,    // the pictures of the world ("{img}/...")
    Chat,     // the chat stream (plain TCP, no HTTP)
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
    }
    return "?";
}

} // namespace server
