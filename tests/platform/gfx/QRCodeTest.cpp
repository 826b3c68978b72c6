// QR codes: the encoder's modules and drawing, and the reader over pictures and camera-like BGRA buffers.

#include "platform/gfx/QRCode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using gfx::QRCode;
using gfx::QRReadError;

// This is 42 bytes long: too many for version 2, which holds 32 at level L, and within the 53 of
// version 3.
constexpr std::string_view kProfile = "http://m.kelvor.test/qr/profile/4294967397";

// A 640 x 480 frame, grey, with the code drawn at (x, y) and `side` pixels.
struct Frame {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(640 * 480 * 4, 0xB0);
    // The buffer points into bytes, so the Frame must outlive it.
    gfx::BGRABuffer buffer() const { return {bytes.data(), 640, 480, 640 * 4}; }
    // Nothing is clipped: the code must fit inside 640 x 480 at (x, y), or the copy runs into the
    // next row or past the end.
    void draw(const gfx::Bitmap& code, int x, int y) {
        for (int row = 0; row < code.height(); ++row) {
            std::memcpy(&bytes[(static_cast<size_t>(y + row) * 640 + x) * 4], code.row(row),
                        static_cast<size_t>(code.width()) * 4);
        }
    }
};

TEST(QRCodeTest, TextBecomesTheSmallestCodeAndReadsBack) {
    struct Case {
        std::string text;
        // A side has 17 + 4 * version modules, so versions 1, 2 and 3 give 21, 25 and 29.
        int modules; // level L: version 1 holds 17 bytes, version 3 53
    };
    // 19 bytes of UTF-8 with its character-set mark do not fit version 1.
    const Case cases[] = {{"hello", 21}, {std::string(kProfile), 29}, {"凯沃网 扫一扫", 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto modules = QRCode::encode(c.text);
        ASSERT_TRUE(modules);
        EXPECT_EQ(modules->size, c.modules);
        const auto image = QRCode::image(c.text, 200);
        ASSERT_TRUE(image);
        EXPECT_EQ(QRCode::read(*image), c.text);
    }
    EXPECT_FALSE(QRCode::encode(""));
    // Version 40, the largest, holds 2953 bytes at level L, so 3000 cannot fit.
    EXPECT_FALSE(QRCode::encode(std::string(3000, 'x'))) << "beyond the largest version at level L";
}

TEST(QRCodeTest, LeftoverPixelsAreSplitAsMargin) {
    const auto modules = QRCode::encode("hello"); // 21 modules
    ASSERT_TRUE(modules);
    const auto bitmap = QRCode::render(*modules, 100); // 4 px a module, 16 left: 8 a side
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->pixel(7, 7), 0xFFFFFFFFu);
    EXPECT_EQ(bitmap->pixel(8, 8), 0xFF000000u) << "the finder's corner";
    // The top right finder ends on the last module, so pixel 91 is still black and 92 begins the
    // margin.
    EXPECT_EQ(bitmap->pixel(8 + 21 * 4 - 1, 8), 0xFF000000u);
    EXPECT_EQ(bitmap->pixel(8 + 21 * 4, 8), 0xFFFFFFFFu);
    EXPECT_FALSE(QRCode::render(*modules, 20)) << "smaller than the modules";
}

TEST(QRCodeTest, ABufferIsReadWithinItsCropOnly) {
    const auto code = QRCode::render(*QRCode::encode(kProfile), 240);
    ASSERT_TRUE(code);
    Frame frame;
    frame.draw(*code, 200, 120);
    // The crop is x, y, width, height. It spans 160 to 480 and 80 to 400, which leaves 40 grey
    // pixels around the 240-pixel code on each side.
    EXPECT_EQ(QRCode::read(frame.buffer(), {160, 80, 320, 320}), kProfile);
    Frame blank;
    const struct {
        // The reads run while the table is being built, so each entry already holds its finished
        // result beside the reason expected for it.
        base::Result<std::string> read;
        QRReadError why;
        const char* what;
    } failures[] = {
        {QRCode::read(frame.buffer(), {0, 0, 150, 480}), QRReadError::NoCode, "the code lies outside"},
        {QRCode::read(frame.buffer(), {700, 0, 50, 50}), QRReadError::NoPixels, "a crop off the buffer is empty"},
        {QRCode::read(blank.buffer(), {0, 0, 640, 480}), QRReadError::NoCode, "a blank frame"},
        {QRCode::read(gfx::BGRABuffer{frame.bytes.data(), 640, 480, 100}, {0, 0, 640, 480}), QRReadError::NoPixels,
         "rows shorter than the width"},
    };
    for (const auto& f : failures) {
        // Stops here on an unexpected success, because the next line asks the result for its
        // error.
        ASSERT_FALSE(f.read) << f.what;
        EXPECT_TRUE(f.read.error().is(f.why)) << f.what << ": " << f.read.error();
    }
}

} // namespace
