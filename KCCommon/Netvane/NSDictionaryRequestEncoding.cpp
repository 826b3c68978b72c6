/*
 * Turns a parameter dictionary into the text of a request body, as a form, JSON or a property
 * list; each method stands alone and keeps no state.
 */
#include "KCCommon/Netvane/NSDictionaryRequestEncoding.h"

#include "KCCommon/Netvane/NSStringNetvaneKitAdditions.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/KLPropertyList.h"

#include "platform/base/Json.h"

std::string NSDictionaryRequestEncoding::urlEncodedKeyValueString(const base::Dictionary& dictionary) {
    std::string out;
    for (const auto& [key, value] : dictionary) {
        out += NSStringNetvaneKitAdditions::urlEncodedString(key);
        out += '=';
        // Only text values are escaped; other values go in as their description, unescaped.
        out += value.isString() ? NSStringNetvaneKitAdditions::urlEncodedString(*value.asString())
                                : NSObjectKNAdditions::description(value);
        out += '&';
    }
    // Every pair ends in "&", so the last one is cut: "a=1&b=2&" becomes "a=1&b=2". An empty
    // dictionary has nothing to cut.
    if (!out.empty()) {
        out.pop_back();
    }
    return out;
}

std::string NSDictionaryRequestEncoding::jsonEncodedKeyValueString(const base::Dictionary& dictionary) {
    return base::Json::write(base::Value(dictionary));
}

std::optional<std::string> NSDictionaryRequestEncoding::plistEncodedKeyValueString(const base::Dictionary& dictionary) {
    return KLPropertyList::write(base::Value(dictionary));
}
