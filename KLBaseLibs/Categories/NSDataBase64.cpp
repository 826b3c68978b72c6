/*
 * Encodes through OpenSSL's block encoder, either in one call or line by line, and decodes with
 * its own table so that unknown characters can be skipped. Both encoders append through
 * appendEncoded(), while the decoder gathers four characters at a time into 24 bits.
 */
#include "KLBaseLibs/Categories/NSDataBase64.h"

#include <algorithm>
#include <array>

#include <openssl/evp.h>

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A multiple of 3, so a full line fills its groups exactly and padding can appear only at the end
// of the last line.
constexpr size_t kBytesPerLine = 48; // 64 characters

constexpr std::array<int8_t, 256> decodeTable() {
    std::array<int8_t, 256> table{};
    // -1 marks a byte outside the alphabet; zero could not, as it is the value of "A".
    table.fill(-1);
    for (size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    }
    return table;
}

void appendEncoded(std::string& out, std::span<const uint8_t> data) {
    if (data.empty()) {
        return;
    }
    const size_t start = out.size();
    // Every started group of 3 bytes takes 4 characters: 4 bytes need 8, plus the zero, which the
    // second resize cuts off.
    out.resize(start + 4 * ((data.size() + 2) / 3) + 1); // EVP writes a terminating zero
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + start), data.data(),
                                        static_cast<int>(data.size()));
    out.resize(start + static_cast<size_t>(written));
}

} // namespace

std::string NSDataBase64::base64Encode(std::span<const uint8_t> data) {
    std::string out;
    appendEncoded(out, data);
    return out;
}

std::string NSDataBase64::base64EncodedString(std::span<const uint8_t> data) {
    std::string out;
    out.reserve(4 * ((data.size() + 2) / 3) + 2 * (data.size() / kBytesPerLine));
    for (size_t offset = 0; offset < data.size(); offset += kBytesPerLine) {
        if (offset > 0) {
            out += "\r\n";
        }
        appendEncoded(out, data.subspan(offset, std::min(kBytesPerLine, data.size() - offset)));
    }
    return out;
}

std::vector<uint8_t> NSDataBase64::dataFromBase64String(std::string_view text) {
    static constexpr auto table = decodeTable();
    std::vector<uint8_t> out;
    for (const char c : text) {
        // Checked over the whole text before decoding, because the loop below would merely skip
        // such a byte.
        if (static_cast<unsigned char>(c) > 0x7F) {
            return {};
        }
    }
    out.reserve(text.size() * 3 / 4);
    uint32_t group = 0;
    int count = 0;
    for (const char c : text) {
        const int8_t value = table[static_cast<uint8_t>(c)];
        if (value < 0) {
            continue;
        }
        // Four 6-bit values make three bytes: "TWFu" gives "Man".
        group = (group << 6) | static_cast<uint32_t>(value);
        if (++count == 4) {
            out.push_back(static_cast<uint8_t>(group >> 16));
            out.push_back(static_cast<uint8_t>(group >> 8));
            out.push_back(static_cast<uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    // A short last group: 3 characters give 2 bytes, 2 give 1, 1 gives nothing.
    if (count == 3) {
        // Shifting fills the missing places, so the bytes sit where a full group has them: "TWE="
        // leaves three values and gives "Ma".
        group <<= 6;
        out.push_back(static_cast<uint8_t>(group >> 16));
        out.push_back(static_cast<uint8_t>(group >> 8));
    } else if (count == 2) {
        group <<= 12;
        out.push_back(static_cast<uint8_t>(group >> 16));
    }
    return out;
}
