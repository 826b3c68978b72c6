/*
 * Converts byte buffers between plain, compressed, encrypted and text-friendly forms, and offers a
 * checksum and a search for a zero byte. The inflate calls share Inflater, the deflate calls
 * deflateWith(), and both AES calls aes128(); the public methods choose the format or derive the
 * key. Output is built in a fresh buffer that is cut to the produced length at the end. Failures
 * are returned as an empty optional or an error result, and the compression and COBS calls turn
 * empty input into empty output without treating it as an error.
 */
#include "KLBaseLibs/Categories/NSDataExtension.h"

#include "KLBaseLibs/Categories/NSDataBase64.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include <openssl/evp.h>
#include <zlib.h>

namespace {

using Bytes = NSDataExtension::Bytes;

// zlib counts in uInt; larger buffers are fed in slices.
constexpr size_t kMaxSlice = std::numeric_limits<uInt>::max();

// Owns one zlib stream for one run() call. ok_ tells whether the stream still has to be released,
// which keeps the destructor from ending it twice; after a successful run it is false, so another
// call would report Damaged.
class Inflater {
public:
    explicit Inflater(int windowBits) { ok_ = inflateInit2(&stream_, windowBits) == Z_OK; }
    ~Inflater() {
        if (ok_) {
            inflateEnd(&stream_);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    NSDataExtension::InflateResult run(std::span<const uint8_t> input, size_t limit) {
        using Failure = NSDataExtension::InflateFailure;
        if (!ok_) {
            return base::fail(Failure::Damaged);
        }
        // Start at the size a gzip trailer gives (with room, so that the end is seen without growing), else
        // at one and a half times the input, and double, so that a large output costs few copies; never reserve
        // past the limit, nor past what the input could inflate to.
        Bytes out(std::min(initialSize(input), limit + 1));
        size_t consumed = 0;
        for (;;) {
            // Reached when the output buffer is full but the stream has not ended. A buffer
            // already past the limit means too much output; otherwise it doubles, capped at one
            // byte over the limit.
            if (stream_.total_out >= out.size()) {
                if (out.size() > limit) {
                    return base::fail(Failure::TooLarge);
                }
                out.resize(std::min(out.size() * 2, limit + 1));
            }
            const size_t inSlice = std::min(input.size() - consumed, kMaxSlice);
            const size_t produced = stream_.total_out;
            const size_t outSlice = std::min(out.size() - produced, kMaxSlice);
            // zlib's input pointer is not const in its default declaration, but inflate() only
            // reads through it. The pointers and counts are set anew on each pass because the
            // buffer may have moved and the slices advance.
            stream_.next_in = const_cast<Bytef*>(input.data() + consumed);
            stream_.avail_in = static_cast<uInt>(inSlice);
            stream_.next_out = out.data() + produced;
            stream_.avail_out = static_cast<uInt>(outSlice);
            const int status = inflate(&stream_, Z_SYNC_FLUSH);
            // avail_in now holds what zlib left unread, so the difference is what this pass used.
            // The rest is offered again next time.
            consumed += inSlice - stream_.avail_in;
            // Bytes that follow the end of the stream are not looked at.
            if (status == Z_STREAM_END) {
                break;
            }
            if (status != Z_OK) {
                return base::fail(Failure::Damaged); // damaged, or truncated: no progress is possible
            }
        }
        // The buffer holds one byte past the limit, so a stream that ends exactly there is still too large.
        if (stream_.total_out > limit) {
            return base::fail(Failure::TooLarge);
        }
        out.resize(stream_.total_out);
        const int endStatus = inflateEnd(&stream_);
        // Cleared before the status is tested, so that the early return below does not make the
        // destructor end the stream again.
        ok_ = false;
        if (endStatus != Z_OK) {
            return base::fail(Failure::Damaged);
        }
        return out;
    }

private:
    // Only a first guess, since run() grows the buffer when it is too small and trims it when it
    // is too large. A 100-byte gzip input stating 5000 bytes starts at 5258; one stating 4,000,000
    // is held to 103,200 + 258. Without the gzip signature, 100 bytes start at the 1024 minimum.
    static size_t initialSize(std::span<const uint8_t> input) {
        constexpr size_t kGzipFraming = 18;
        constexpr size_t kMostInflation = 1032; // deflate's best ratio
        // zlib decodes on its fast path only while 258 bytes of room are left: in an exact buffer the last
        // bytes of every reply would be decoded on the slow one.
        constexpr size_t kFastRoom = 258;
        if (input.size() > kGzipFraming && input[0] == 0x1f && input[1] == 0x8b) {
            // The last four bytes of a gzip member hold the plain size, lowest byte first. Each is
            // widened before its shift so that the top byte does not run into an int's sign bit.
            const size_t stated = static_cast<size_t>(input[input.size() - 4]) |
                                  static_cast<size_t>(input[input.size() - 3]) << 8 |
                                  static_cast<size_t>(input[input.size() - 2]) << 16 |
                                  static_cast<size_t>(input[input.size() - 1]) << 24;
            return std::min(stated, input.size() * kMostInflation) + kFastRoom;
        }
        return std::max<size_t>(input.size() + input.size() / 2, 1024);
    }

    // Zeroed before the constructor's body runs: zlib reads the allocator fields during
    // initialization, and null there selects its default allocator.
    z_stream stream_{};
    bool ok_ = false;
};

// Drops the failure reason for callers that only need to know whether there is a result.
std::optional<Bytes> inflatedBytes(NSDataExtension::InflateResult result) {
    if (!result) {
        return std::nullopt;
    }
    return std::move(*result);
}

std::optional<Bytes> deflateWith(std::span<const uint8_t> input, int windowBits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::nullopt;
    }
    // Created only once initialization has succeeded, and from here on it releases the stream on
    // every way out.
    const auto guard = std::unique_ptr<z_stream, int (*)(z_stream*)>(&stream, deflateEnd);
    constexpr size_t kStep = 16384;
    Bytes out;
    size_t consumed = 0;
    int status = Z_OK;
    do {
        // Adds a full step of room on every pass, so deflate() cannot stall on a full buffer.
        // Spare room is cut off after the loop.
        out.resize(out.size() + kStep);
        const size_t produced = stream.total_out;
        const size_t inSlice = std::min(input.size() - consumed, kMaxSlice);
        stream.next_in = const_cast<Bytef*>(input.data() + consumed);
        stream.avail_in = static_cast<uInt>(inSlice);
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(out.size() - produced);
        // Z_FINISH may be given only with the final slice, as no further input may follow it. Once
        // all input is consumed the slice is empty and this stays true, so later passes just drain
        // the remaining output.
        const bool last = consumed + inSlice == input.size();
        status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
        consumed += inSlice - stream.avail_in;
        if (status == Z_STREAM_ERROR) {
            return std::nullopt;
        }
    } while (status != Z_STREAM_END);
    out.resize(stream.total_out);
    return out;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<Bytes> aes128(std::span<const uint8_t> input, const std::array<uint8_t, 16>& key, bool encrypt) {
    // The cipher calls count in int, and the output may be up to 16 bytes longer than the input,
    // so both lengths have to fit.
    if (input.size() > static_cast<size_t>(std::numeric_limits<int>::max()) - 16) {
        return std::nullopt;
    }
    const std::array<uint8_t, 16> iv{};
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
        return std::nullopt;
    }
    // Padding adds 1 to 16 bytes when encrypting: 5 bytes become 16, and 16 become 32. Decrypting
    // does not need more room than this.
    Bytes out(input.size() + 16);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1) {
        return std::nullopt;
    }
    int last = 0;
    // Update holds back an incomplete or last block; this call writes it right after the earlier
    // output and applies or checks the padding.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
        return std::nullopt; // wrong key or damaged padding
    }
    out.resize(static_cast<size_t>(written + last));
    return out;
}

