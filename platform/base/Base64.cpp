/*
 * Converts between bytes and base64 text by moving bits through an integer, six per character and
 * eight per byte. Encoding works on whole groups of three bytes and pads the last one, while
 * decoding takes one character at a time and ignores how the text is grouped.
 */
#include "platform/base/Base64.h"

namespace base::base64 {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
} // namespace

void appendEncoded(std::span<const uint8_t> bytes, std::string& out) {
    // Rounds up to whole groups: four bytes need 6 / 3 * 4 = 8 characters.
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t n = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        const char quad[] = {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63],
                             kAlphabet[n & 63]};
        out.append(quad, 4);
    }
    if (const size_t rest = bytes.size() - i; rest > 0) {
        // Missing bytes count as zero bits. The single byte 77 gives digits 19 and 16, so "TQ==".
        const uint32_t n = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
        const char quad[] = {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], rest == 2 ? kAlphabet[(n >> 6) & 63] : '=',
                             '='};
        out.append(quad, 4);
    }
}

std::string encode(std::span<const uint8_t> bytes) {
    std::string out;
    appendEncoded(bytes, out);
    return out;
}

Result<Bytes> decode(std::string_view text) {
    Bytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    uint32_t buffer = 0;
    int bits = 0;
    bool padded = false;
    for (const char c : text) {
        int digit = -1;
        if (c >= 'A' && c <= 'Z') {
            digit = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            digit = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            digit = c - '0' + 52;
        } else if (c == '+') {
            digit = 62;
        } else if (c == '/') {
            digit = 63;
        } else if (c == '=') {
            padded = true;
            continue;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        } else {
            return fail(kFormatDomain, 0, "base64: a character outside the alphabet");
        }
        if (padded) {
            return fail(kFormatDomain, 0, "base64: digits after the padding");
        }
        // Bytes already stored drift out at the top, and the cast below cuts off what remains of
        // them. For "TQ", 19 * 64 + 16 = 1232, and 1232 >> 4 is 77.
        buffer = (buffer << 6) | static_cast<uint32_t>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>(buffer >> bits));
        }
    }
    // Fewer than eight bits left over are dropped, and missing padding is accepted.
    return bytes;
}

} // namespace base::base64
