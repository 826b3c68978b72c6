/*
 * Holds the row loops to the results of the single-pixel helpers, and checks the opacity flag that
 * premultiplying a row returns. The first test runs 65,536 pixels through both routes; the second
 * covers short rows where one pixel, or none, decides the flag.
 */
#include "platform/gfx/PixelRows.h"
#include "platform/gfx/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace gfx;

// The row loops are compiled apart from the per-pixel helpers: every component under every alpha must come out
// as the helpers give it, including components above their alpha, which only hostile or hand-made data holds.
TEST(PixelRowsTest, RowsGiveWhatThePixelHelpersGiveForEveryComponentAndAlpha) {
    std::vector<uint32_t> straight, premultiplied;
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t c = 0; c < 256; ++c) {
            // For a fixed alpha each of the three formulas takes all 256 values as c runs, so
            // every channel meets every alpha. They also differ from one another, so swapped
            // channels would show.
            const uint8_t bgra[4] = {uint8_t(c ^ 0x5a), uint8_t(255 - c), uint8_t(c), uint8_t(a)};
            uint32_t word;
            std::memcpy(&word, bgra, 4);
            straight.push_back(word);
            premultiplied.push_back(a << 24 | c << 16 | (255 - c) << 8 | (c ^ 0x5a));
        }
    }
    std::vector<uint32_t> rows = straight;
    // The row is rewritten in place, which is why straight is kept untouched for the comparison.
    EXPECT_FALSE(pixel::premultiplyBgraRow(rows.data(), int(rows.size())));
    for (size_t i = 0; i < straight.size(); ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(&straight[i]);
        ASSERT_EQ(rows[i], pixel::premultiply(p[2], p[1], p[0], p[3])) << "pixel " << i;
    }

    std::vector<uint8_t> rgba(premultiplied.size() * 4), rgb(premultiplied.size() * 3);
    pixel::unpremultiplyRow(premultiplied.data(), int(premultiplied.size()), rgba.data(), 4);
    pixel::unpremultiplyRow(premultiplied.data(), int(premultiplied.size()), rgb.data(), 3);
    for (size_t i = 0; i < premultiplied.size(); ++i) {
        uint8_t expected[4];
        pixel::unpremultiply(premultiplied[i], expected);
        ASSERT_EQ(0, std::memcmp(&rgba[i * 4], expected, 4)) << "pixel " << i;
        // The three-byte form drops alpha, so it must equal the first three bytes of the helper's
        // result.
        ASSERT_EQ(0, std::memcmp(&rgb[i * 3], expected, 3)) << "pixel " << i;
    }
}

TEST(PixelRowsTest, ARowIsOpaqueOnlyWhenEveryPixelIs) {
    std::vector<uint32_t> row(37, 0xff102030u);
    EXPECT_TRUE(pixel::premultiplyBgraRow(row.data(), int(row.size())));
    // The previous call wrote into the row, so it is filled again.
    row.assign(37, 0xff102030u);
    // The one translucent pixel is the last and barely so, which catches a loop that skips its
    // tail.
    row[36] = 0xfe102030u;
    EXPECT_FALSE(pixel::premultiplyBgraRow(row.data(), int(row.size())));
    // An empty row has no translucent pixel and counts as opaque.
    EXPECT_TRUE(pixel::premultiplyBgraRow(row.data(), 0));
}