constexpr std::string_view kBase32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Both letter cases are accepted, although base32String() writes capitals. The digits 2 to 7
// continue after the letters as 26 to 31; other characters, "=" included, give -1.
int base32Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a';
    }
    if (c >= '2' && c <= '7') {
        return c - '2' + 26;
    }
    return -1;
}

} // namespace

NSDataExtension::InflateResult NSDataExtension::gzipInflateChecked(std::span<const uint8_t> data, size_t limit) {
    if (data.empty()) {
        return Bytes{};
    }
    // Adding 32 makes zlib recognize a gzip or a zlib header by itself, so this call takes either
    // format.
    return Inflater(MAX_WBITS + 32).run(data, limit);
}

std::optional<Bytes> NSDataExtension::gzipInflate(std::span<const uint8_t> data) {
    return inflatedBytes(gzipInflateChecked(data));
}

std::optional<Bytes> NSDataExtension::zlibInflate(std::span<const uint8_t> data) {
    if (data.empty()) {
        return Bytes{};
    }
    // Plain MAX_WBITS accepts a zlib header only, unlike the gzip call.
    return inflatedBytes(Inflater(MAX_WBITS).run(data, kMaxInflatedSize));
}

std::optional<Bytes> NSDataExtension::gzipDeflate(std::span<const uint8_t> data) {
    if (data.empty()) {
        return Bytes{};
    }
    // Adding 16 makes zlib write a gzip header and trailer instead of its own.
    return deflateWith(data, MAX_WBITS + 16);
}

