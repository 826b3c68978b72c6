#pragma once
// Compression, cipher and byte-to-text codings on byte buffers.
//
// Every operation is pure. An empty input comes back unchanged where the client expects "the receiver
// itself"; a failure is an empty optional, never an exception. The inflaters read outside input (every API
// reply goes through them), so a damaged or truncated stream must end in nullopt, not in a crash.

#include "platform/base/Status.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct NSDataExtension {
    using Bytes = std::vector<uint8_t>;

    // No inflater gives out more than this: far above any real reply, while a few hundred KB of hostile
    // input could otherwise ask for gigabytes.
    static constexpr size_t kMaxInflatedSize = size_t(64) << 20;

    enum class InflateFailure {
        Damaged,  // not a stream of the framing, damaged or truncated
        TooLarge, // the output would pass the limit
    };
    friend constexpr std::string_view statusDomain(InflateFailure) { return "inflate"; }
    using InflateResult = base::Result<Bytes>;
    // zlib or gzip framing, detected from the header, and why it failed.
    static InflateResult gzipInflateChecked(std::span<const uint8_t> data, size_t limit = kMaxInflatedSize);
    // The same; nullopt for any failure.
    static std::optional<Bytes> gzipInflate(std::span<const uint8_t> data);
    static std::optional<Bytes> gzipDeflate(std::span<const uint8_t> data);
    // zlib framing only; nullopt past kMaxInflatedSize too.
    static std::optional<Bytes> zlibInflate(std::span<const uint8_t> data);
    static std::optional<Bytes> zlibDeflate(std::span<const uint8_t> data);

    // AES-128-CBC, zero IV, PKCS7. The encryption key is the key text's UTF-8 bytes, zero-padded to 16 and
    // cut after 16; the decryption key is the Base64 decoding of the key text (first 16 bytes, zero-padded).
    static std::optional<Bytes> AES128EncryptWithKey(std::span<const uint8_t> data, std::string_view key);
    static std::optional<Bytes> AES128DecryptWithKey(std::span<const uint8_t> data, std::string_view key);

    // Plain Base64, one line.
    static std::string base64Encode(std::span<const uint8_t> data);

    // RFC 4648 Base32 without padding; decoding accepts either letter case and refuses anything else.
    static std::string base32String(std::span<const uint8_t> data);
    static std::optional<Bytes> dataWithBase32String(std::string_view text);

    // Consistent Overhead Byte Stuffing with one trailing zero as delimiter. Decoding stops at the
    // delimiter and refuses a block that runs past the end of the input.
    static Bytes encodeCOBS(std::span<const uint8_t> data);
    static base::Result<Bytes> decodeCOBS(std::span<const uint8_t> data);

    // CRC-32 as in zlib and gzip.
    static uint32_t crc32(std::span<const uint8_t> data);

    struct Range {
        size_t location = 0;
        size_t length = 0;
    };
    // From start up to (not including) the next zero byte; nullopt when there is none.
    static std::optional<Range> rangeOfNullTerminatedBytesFrom(std::span<const uint8_t> data, size_t start);
};
