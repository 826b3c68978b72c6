#pragma once
// Speech-like test audio and a reader of Ogg pages, shared by the audio tests.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace audiotest {

// Voiced syllables: a 140 Hz buzz with two formants, 0.25 s on and 0.1 s off, at `rate`.
inline std::vector<int16_t> speechLike(double seconds, int rate) {
    std::vector<int16_t> out(static_cast<std::size_t>(seconds * rate));
    constexpr double kPi = 3.14159265358979323846;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double cycle = std::fmod(t, 0.35);
        const double envelope = cycle < 0.25 ? std::sin(kPi * cycle / 0.25) : 0.0;
        const double f0 = 140 + 20 * std::sin(2 * kPi * 0.7 * t);
        const double v =
            0.5 * std::sin(2 * kPi * f0 * t) + 0.3 * std::sin(2 * kPi * 700 * t) + 0.2 * std::sin(2 * kPi * 1200 * t);
        out[i] = static_cast<int16_t>(9000 * envelope * v);
    }
    return out;
}

struct OggPage {
    uint8_t flags = 0;
    int64_t granule = 0;
    uint32_t sequence = 0;
    std::vector<std::vector<uint8_t>> packets; // packets that end on this page
};

// Pages of an Ogg byte stream; stops at the first malformed page.
inline std::vector<OggPage> oggPages(std::span<const uint8_t> bytes) {
    std::vector<OggPage> pages;
    std::size_t at = 0;
    std::vector<uint8_t> partial;
    while (at + 27 <= bytes.size() && std::memcmp(bytes.data() + at, "OggS", 4) == 0) {
        OggPage page;
        page.flags = bytes[at + 5];
        for (int i = 7; i >= 0; --i) {
            page.granule = page.granule << 8 | bytes[at + 6 + static_cast<std::size_t>(i)];
        }
        page.sequence =
            static_cast<uint32_t>(bytes[at + 18] | bytes[at + 19] << 8 | bytes[at + 20] << 16 | bytes[at + 21] << 24);
        const std::size_t segments = bytes[at + 26];
        std::size_t body = at + 27 + segments;
        for (std::size_t s = 0; s < segments; ++s) {
            const std::size_t lace = bytes[at + 27 + s];
            partial.insert(partial.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body),
                           bytes.begin() + static_cast<std::ptrdiff_t>(body + lace));
            body += lace;
            if (lace < 255) {
                page.packets.push_back(std::move(partial));
                partial.clear();
            }
        }
        pages.push_back(std::move(page));
        at = body;
    }
    return pages;
}

// Correlation of two signals over their common length, -1..1.
inline double correlation(std::span<const int16_t> a, std::span<const int16_t> b, std::size_t lag = 0) {
    double ab = 0;
    double aa = 0;
    double bb = 0;
    for (std::size_t i = 0; i + lag < b.size() && i < a.size(); ++i) {
        ab += static_cast<double>(a[i]) * b[i + lag];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i + lag]) * b[i + lag];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

} // namespace audiotest
