#pragma once
// Percent-escaping of UTF-8 texts, the one routine behind the client's several URL encoders, which differ
// only in the ASCII characters they leave as they are.

#include "platform/base/Status.h"

#include <optional>
#include <string>
#include <string_view>

struct PercentEscape {
    // Every byte of a character outside `keep` becomes "%XX" (upper-case hex); `keep` lists ASCII characters
    // only, letters and digits are kept always. Nothing for a text that is not well-formed UTF-8.
    static std::optional<std::string> encode(std::string_view text, std::string_view keep);
    // The same, appended to `out`: false (and `out` as it was) for a text that is not well-formed UTF-8.
    static bool encodeInto(std::string& out, std::string_view text, std::string_view keep);
    // Every "%XX" decoded; fails (kFormatDomain) when an escape is incomplete or the result is not UTF-8.
    static base::Result<std::string> decode(std::string_view text);
};