std::optional<Bytes> NSDataExtension::zlibDeflate(std::span<const uint8_t> data) {
    if (data.empty()) {
        return Bytes{};
    }
    return deflateWith(data, MAX_WBITS);
}

std::optional<Bytes> NSDataExtension::AES128EncryptWithKey(std::span<const uint8_t> data, std::string_view key) {
    // A key text longer than 16 bytes is cut after its 16th byte; the other side derives the same key.
    std::array<uint8_t, 16> keyBytes{};
    std::copy_n(key.begin(), std::min(key.size(), keyBytes.size()), keyBytes.begin());
    return aes128(data, keyBytes, true);
}

// The key is Base64 text here, whereas AES128EncryptWithKey() uses the text's own bytes. To undo
// that call, pass the Base64 form of the same key bytes; here too only the first 16 count.
std::optional<Bytes> NSDataExtension::AES128DecryptWithKey(std::span<const uint8_t> data, std::string_view key) {
    const Bytes decoded = NSDataBase64::dataFromBase64String(key);
    std::array<uint8_t, 16> keyBytes{};
    std::copy_n(decoded.begin(), std::min(decoded.size(), keyBytes.size()), keyBytes.begin());
    return aes128(data, keyBytes, false);
}

std::string NSDataExtension::base64Encode(std::span<const uint8_t> data) {
    return NSDataBase64::base64Encode(data);
}

// Writes no "=" padding, so the length alone tells how many bytes the last group holds. The byte
// 0xFF gives "7" for its top five bits, and the remaining 111 is filled to 11100, which is "4".
std::string NSDataExtension::base32String(std::span<const uint8_t> data) {
    std::string out;
    out.reserve((data.size() * 8 + 4) / 5);
    uint32_t buffer = 0;
    int bits = 0;
    for (const uint8_t byte : data) {
        // Old bits fall off the top of the buffer harmlessly, since fewer than 5 are pending
        // before each byte and the mask picks out the ones needed.
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out += kBase32Alphabet[(buffer >> bits) & 0x1F];
        }
    }
    if (bits > 0) {
        out += kBase32Alphabet[(buffer << (5 - bits)) & 0x1F];
    }
    return out;
}

