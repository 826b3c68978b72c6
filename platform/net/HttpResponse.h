#pragma once
// What one HTTP exchange gave back: the status, the response headers in the order received, and the body.
// A transfer that failed before a response arrived has status 0 and says why in error.

#include "platform/base/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

struct HttpResponse {
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    base::Bytes body;
    std::string error; // empty when the transfer completed, whatever the status

    bool completed() const { return error.empty() && status != 0; }
    // The first header of that name (names compare without case).
    std::optional<std::string> header(std::string_view name) const;
    // Every header of that name joined with ", ", as one field of a header dictionary reads.
    std::optional<std::string> joinedHeader(std::string_view name) const;
    std::string bodyText() const { return std::string(body.begin(), body.end()); }
};

} // namespace net
