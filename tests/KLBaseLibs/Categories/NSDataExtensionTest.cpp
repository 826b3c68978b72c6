/*
 * Checks the byte codecs: compression, AES, Base64, Base32, COBS and CRC-32, plus the search for
 * zero-terminated ranges. Most codecs are tested in two ways, by a round trip and against fixed
 * outputs, since a round trip alone would miss an encoder and decoder that share the same mistake.
 * Small hex helpers turn the fixed vectors into bytes and back. Failure is mostly an optional
 * without a value, but the Base64 decoder gives empty bytes instead, and the checked inflater also
 * states a reason.
 */
#include "KLBaseLibs/Categories/NSDataExtension.h"
#include "KLBaseLibs/Categories/NSDataBase64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Takes two digits at a time; the i + 1 bound leaves out a lone last digit and also copes with
// empty input, where size() - 1 would wrap around. A character that is no hex digit at the start
// of a pair makes std::stoi throw.
Bytes fromHex(std::string_view hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// The high four bits are written first, so 0x1f gives "1f".
std::string toHex(const Bytes& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// A text that compresses well and one that does not, so both growth paths of the buffers run.
Bytes sampleText(size_t size) {
    Bytes out;
    // A fixed seed makes each run produce the same bytes, so a failure can be repeated.
    uint32_t seed = 12345;
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245 + 12345;
        // Each third byte, starting with the first, is taken from the middle bits of the
        // generator, whose unsigned arithmetic wraps by definition. The others cycle through 'a'
        // to 'g' by index: i = 1 gives 'b' and i = 8 gives 'b' again.
        out.push_back(i % 3 == 0 ? static_cast<uint8_t>(seed >> 16) : static_cast<uint8_t>('a' + i % 7));
    }
    return out;
}

TEST(NSDataExtensionTest, CompressionRoundTrips) {
    // From a single byte to more than 64 KB, so that both tiny inputs and output larger than one
    // typical buffer are covered.
    for (const size_t size : {size_t{1}, size_t{100}, size_t{70000}}) {
        const Bytes input = sampleText(size);
        const auto gz = NSDataExtension::gzipDeflate(input);
        ASSERT_TRUE(gz.has_value());
        EXPECT_EQ((*gz)[0], 0x1f); // gzip framing
        EXPECT_EQ((*gz)[1], 0x8b);
        EXPECT_EQ(NSDataExtension::gzipInflate(*gz), input) << size;

        const auto z = NSDataExtension::zlibDeflate(input);
        ASSERT_TRUE(z.has_value());
        EXPECT_EQ(NSDataExtension::zlibInflate(*z), input) << size;
        EXPECT_EQ(NSDataExtension::gzipInflate(*z), input) << "the gzip inflater detects zlib framing too";
        EXPECT_FALSE(NSDataExtension::zlibInflate(*gz).has_value()) << "the zlib inflater refuses gzip framing";
    }
}

TEST(NSDataExtensionTest, InflatesStreamsOfOtherCompressors) {
    // "hello hello hello" from gzip(1) and "hello" from Python's zlib.
    const Bytes gz = fromHex("1f8b0800000000000203cb48cdc9c957c84090008088f9e511000000");
    EXPECT_EQ(NSDataExtension::gzipInflate(gz), bytesOf("hello hello hello"));
    const Bytes z = fromHex("789ccb48cdc9c90700062c0215");
    EXPECT_EQ(NSDataExtension::zlibInflate(z), bytesOf("hello"));
    // Highly compressible input inflates far beyond the initial buffer.
    const Bytes zeros(1 << 20, 0);
    EXPECT_EQ(NSDataExtension::gzipInflate(*NSDataExtension::gzipDeflate(zeros)), zeros);

    // Bytes after the stream end it no longer, whatever size the last four of them would state.
    const Bytes text = sampleText(5000);
    for (const Bytes& trailer : {Bytes{0, 0, 0, 0}, Bytes{0xff, 0xff, 0xff, 0x7f}, Bytes{0x10}}) {
        Bytes followed = *NSDataExtension::gzipDeflate(text);
        followed.insert(followed.end(), trailer.begin(), trailer.end());
        // The limit is exactly the text's 5000 bytes. A size taken from the appended bytes, such
        // as 0x7fffffff, would break it, so the length has to come from the stream itself.
        EXPECT_EQ(NSDataExtension::gzipInflateChecked(followed, text.size()), text) << trailer.size();
    }
}

TEST(NSDataExtensionTest, BadStreamsInflateToNothing) {
    // Each damaged stream starts from this good one, so the refusals below come from the damage
    // and not from the input data.
    const Bytes gz = *NSDataExtension::gzipDeflate(sampleText(5000));
    Bytes truncated(gz.begin(), gz.begin() + static_cast<long>(gz.size() / 2));
    Bytes corrupt = gz;
    corrupt[gz.size() / 2] ^= 0x55;
    corrupt[gz.size() / 2 + 1] ^= 0xAA;
    Bytes badCrc = gz;
    // A gzip stream ends with four checksum bytes and four size bytes, so this flips a bit in the
    // third checksum byte. The data still inflates in full, and the error shows only when the
    // checksum is compared.
    badCrc[gz.size() - 6] ^= 0x01;
    for (const Bytes& bad : {bytesOf("{\"error_code\":1}"), truncated, corrupt, badCrc, Bytes{0x1f}}) {
        EXPECT_FALSE(NSDataExtension::gzipInflate(bad).has_value());
        EXPECT_FALSE(NSDataExtension::zlibInflate(bad).has_value());
    }
    // Empty input is no error: it comes back as empty bytes in both directions, without a gzip
    // header being added.
    EXPECT_EQ(NSDataExtension::gzipInflate(Bytes{}), Bytes{});
    EXPECT_EQ(NSDataExtension::gzipDeflate(Bytes{}), Bytes{});
}

TEST(NSDataExtensionTest, InflatingStopsAtTheLimit) {
    using Failure = NSDataExtension::InflateFailure;
    // A reply of some 64 KB that inflates to one byte past the cap.
    const Bytes zeros(NSDataExtension::kMaxInflatedSize + 1, 0);
    const Bytes bomb = *NSDataExtension::gzipDeflate(zeros);
    // Shows that the compressed form is tiny, so the refusal below is due to the size of the
    // output and not of the input.
    ASSERT_LT(bomb.size(), 100'000u);
    const auto refused = NSDataExtension::gzipInflateChecked(bomb);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), Failure::TooLarge);
    EXPECT_FALSE(NSDataExtension::gzipInflate(bomb).has_value());
    EXPECT_FALSE(NSDataExtension::zlibInflate(*NSDataExtension::zlibDeflate(zeros)).has_value());

    const Bytes text = sampleText(5000);
    const Bytes gz = *NSDataExtension::gzipDeflate(text);
    // The limit is inclusive: 5000 bytes pass a limit of 5000 and fail one of 4999. Zero is a real
    // limit that nothing but empty output could meet, not a sign for "unlimited".
    const struct {
        size_t limit;
        bool inflates; // else too large
    } cases[] = {{text.size(), true}, {text.size() - 1, false}, {1, false}, {0, false}};
    for (const auto& c : cases) {
        const auto result = NSDataExtension::gzipInflateChecked(gz, c.limit);
        // An ASSERT, because the lines below read either the value or the error and must not touch
        // the one that is absent.
        ASSERT_EQ(result.has_value(), c.inflates) << c.limit;
        if (c.inflates) {
            EXPECT_EQ(*result, text) << c.limit;
        } else {
            EXPECT_EQ(result.error(), Failure::TooLarge) << c.limit;
        }
    }
    // Input that is no stream at all is reported as damaged, so callers can tell it from one that
    // is merely too large.
    const auto damaged = NSDataExtension::gzipInflateChecked(bytesOf("{}"));
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error(), Failure::Damaged);
}

