/*
 * Gives the engine its text helpers by passing the work to the shared library and turning failed
 * URL coding into an empty text.
 */
#include "KCCommon/Netvane/NSStringNetvaneKitAdditions.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Categories/PercentEscape.h"
#include "KLBaseLibs/KLUUID.h"

#include <algorithm>

std::optional<std::string> NSStringNetvaneKitAdditions::md5(std::string_view text) {
    return NSStringEx::md5(text);
}

std::string NSStringNetvaneKitAdditions::uniqueString() {
    return KLUUID::uuidString();
}

std::string NSStringNetvaneKitAdditions::urlEncodedString(std::string_view text) {
    // The listed marks stay as they are, while a space is escaped: "a b" gives "a%20b", not "a+b".
    return PercentEscape::encode(text, "-_.~").value_or(std::string());
}

std::string NSStringNetvaneKitAdditions::urlDecodedString(std::string_view text) {
    std::string decoded = PercentEscape::decode(text).value_or(std::string());
    std::replace(decoded.begin(), decoded.end(), '+', ' ');
    return decoded;
}
