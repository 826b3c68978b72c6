#pragma once
// Base64 with the standard alphabet and padding, as files and the wire carry bytes in text.

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace base::base64 {

// Appends the encoding of the bytes to `out`.
void appendEncoded(std::span<const uint8_t> bytes, std::string& out);
std::string encode(std::span<const uint8_t> bytes);
// Fails on a character outside the alphabet; white space (folded lines) is passed over, and the text may end
// without its padding.
Result<Bytes> decode(std::string_view text);

} // namespace base::base64