TEST(NSDataExtensionTest, AesKnownAnswers) {
    // FIPS-197 appendix C.1: with a zero IV the first CBC block is the plain block cipher's output.
    const Bytes plain = fromHex("00112233445566778899aabbccddeeff");
    // Encryption takes the raw key bytes while decryption takes the key in Base64, so the same key
    // appears here in two forms.
    const std::string base64Key = NSDataBase64::base64Encode(fromHex("000102030405060708090a0b0c0d0e0f"));
    const Bytes cipher = fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
    // The explicit length of 16 is essential: the key begins with a zero byte, and without the
    // length the view would end there and be empty.
    const auto encrypted = NSDataExtension::AES128EncryptWithKey(
        plain, std::string_view("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16));
    ASSERT_TRUE(encrypted.has_value());
    ASSERT_EQ(encrypted->size(), 32u) << "a full block gets a whole block of padding";
    EXPECT_EQ(Bytes(encrypted->begin(), encrypted->begin() + 16), cipher);
    // Decryption strips the padding again, so the 32 bytes return to the original 16.
    EXPECT_EQ(NSDataExtension::AES128DecryptWithKey(*encrypted, base64Key), plain);

    // Text keys, checked against openssl enc -aes-128-cbc with a zero IV.
    EXPECT_EQ(toHex(*NSDataExtension::AES128EncryptWithKey(bytesOf("0123456789abcdef"), "0123456789abcdef")),
              "72727e881edcfd0100a718687909b565b2b504309a2e16467a1d16c4c6785880");
    // A short key is zero-padded to 16 bytes.
    EXPECT_EQ(toHex(*NSDataExtension::AES128EncryptWithKey(bytesOf("kelvor"), "abc")),
              "4a49017ef11608d1bfec1a3bea511462");
    // A long key is cut after 16 bytes.
    EXPECT_EQ(NSDataExtension::AES128EncryptWithKey(bytesOf("kelvor"), "0123456789abcdefXYZ"),
              NSDataExtension::AES128EncryptWithKey(bytesOf("kelvor"), "0123456789abcdef"));
}

TEST(NSDataExtensionTest, AesRefusesWrongKeysAndDamagedInput) {
    const std::string key = NSDataBase64::base64Encode(bytesOf("sixteen byte key"));
    // The text has 15 bytes, so a single byte of padding fills it up to one block.
    const Bytes encrypted = *NSDataExtension::AES128EncryptWithKey(bytesOf("secret key text"), "sixteen byte key");
    EXPECT_EQ(NSDataExtension::AES128DecryptWithKey(encrypted, key), bytesOf("secret key text"));
    const std::string wrongKey = NSDataBase64::base64Encode(bytesOf("another wrong ke"));
    // The wrong key is noticed through the padding it garbles. The result belongs to this fixed
    // pair of keys and text, and changing any of them calls for a new check.
    EXPECT_FALSE(NSDataExtension::AES128DecryptWithKey(encrypted, wrongKey).has_value());
    EXPECT_FALSE(NSDataExtension::AES128DecryptWithKey(Bytes(encrypted.begin(), encrypted.end() - 1), key))
        << "not a whole number of blocks";
    EXPECT_FALSE(NSDataExtension::AES128DecryptWithKey(Bytes{}, key)) << "no padding block at all";
}

TEST(NSDataExtensionTest, Base64Forms) {
    // Uses the standard alphabet, with a slash where the URL form has an underscore, and keeps the
    // padding.
    EXPECT_EQ(NSDataExtension::base64Encode(Bytes{0xFF}), "/w==");
    EXPECT_EQ(NSDataExtension::base64Encode(Bytes{}), "");
    EXPECT_EQ(NSDataExtension::base64Encode(bytesOf("ABCD")), "QUJDRA==");

    // 48 bytes fill a line of 64 characters. The 49th goes to a second line as two characters and
    // "==", which begins at 64 + 2 + 2 = 68.
    const std::string wrapped = NSDataBase64::base64EncodedString(Bytes(49, 'x'));
    ASSERT_EQ(wrapped.size(), 64u + 2 + 4);
    EXPECT_EQ(wrapped.substr(64, 2), "\r\n");
    EXPECT_EQ(wrapped.substr(68), "==");
    EXPECT_EQ(NSDataBase64::base64EncodedString(Bytes(48, 'x')).size(), 64u) << "no trailing line break";
    // 96 bytes make two full lines with one break between them and none after the last.
    EXPECT_EQ(NSDataBase64::base64EncodedString(Bytes(96, 'x')).size(), 64u + 2 + 64);
    EXPECT_EQ(NSDataBase64::dataFromBase64String(wrapped), Bytes(49, 'x'));

    EXPECT_EQ(NSDataBase64::dataFromBase64String("QUJD\n"), bytesOf("ABC"));
    // The decoder is lenient: missing padding is accepted, and white space and a stray "=" in the
    // middle are skipped. A lone character carries just six bits, too few for a byte, so nothing
    // comes out.
    EXPECT_EQ(NSDataBase64::dataFromBase64String("QQ"), bytesOf("A"));
    EXPECT_EQ(NSDataBase64::dataFromBase64String("Q U\tJ=D"), bytesOf("ABC"));
    EXPECT_EQ(NSDataBase64::dataFromBase64String("Q"), Bytes{});
    EXPECT_EQ(NSDataBase64::dataFromBase64String("QUJD\xC3\xA9"), Bytes{}) << "not ASCII";
}

TEST(NSDataExtensionTest, Base32) {
    // These 40 bits split into eight groups of five with the values 0 to 7, which are the letters
    // A to H. Decoding accepts lower case as well.
    const Bytes five{0x00, 0x44, 0x32, 0x14, 0xC7};
    EXPECT_EQ(NSDataExtension::base32String(five), "ABCDEFGH");
    EXPECT_EQ(NSDataExtension::dataWithBase32String("ABCDEFGH"), five);
    EXPECT_EQ(NSDataExtension::dataWithBase32String("abcdefgh"), five);
    // RFC 4648 section 10, padding dropped.
    const std::pair<const char*, const char*> rfc[] = {{"", ""},
                                                       {"f", "MY"},
                                                       {"fo", "MZXQ"},
                                                       {"foo", "MZXW6"},
                                                       {"foob", "MZXW6YQ"},
                                                       {"fooba", "MZXW6YTB"},
                                                       {"foobar", "MZXW6YTBOI"}};
    for (const auto& [plain, coded] : rfc) {
        EXPECT_EQ(NSDataExtension::base32String(bytesOf(plain)), coded);
        EXPECT_EQ(NSDataExtension::dataWithBase32String(coded), bytesOf(plain)) << coded;
    }
    // Whole bytes never encode to 1, 3 or 6 characters beyond a multiple of eight, so those
    // lengths are refused. So are padding, the digit 1, which is outside the alphabet, and bytes
    // outside ASCII. "MZ" has a valid length but leaves the bits 01 over after its one byte, where
    // "MY" leaves 00.
    for (const char* bad : {"A", "ABC", "MZXW6Y", "MY======", "MZ1Q", "MZ", "M\xC3\xA9"}) {
        EXPECT_FALSE(NSDataExtension::dataWithBase32String(bad).has_value()) << bad;
    }
}

TEST(NSDataExtensionTest, COBS) {
    // 254 non-zero bytes are the longest run that one COBS block can hold.
    Bytes run254;
    for (int i = 1; i <= 254; ++i) {
        run254.push_back(static_cast<uint8_t>(i));
    }
    // The code 0xFF stands for 254 data bytes with no zero implied after them, so the run needs
    // just the closing zero and no further block.
    Bytes run254Coded{0xFF};
    run254Coded.insert(run254Coded.end(), run254.begin(), run254.end());
    run254Coded.push_back(0);
    Bytes run255 = run254;
    run255.push_back(0xFF);
    Bytes run255Coded = run254Coded;
    // The 255th byte opens a second block: its code 0x02 replaces the old closing zero, then come
    // the byte itself and a new closing zero.
    run255Coded.back() = 0x02;
    run255Coded.push_back(0xFF);
    run255Coded.push_back(0x00);

    // Each code byte is the distance to the next zero of the plain data. For 11 22 00 33 the first
    // zero is three steps from the start, giving 03 11 22, and the rest gives 02 33. A final zero
    // closes the frame and belongs to the encoded form.
    const std::pair<Bytes, Bytes> cases[] = {
        {{0x00}, {0x01, 0x01, 0x00}},
        {{0x00, 0x00}, {0x01, 0x01, 0x01, 0x00}},
        {{0x11, 0x22, 0x00, 0x33}, {0x03, 0x11, 0x22, 0x02, 0x33, 0x00}},
        {{0x11, 0x22, 0x33, 0x44}, {0x05, 0x11, 0x22, 0x33, 0x44, 0x00}},
        {{0x11, 0x00, 0x00, 0x00}, {0x02, 0x11, 0x01, 0x01, 0x01, 0x00}},
        {run254, run254Coded},
        {run255, run255Coded},
    };
    for (const auto& [plain, coded] : cases) {
        EXPECT_EQ(NSDataExtension::encodeCOBS(plain), coded);
        EXPECT_EQ(NSDataExtension::decodeCOBS(coded), plain);
    }
    // Empty input stays empty and does not even get the closing zero.
    EXPECT_EQ(NSDataExtension::encodeCOBS(Bytes{}), Bytes{});
    EXPECT_EQ(NSDataExtension::decodeCOBS(Bytes{}), Bytes{});
    // The code 5 promises four data bytes, but two follow.
    EXPECT_FALSE(NSDataExtension::decodeCOBS(Bytes{0x05, 0x11, 0x22}).has_value()) << "block longer than input";
}

TEST(NSDataExtensionTest, CrcAndNullTerminatedRanges) {
    // The standard check value of CRC-32 for these nine digits.
    EXPECT_EQ(NSDataExtension::crc32(bytesOf("123456789")), 0xCBF43926u);
    EXPECT_EQ(NSDataExtension::crc32(Bytes{}), 0u);

    // Zeros stand at indexes 2 and 4. The length leaves the zero out, so the search from 0 gives
    // two bytes and the one from 3 gives one.
    const Bytes data{'a', 'b', 0, 'c', 0, 'd'};
    const auto first = NSDataExtension::rangeOfNullTerminatedBytesFrom(data, 0);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->location, 0u);
    EXPECT_EQ(first->length, 2u);
    const auto second = NSDataExtension::rangeOfNullTerminatedBytesFrom(data, 3);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->location, 3u);
    EXPECT_EQ(second->length, 1u);
    // Starting on a zero itself finds an empty range, which is different from finding none.
    EXPECT_EQ(NSDataExtension::rangeOfNullTerminatedBytesFrom(data, 2)->length, 0u);
    EXPECT_FALSE(NSDataExtension::rangeOfNullTerminatedBytesFrom(data, 5)) << "no zero after the start";
    EXPECT_FALSE(NSDataExtension::rangeOfNullTerminatedBytesFrom(data, 6)) << "start beyond the end";
}

} // namespace
