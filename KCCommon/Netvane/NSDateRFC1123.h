#pragma once
// HTTP date texts (GMT, English names) for the engine's cache and cookie headers.

#include "platform/base/Date.h"

#include <optional>
#include <string>
#include <string_view>

struct NSDateRFC1123 {
    // Tries the RFC 1123 form, the RFC 850 form with a two-digit year, then the C library's asctime form.
    static std::optional<base::Date> dateFromRFC1123(std::optional<std::string_view> text);
    // "Sun, 06 Nov 1994 08:49:37 GMT".
    static std::string rfc1123String(base::Date date);
};
