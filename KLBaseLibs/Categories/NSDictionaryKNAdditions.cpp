/*
 * Reads numbers and texts out of loosely typed server dictionaries. The numeric getters share one
 * template, which looks the key up once and converts by the kind of the stored value; the getters
 * themselves only fix the result type. Texts and query strings use the common description of a
 * value, so a value reads the same in both.
 */
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/NumberCast.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

template <class T> T saturated(double number) {
    if constexpr (std::is_integral_v<T>) {
        return base::saturatingCast<T>(number);
    } else {
        if (std::isnan(number)) {
            return 0;
        }
        // Converting a double beyond the float range is undefined in C++, so 1e39 read as a float
        // becomes infinity here before any cast. For a double result only infinity itself passes
        // this test, and it stays what it is.
        if (std::fabs(number) > static_cast<double>(std::numeric_limits<T>::max())) {
            return number > 0 ? std::numeric_limits<T>::infinity() : -std::numeric_limits<T>::infinity();
        }
        return static_cast<T>(number);
    }
}

// The result type picks the parser, so a 64-bit integer is read as one and does not lose digits on
// the way through a double.
template <class T> T fromText(std::string_view text) {
    if constexpr (std::is_same_v<T, int32_t>) {
        return base::text::intValue(text);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return base::text::longLongValue(text);
    } else if constexpr (std::is_same_v<T, float>) {
        return base::text::floatValue(text);
    } else {
        return base::text::doubleValue(text);
    }
}

// The conversion of the value under the key, or the default when the value does not convert.
template <class T> T numberForKey(const base::Value& dictionary, std::string_view key, T defaultValue) {
    // One look-up: a missing key answers the shared null itself, a stored null an entry of its own.
    const base::Value& value = dictionary[key];
    if (&value == &base::Value::null()) {
        return 0; // missing: a stored null gives the default below
    }
    switch (value.kind()) {
    case base::Value::Kind::Bool:
        return *value.asBool() ? 1 : 0;
    case base::Value::Kind::Int64:
        if constexpr (std::is_integral_v<T>) {
            // The limits are compared as 64-bit values before narrowing: 3000000000 read as 32
            // bits gives 2147483647 instead of wrapping to a negative number.
            return static_cast<T>(
                std::clamp<int64_t>(*value.asInt64(), std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        } else {
            // Large integers are rounded to what the type can hold: 16777217 read as a float gives
            // 16777216.
            return static_cast<T>(*value.asInt64());
        }
    case base::Value::Kind::Double:
        return saturated<T>(*value.asDouble());
    case base::Value::Kind::String:
        return fromText<T>(*value.asString());
    default:
        return defaultValue; // null and containers do not answer a numeric conversion
    }
}

} // namespace

std::string NSDictionaryKNAdditions::stringForKey(const base::Value& dictionary, std::string_view key,
                                                  std::string_view defaultValue) {
    const base::Value& value = dictionary[key];
    // Compares the address, not the kind: a stored null must not take the default but go on to its
    // own text.
    if (&value == &base::Value::null()) {
        return std::string(defaultValue);
    }
    return NSObjectKNAdditions::description(value);
}

int32_t NSDictionaryKNAdditions::intForKey(const base::Value& dictionary, std::string_view key, int32_t defaultValue) {
    return numberForKey<int32_t>(dictionary, key, defaultValue);
}

int32_t NSDictionaryKNAdditions::longForKey(const base::Value& dictionary, std::string_view key, int32_t defaultValue) {
    return numberForKey<int32_t>(dictionary, key, defaultValue);
}

int64_t NSDictionaryKNAdditions::longLongForKey(const base::Value& dictionary, std::string_view key,
                                                int64_t defaultValue) {
    return numberForKey<int64_t>(dictionary, key, defaultValue);
}

float NSDictionaryKNAdditions::floatForKey(const base::Value& dictionary, std::string_view key, float defaultValue) {
    return numberForKey<float>(dictionary, key, defaultValue);
}

double NSDictionaryKNAdditions::timeIntervalForKey(const base::Value& dictionary, std::string_view key,
                                                   double defaultValue) {
    return numberForKey<double>(dictionary, key, defaultValue);
}

std::optional<std::string> NSDictionaryKNAdditions::queryString(const base::Dictionary& dictionary) {
    // The flag escapes the values only; the keys go into the query as they are.
    return NSStringEx::queryStringFromQueryDictionary(dictionary, true);
}
