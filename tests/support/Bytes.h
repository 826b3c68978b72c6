#pragma once
// The bytes of a text, to feed parsers and stubbed replies in tests.

#include "platform/base/Value.h"

#include <string_view>

namespace testsupport {

inline base::Bytes bytesOf(std::string_view text) {
    return base::Bytes(text.begin(), text.end());
}

} // namespace testsupport
