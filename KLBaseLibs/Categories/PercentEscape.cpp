/*
 * Turns text into its "%XX" form and back. Encoding makes two passes, the first to measure and
 * validate, the second to write, so that the output grows once and stays untouched on failure.
 * Decoding goes byte by byte and checks for UTF-8 only at the end, because one character may be
 * spread over several escapes.
 */
#include "KLBaseLibs/Categories/PercentEscape.h"

#include "platform/base/Text.h"

#include <array>

namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit; both letter cases are read, though
// encoding writes capitals.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

bool PercentEscape::encodeInto(std::string& out, std::string_view text, std::string_view keep) {
    // Every signed call encodes all its fields: one look-up per byte, the output sized once, and the table of
    // kept bytes copied rather than made again each time.
    static constexpr std::array<bool, 256> kAlphanumeric = [] {
        std::array<bool, 256> table{};
        for (unsigned c = '0'; c <= '9'; ++c) {
            table[c] = true;
        }
        for (unsigned c = 'a'; c <= 'z'; ++c) {
            table[c] = table[c - 'a' + 'A'] = true;
        }
        return table;
    }();
    std::array<bool, 256> kept = kAlphanumeric;
    for (const char c : keep) {
        // A byte of 0x80 or more in `keep` is ignored; letting it through would leave part of a
        // multi-byte character unescaped.
        if (static_cast<unsigned char>(c) < 0x80) {
            kept[static_cast<unsigned char>(c)] = true;
        }
    }
    size_t size = text.size();
    unsigned char high = 0;
    for (const char c : text) {
        high |= static_cast<unsigned char>(c);
        // An escape takes three bytes for one, hence two extra: "a b" measures 3 + 2 = 5, the
        // length of "a%20b".
        size += kept[static_cast<unsigned char>(c)] ? 0 : 2;
    }
    // ASCII is UTF-8: only a text with other bytes is checked.
    if (high >= 0x80 && !base::text::isValidUtf8(text)) {
        return false;
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    // Writing starts behind what `out` already holds. The count above must agree exactly with the
    // loop below, which writes through a raw pointer without bounds checks.
    size_t at = out.size();
    out.resize(at + size);
    char* to = out.data();
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (kept[byte]) {
            to[at++] = c;
        } else {
            to[at] = '%';
            to[at + 1] = digits[byte >> 4];
            to[at + 2] = digits[byte & 0xF];
            at += 3;
        }
    }
    return true;
}

std::optional<std::string> PercentEscape::encode(std::string_view text, std::string_view keep) {
    std::string out;
    if (!encodeInto(out, text, keep)) {
        return std::nullopt;
    }
    return out;
}

base::Result<std::string> PercentEscape::decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: at i = 0, "%4" has size 2 and fails, while "%41"
        // has size 3 and passes.
        if (i + 2 >= text.size()) {
            return base::fail(base::kFormatDomain, 0, "percent escape: cut short");
        }
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return base::fail(base::kFormatDomain, 0, "percent escape: not hex");
        }
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own increment steps past the last of them.
        i += 2;
    }
    if (!base::text::isValidUtf8(out)) {
        return base::fail(base::kFormatDomain, 0, "percent escape: not UTF-8 once decoded");
    }
    return out;
}
