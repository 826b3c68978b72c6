#pragma once
// Typed reading of server JSON with the client's lenient conversions.
//
//   value under the key     numeric getters                         stringForKey
//   missing                 0 (not the default)                     the default
//   number or bool          converted (doubles truncate toward 0)   its text ("12", "1.5", "1")
//   text                    its leading number ("12abc" -> 12,      the text
//                           "abc" -> 0)
//   null                    the default                             "<null>"
//   array, dictionary,      the default                             its text
//   bytes
//
// A receiver that is not a dictionary reads as an empty one. Out-of-range numbers saturate.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct NSDictionaryKNAdditions {
    static std::string stringForKey(const base::Value& dictionary, std::string_view key, std::string_view defaultValue);
    static int32_t intForKey(const base::Value& dictionary, std::string_view key, int32_t defaultValue);
    static int32_t intValueForKey(const base::Value& dictionary, std::string_view key, int32_t defaultValue) {
        return intForKey(dictionary, key, defaultValue);
    }
    // The client's "long" is 32 bits wide.
    static int32_t longForKey(const base::Value& dictionary, std::string_view key, int32_t defaultValue);
    static int64_t longLongForKey(const base::Value& dictionary, std::string_view key, int64_t defaultValue);
    static float floatForKey(const base::Value& dictionary, std::string_view key, float defaultValue);
    static double timeIntervalForKey(const base::Value& dictionary, std::string_view key, double defaultValue);

    // "key=value" parts joined by "&", values through urlEncode2; nothing when a value has no UTF-8 form.
    static std::optional<std::string> queryString(const base::Dictionary& dictionary);
};
