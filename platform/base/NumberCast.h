#pragma once
// The one way a number from outside (a reply, a page, a stored file) becomes an integer: truncated toward
// zero, held at the type's ends when it lies beyond them, 0 for NaN. A plain cast of such a double is
// undefined once the value is out of range (2e75, 1e70), which is what a hostile reply sends.
//
// Not for: texts (base::text::longLongValue), or doubles the program computed itself within range.

#include "platform/base/Value.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>

namespace base {

template <std::integral T> T saturatingCast(double number) {
    if (std::isnan(number)) {
        return 0;
    }
    if (number <= static_cast<double>(std::numeric_limits<T>::min())) {
        return std::numeric_limits<T>::min();
    }
    // The maximum of a 64-bit type rounds up to 2^63 as a double: anything at or above it is held there.
    if (number >= static_cast<double>(std::numeric_limits<T>::max())) {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(number);
}

// A number value (integer, double or flag) as a 64-bit integer by the rule above; nothing for other kinds.
inline std::optional<int64_t> integerOf(const Value& value) {
    if (const auto integer = value.asInt64(); integer && !value.isDouble()) {
        return integer;
    }
    if (value.isDouble()) {
        return saturatingCast<int64_t>(*value.asDouble());
    }
    return std::nullopt;
}

} // namespace base
