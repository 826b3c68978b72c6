#pragma once
// The scrambling of the contacts upload: the compressed JSON is XORed with a key stream that is built when
// it is used, never stored as one constant. The same routine undoes it, so the API server decodes the
// upload with this header as well. Header only, in a folder of its own that no library compiles, so that the
// server shares the code without the client's libraries.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct KCContactScramble {
    // XORs the bytes with the key stream; applying it twice gives the bytes back.
    static std::vector<uint8_t> apply(std::span<const uint8_t> bytes) {
        const std::array<uint8_t, 16> key = makeKey();
        std::vector<uint8_t> out(bytes.begin(), bytes.end());
        uint8_t carry = key[15];
        for (size_t i = 0; i < out.size(); ++i) {
            // The stream depends on the position and on the key byte before, so that runs of one byte in the
            // compressed text do not show through as runs.
            carry = static_cast<uint8_t>(key[i % key.size()] ^ static_cast<uint8_t>(carry * 31 + (i & 0xff)));
            out[i] ^= carry;
        }
        return out;
    }

private:
    static std::array<uint8_t, 16> makeKey() {
        std::array<uint8_t, 16> key{};
        uint32_t seed = 0x6b76u;
        for (size_t i = 0; i < key.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            key[i] = static_cast<uint8_t>((seed >> 16) & 0xff);
        }
        return key;
    }
};
