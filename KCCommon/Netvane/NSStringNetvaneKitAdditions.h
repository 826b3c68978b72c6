#pragma once
// The engine's own text helpers: MD5, UUID texts and the URL coding of form fields.

#include <optional>
#include <string>
#include <string_view>

struct NSStringNetvaneKitAdditions {
    static std::optional<std::string> md5(std::string_view text);
    static std::string uniqueString();
    // Everything but ASCII letters, digits and - _ . ~ percent-escaped; empty when the text has no UTF-8 form.
    static std::string urlEncodedString(std::string_view text);
    // Escapes decoded, then "+" read as a space; empty when the escapes do not decode.
    static std::string urlDecodedString(std::string_view text);
};
