#pragma once
// The Base64 coder that the HTTP engine and the byte helpers share.
//
// Encoding follows RFC 4648 with "=" padding. The engine's form breaks lines with CR LF after every 64
// characters; the plain form writes one line. Decoding is lenient on purpose: it skips every byte outside
// the alphabet (padding, line breaks, spaces), so any text decodes to something and nothing fails.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct NSDataBase64 {
    // One line, no breaks.
    static std::string base64Encode(std::span<const uint8_t> data);
    // CR LF after every 48 input bytes when more input follows; never ends with a line break.
    static std::string base64EncodedString(std::span<const uint8_t> data);
    // A text that is not pure ASCII decodes to nothing.
    static std::vector<uint8_t> dataFromBase64String(std::string_view text);
};
