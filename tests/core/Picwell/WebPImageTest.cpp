/*
 * Checks the WebP reader against pictures that PictureMaker encodes on the spot and against
 * hand-written headers. It goes from recognising sixteen header bytes, through decoding at full
 * size with the scale taken from the name, to decoding to a requested size and to input that must
 * yield null. The cases share no state, so they can run in any order.
 */
#include "core/Picwell/WebPImage.h"

#include "server/PictureMaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = server::PictureMaker::Kind;

std::vector<uint8_t> bytesOf(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> make(Kind kind, int width = 40, int height = 30) {
    return server::PictureMaker::make(kind, width, height, 12345).value();
}

TEST(WebPImageTest, RecognisesTheThreeLayoutsFromSixteenBytes) {
    struct Case {
        std::string bytes;
        bool webp;
    };
    // The explicit lengths matter: built from the bare literal, a string would end at the first \0
    // and hold only "RIFF". The fifteen-byte row lacks the last byte of the layout code, and the
    // first row shows that the four size bytes are not checked against the real length.
    const Case cases[] = {
        {std::string("RIFF\x01\x02\x03\x04WEBPVP8 ", 16), true},
        {std::string("RIFF\0\0\0\0WEBPVP8L", 16), true},
        {std::string("RIFF\0\0\0\0WEBPVP8X", 16), true},
        {std::string("RIFF\0\0\0\0WEBPVP8", 15), false},
        {std::string("RIFF\0\0\0\0WEBPVP8Y", 16), false},
        {std::string("RIFF\0\0\0\0WAVEfmt ", 16), false},
        {"", false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(WebPImage::isWebPFormat(bytesOf(test.bytes)), test.webp) << test.bytes.size();
    }
    for (Kind kind : {Kind::WebpLossy, Kind::WebpLossless, Kind::WebpExtended, Kind::WebpAnimated}) {
        EXPECT_TRUE(WebPImage::isWebPFormat(make(kind))) << int(kind);
    }
    EXPECT_FALSE(WebPImage::isWebPFormat(make(Kind::Png)));
}

TEST(WebPImageTest, DecodesEveryLayoutWithTheScaleOfItsName) {
    for (Kind kind : {Kind::WebpLossy, Kind::WebpLossless, Kind::WebpExtended, Kind::WebpAnimated}) {
        const auto data = make(kind, 40, 30);
        auto plain = WebPImage::PWScaledWebPImageForPath("http://h/p/pic.webp", data);
        ASSERT_TRUE(plain) << int(kind);
        EXPECT_EQ(plain->pixelWidth(), 40);
        EXPECT_EQ(plain->pixelHeight(), 30);
        EXPECT_EQ(plain->scale(), 1.0);
        // This holds for WebpAnimated too: an animated file comes back as a still picture here.
        EXPECT_FALSE(plain->isAnimated());

        auto doubled = WebPImage::PWScaledWebPImageForPath("http://h/p/pic@2x.webp", data);
        ASSERT_TRUE(doubled) << int(kind);
        EXPECT_EQ(doubled->scale(), 2.0);
        // Points are pixels divided by the scale: 40 / 2 = 20 and 30 / 2 = 15.
        EXPECT_EQ(doubled->size().width, 20);
        EXPECT_EQ(doubled->size().height, 15);
    }
    // The alpha chunk survives: the left edge is drawn with alpha 64.
    auto alpha = WebPImage::PWScaledWebPImageForPath("a.webp", make(Kind::WebpExtended));
    ASSERT_TRUE(alpha);
    EXPECT_FALSE(alpha->isOpaque());
    EXPECT_NEAR(int(alpha->bitmap()->pixel(0, 10) >> 24), 64, 2);
    // Lossless keeps every pixel exactly.
    auto lossless = WebPImage::PWScaledWebPImageForPath("a.webp", make(Kind::WebpLossless));
    // Made and decoded a second time under another name, so equal bytes require both steps to be
    // repeatable.
    auto again = WebPImage::PWScaledWebPImageForPath("b.webp", make(Kind::WebpLossless));
    ASSERT_TRUE(lossless && again);
    EXPECT_EQ(lossless->pixelBytes(gfx::PixelLayout::RgbaPremultiplied),
              again->pixelBytes(gfx::PixelLayout::RgbaPremultiplied));
}

TEST(WebPImageTest, ScaledVariantDecodesStraightToTheSize) {
    auto small = WebPImage::PWScaledWebPImageForPath("x.webp", make(Kind::WebpLossy, 200, 100), 50, 25);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixelWidth(), 50);
    EXPECT_EQ(small->pixelHeight(), 25);
    // A zero side gives null rather than falling back to the full size.
    EXPECT_FALSE(WebPImage::PWScaledWebPImageForPath("x.webp", make(Kind::WebpLossy), 0, 25));
}

TEST(WebPImageTest, DamagedBytesGiveNothing) {
    auto data = make(Kind::WebpLossy, 64, 64);
    EXPECT_FALSE(WebPImage::PWScaledWebPImageForPath("x.webp", std::span(data).first(data.size() / 2)));
    EXPECT_FALSE(WebPImage::PWScaledWebPImageForPath("x.webp", make(Kind::Jpeg)));
    EXPECT_FALSE(WebPImage::PWScaledWebPImageForPath("x.webp", bytesOf(std::string("RIFF\0\0\0\0WEBPVP8 ", 16))));
}

} // namespace
