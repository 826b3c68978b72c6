// Arbitrary bytes through UTF-8 validation, conversion, counting and the cuts. Besides crashes, it stops on any
// broken promise: ill-formed output, a cut longer than its limit, a range that misses its index, an order
// that disagrees with UTF-16.
#include "platform/base/Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace text = base::text;

namespace {

void check(bool promise) {
    if (!promise)
        std::abort();
}

bool isPrefix(const std::string& prefix, const std::string& of) {
    return of.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t limit = size > 0 ? data[0] % 64 : 0;

    const std::string repaired = text::toValidUtf8(input);
    check(text::isValidUtf8(repaired));
    check(text::isValidUtf8(input) == (repaired == input));
    const std::u16string utf16 = text::toUtf16(input);
    check(text::utf16Length(input) == utf16.size());
    check(text::fromUtf16(utf16) == repaired);

    const std::string byBytes = text::prefixUtf8(input, limit);
    check(byBytes.size() <= limit && isPrefix(byBytes, repaired));
    const std::string byUnits = text::prefixUtf16(input, limit);
    check(text::utf16Length(byUnits) <= limit && isPrefix(byUnits, repaired));

    if (limit < utf16.size()) {
        const text::Range r = text::composedCharacterRange(input, limit);
        check(r.location <= limit && limit < r.end() && r.end() <= utf16.size());
    }
    const std::string piece = text::substringUtf16(input, limit / 2, limit);
    check(text::isValidUtf8(piece) && text::utf16Length(piece) <= limit);

    // The two halves of the input, compared as the platform compares them.
    const std::string a = input.substr(0, size / 2), b = input.substr(size / 2);
    const auto order = text::compareLiteral(a, b);
    check(order == (0 <=> text::compareLiteral(b, a)));
    const std::u16string ua = text::toUtf16(a), ub = text::toUtf16(b);
    check(order == (ua <=> ub));
    check((text::compareCaseInsensitive(a, b) == 0) == (text::compareCaseInsensitive(b, a) == 0));

    check(text::isValidUtf8(text::toLower(input)) && text::isValidUtf8(text::toUpper(input)));
    check(text::trim(input).size() <= size);
    text::intValue(input);
    text::longLongValue(input);
    text::doubleValue(input);
    text::boolValue(input);

    // The same bytes read as UTF-16, lone surrogates and all.
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    const std::string fromUnits = text::fromUtf16(units);
    check(text::isValidUtf8(fromUnits));
    check(text::fromUtf16Strict(units).has_value() == (text::toUtf16(fromUnits) == units));
    return 0;
}
