/*
 * Converts between Mac Roman bytes and UTF-8 text through one table of the upper 128 characters.
 * Decoding indexes the table by byte; encoding goes through UTF-16 and searches a copy of the
 * table sorted by character. ASCII passes unchanged both ways, without touching either table.
 */
#include "KLBaseLibs/KLMacRoman.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The characters of the bytes 0x80 to 0xFF; the bytes below are ASCII.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// Writes one, two or three bytes by the size of the character: 0x20AC becomes E2 82 AC. Surrogates
// are not combined here, so the caller must pass whole characters; the table holds no surrogates.
void appendUtf8(std::string& out, char16_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Character to byte for the high half, sorted by character.
std::array<std::pair<char16_t, uint8_t>, 128> reverseTable() {
    std::array<std::pair<char16_t, uint8_t>, 128> table{};
    for (size_t i = 0; i < kHighHalf.size(); ++i) {
        table[i] = {kHighHalf[i], static_cast<uint8_t>(0x80 + i)};
    }
    // Pairs compare by character first, which is the order the binary search in encode relies on.
    std::sort(table.begin(), table.end());
    return table;
}

} // namespace

std::string KLMacRoman::decode(std::span<const uint8_t> bytes) {
    std::string out;
    // A guess of a quarter more than the input, since high bytes grow to two or three; the string
    // still grows when that is too little.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (uint8_t byte : bytes) {
        appendUtf8(out, byte < 0x80 ? static_cast<char16_t>(byte) : kHighHalf[byte - 0x80]);
    }
    return out;
}

std::string KLMacRoman::decode(std::string_view bytes) {
    return decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string KLMacRoman::encode(std::string_view text) {
    static const auto reverse = reverseTable();
    const std::u16string units = base::text::toUtf16(text);
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // The pair's second unit is skipped while unit keeps the first, which the table lacks.
        // U+1F600 arrives as D83D DE00 and so yields one '?', not two.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size()) {
            ++i; // one substitute for the whole character beyond U+FFFF
        }
        if (unit < 0x80) {
            out += static_cast<char>(unit);
            continue;
        }
        // Byte 0 is the lowest partner, so the search lands on the character's own entry if there
        // is one. U+00E9 sits at index 14 of the high half and comes back as 0x8E. Without an
        // exact match the search stops at a neighbour or the end, hence both checks.
        auto found = std::lower_bound(reverse.begin(), reverse.end(), std::make_pair(unit, uint8_t{0}));
        out += static_cast<char>(found != reverse.end() && found->first == unit ? found->second : kSubstitute);
    }
    return out;
}
