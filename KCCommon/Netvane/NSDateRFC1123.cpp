/*
 * Reads and writes HTTP date texts with a fixed zone and locale, so the device's own settings
 * never change the result.
 */
#include "KCCommon/Netvane/NSDateRFC1123.h"

namespace {

constexpr std::string_view kZone = "GMT";
constexpr std::string_view kLocale = "en_US";

} // namespace

std::optional<base::Date> NSDateRFC1123::dateFromRFC1123(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    // The first pattern that fits wins: "Sun Nov 6 08:49:37 1994" fails two and is read by the
    // last.
    for (const std::string_view pattern :
         {"EEE',' dd MMM yyyy HH':'mm':'ss z", "EEEE',' dd'-'MMM'-'yy HH':'mm':'ss z", "EEE MMM d HH':'mm':'ss yyyy"}) {
        if (auto date = base::Date::parse(*text, pattern, kZone, kLocale)) {
            return *date;
        }
    }
    return std::nullopt;
}

std::string NSDateRFC1123::rfc1123String(base::Date date) {
    return date.format("EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'", kZone, kLocale);
}
