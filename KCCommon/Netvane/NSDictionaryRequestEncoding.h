#pragma once
// The three body forms of a parameter dictionary that an HTTP operation can send.

#include "platform/base/Value.h"

#include <optional>
#include <string>

struct NSDictionaryRequestEncoding {
    // key=value pairs joined by "&", keys and text values URL-encoded, other values as their text.
    static std::string urlEncodedKeyValueString(const base::Dictionary& dictionary);
    static std::string jsonEncodedKeyValueString(const base::Dictionary& dictionary);
    // Nothing when a value cannot be written to a property list (a null, say).
    static std::optional<std::string> plistEncodedKeyValueString(const base::Dictionary& dictionary);
};
