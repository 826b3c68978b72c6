#pragma once
// gzip (RFC 1952) of reply bodies.

#include <string>
#include <string_view>

namespace server {

struct Gzip {
    static std::string compress(std::string_view data);
};

} // namespace server
