#pragma once
// JSON text to base::Value and back. Reading is strict (RFC 8259, UTF-8) and never throws: anything that is
// not one complete JSON text answers the reason instead of a value. Not a streaming reader and not a pretty printer.
//
// Reading: integers in the int64 range stay exact int64; larger integers (up to the uint64 range and beyond)
// become doubles; a number with a fraction or exponent is a double. A leading UTF-8 byte order mark is
// skipped. Nesting deeper than kMaxDepth is an error. When a key repeats in an object the last one wins.
//
// Writing is compact, as the phone platform's writer does it: no spaces, keys in sorted order, non-ASCII
// characters as UTF-8 (invalid UTF-8 in a string becomes U+FFFD), "/" as "\/", control characters as \b \f
// \n \r \t or \u00XX. A double that holds a whole number below 1e21 is written without fraction ("1"); other
// doubles in the shortest form that reads back to the same double; NaN and infinities are written as null.
// Bytes are written as a Base64 string (standard alphabet, with padding).

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace base {

class Json {
public:
    static constexpr size_t kMaxDepth = 512;
    // A parser holds about 15 bytes for each byte of the largest document it read. Documents up to this size
    // (a feed page is about 200 KB) are read with a parser kept for the next read; a larger one gets a parser
    // of its own, freed with it.
    static constexpr size_t kKeptParserLimit = 224 << 10;

    // The domain of a text that is not JSON; the code is the parser's.
    static constexpr std::string_view kDomain = "json";

    // The value, or why the text is not JSON (for the log). A caller that takes any failure as "nothing" says
    // so with value_or(Value()).
    static Result<Value> read(std::string_view text);
    static Result<Value> read(std::span<const uint8_t> bytes);

    static std::string write(const Value& value);
    static void write(const Value& value, std::string& out);
};

} // namespace base