std::optional<Bytes> NSDataExtension::dataWithBase32String(std::string_view text) {
    const size_t rest = text.size() % 8;
    // Whole bytes end in groups of 2, 4, 5, 7 or 8 characters, so these remainders cannot come
    // from the encoder.
    if (rest == 1 || rest == 3 || rest == 6) {
        return std::nullopt;
    }
    Bytes out;
    out.reserve(text.size() * 5 / 8);
    uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int value = base32Value(c);
        if (value < 0) {
            return std::nullopt;
        }
        buffer = (buffer << 5) | static_cast<uint32_t>(value);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(buffer >> bits));
        }
        // Keeps only the bits not yet written, so that after the loop the buffer holds just the
        // filler: "74" leaves 00 and gives 0xFF, while "75" leaves 01 and is refused.
        buffer &= (1u << bits) - 1;
    }
    if (buffer != 0) {
        return std::nullopt; // bits left over in the last character must be zero
    }
    return out;
}

// Removes zeros from the data so that a single zero can end the frame. Each block starts with a
// code, one more than the number of non-zero bytes after it: 11 22 00 33 (hex) becomes 03 11 22 02
// 33 00.
Bytes NSDataExtension::encodeCOBS(std::span<const uint8_t> data) {
    if (data.empty()) {
        return {};
    }
    Bytes out;
    out.reserve(data.size() + data.size() / 254 + 2);
    size_t codeAt = out.size();
    // Holds the place of the block's code, which is known only when the block ends. An index is
    // kept rather than a pointer, as it stays valid if the vector reallocates.
    out.push_back(0);
    uint8_t code = 1;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] != 0) {
            out.push_back(data[i]);
            // Code 0xFF means 254 data bytes with no zero implied after them, so a long run is
            // split here without adding a zero.
            if (++code < 0xFF) {
                continue;
            }
            if (i + 1 == data.size()) {
                break; // a full block that ends the data needs no empty block after it
            }
        }
        out[codeAt] = code;
        codeAt = out.size();
        out.push_back(0);
        code = 1;
    }
    out[codeAt] = code;
    out.push_back(0);
    return out;
}

// Stops at the first zero code or at the end of the data, so the closing zero may be absent and
// anything after it is ignored. The frame 03 11 22 02 33 00 gives 11 22, then an implied zero,
// then 33.
base::Result<Bytes> NSDataExtension::decodeCOBS(std::span<const uint8_t> data) {
    if (data.empty()) {
        return Bytes{};
    }
    Bytes out;
    out.reserve(data.size());
    size_t at = 0;
    while (at < data.size() && data[at] != 0) {
        const uint8_t code = data[at++];
        const size_t length = code - 1u;
        // Compared with the bytes left instead of adding to the position, so the check cannot
        // overflow and the copy below stays within the data.
        if (length > data.size() - at) {
            return base::fail(base::kFormatDomain, 0, "COBS: a block longer than the data");
        }
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        // Every block but a full one stands for a zero, except the last: that zero is the encoder's own.
        const bool lastBlock = at >= data.size() || data[at] == 0;
        if (code != 0xFF && !lastBlock) {
            out.push_back(0);
        }
    }
    return out;
}

uint32_t NSDataExtension::crc32(std::span<const uint8_t> data) {
    // Called with a null buffer, zlib returns its starting value, which is also the result for
    // empty data. Passing each result into the next call makes the slices count as one run.
    uLong crc = ::crc32(0L, Z_NULL, 0);
    for (size_t offset = 0; offset < data.size(); offset += kMaxSlice) {
        const size_t slice = std::min(data.size() - offset, kMaxSlice);
        crc = ::crc32(crc, data.data() + offset, static_cast<uInt>(slice));
    }
    return static_cast<uint32_t>(crc);
}

// Gives the start and the length up to the zero, without counting it: in 41 42 00, start 0 gives
// {0, 2} and start 2 gives {2, 0}. A text with no closing zero gives nothing, which sets it apart
// from an empty one.
std::optional<NSDataExtension::Range> NSDataExtension::rangeOfNullTerminatedBytesFrom(std::span<const uint8_t> data,
                                                                                      size_t start) {
    if (start >= data.size()) {
        return std::nullopt;
    }
    const auto zero = std::find(data.begin() + static_cast<std::ptrdiff_t>(start), data.end(), uint8_t{0});
    if (zero == data.end()) {
        return std::nullopt;
    }
    return Range{start, static_cast<size_t>(zero - data.begin()) - start};
}
