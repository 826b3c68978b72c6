/*
 * Checks the image helpers that turn, scale, crop, round, stretch and overlay pictures. The tests
 * build small bitmaps with known pixels, pass them to the static helpers and read the stored
 * pixels of the result back, so a wrong turn or offset shows up as a wrong letter, colour or
 * alpha. Sizes are in points and bitmaps in pixels, and the scale of an image links the two, which
 * is why many tests check both. The fixture fixes the main screen at scale 2, and the expected
 * numbers of the helpers that use the screen scale depend on that.
 */
#include "core/Skin/UIImageKNAdditions.h"
#include "core/Skin/UIImageWBImage.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gfx::ImageOrientation;
using gfx::ImagePtr;

// Opaque pixels named by letters, so a turned or cut picture can be read back as text.
uint32_t letterPixel(char letter) {
    // Red carries the letter's own code, so no two letters share a pixel and letters() can reverse
    // the mapping. For 'a' (97) the channels are red 97, green 158 and blue 679 & 0xFF = 167.
    const uint32_t v = static_cast<uint8_t>(letter);
    return gfx::pixel::argb(255, v, 255 - v, (v * 7) & 0xFF);
}

// Rows of letters, top to bottom.
ImagePtr lettered(const std::vector<std::string>& rows, double scale = 1.0,
                  ImageOrientation orientation = ImageOrientation::Up) {
    // The first row sets the width, so there must be at least one row, and no later row may be
    // longer or the loop would write past the bitmap's row.
    auto bitmap = gfx::Bitmap::create(int(rows[0].size()), int(rows.size()), true);
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) {
            bitmap->row(int(y))[x] = letterPixel(rows[y][x]);
        }
    }
    return gfx::Image::create(bitmap, scale, orientation);
}

// Reads the bitmap as it is stored and ignores the image's orientation, so a picture that is only
// tagged as turned still reads as unturned. A pixel that matches no lowercase letter exactly, such
// as a blended one, becomes '?', which makes the comparison fail visibly.
std::vector<std::string> letters(const ImagePtr& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        std::string row;
        for (int x = 0; x < image->pixelWidth(); ++x) {
            const uint32_t p = image->bitmap()->pixel(x, y);
            char found = '?';
            for (char c = 'a'; c <= 'z'; ++c) {
                if (letterPixel(c) == p) {
                    found = c;
                }
            }
            row += found;
        }
        rows.push_back(row);
    }
    return rows;
}

// One colour throughout, for tests that look at sizes or coverage. The bitmap is created with the
// same flag as the opaque ones above only when the alpha byte is 0xFF.
ImagePtr filled(int width, int height, uint32_t argb, double scale = 1.0) {
    auto bitmap = gfx::Bitmap::create(width, height, (argb >> 24) == 0xFF);
    // The fill treats the pixels as one run of width x height values. The cast makes the product
    // size_t rather than int.
    std::fill(bitmap->pixels(), bitmap->pixels() + size_t(width) * height, argb);
    return gfx::Image::create(bitmap, scale);
}

// Alpha is the top byte of a pixel: 0 means nothing was drawn there and 255 means it is fully
// covered.
uint8_t alphaAt(const ImagePtr& image, int x, int y) {
    return uint8_t(image->bitmap()->pixel(x, y) >> 24);
}

class UIImageHelpersTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts at screen scale 2, and the
    // destructor puts the screen back so that the setting does not leak into other tests.
    UIImageHelpersTest() { gfx::Screen::setMain(gfx::Screen::kDefaultSize, 2.0); }
    ~UIImageHelpersTest() override { gfx::Screen::reset(); }
};

// The stored picture          a b c
//                             d e f
// shown upright under each orientation (EXIF 1, 3, 8, 6, 2, 4, 5, 7).
struct OrientationCase {
    // Serves two tests: as the turn asked of rotate() and as the tag on the image given to
    // fixOrientation(). Both must lead to the same upright rows.
    ImageOrientation orientation;
    std::vector<std::string> upright;
};
const std::vector<OrientationCase> kOrientations = {
    {ImageOrientation::Up, {"abc", "def"}},
    {ImageOrientation::Down, {"fed", "cba"}},
    {ImageOrientation::Left, {"cf", "be", "ad"}},
    {ImageOrientation::Right, {"da", "eb", "fc"}},
    {ImageOrientation::UpMirrored, {"cba", "fed"}},
    {ImageOrientation::DownMirrored, {"def", "abc"}},
    {ImageOrientation::LeftMirrored, {"ad", "be", "cf"}},
    {ImageOrientation::RightMirrored, {"fc", "eb", "da"}},
};

// Turns untagged pixels, so the result must hold the turn in its bitmap and be tagged Up. A result
// that kept the tag as well would be turned twice when shown.
TEST_F(UIImageHelpersTest, RotateRedrawsTheStoredPixelsForEveryOrientation) {
    const ImagePtr stored = lettered({"abc", "def"});
    for (const auto& c : kOrientations) {
        SCOPED_TRACE(int(c.orientation));
        const ImagePtr turned = UIImageWBImage::rotate(stored, c.orientation);
        ASSERT_TRUE(turned);
        EXPECT_EQ(letters(turned), c.upright);
        EXPECT_EQ(turned->orientation(), ImageOrientation::Up);
        EXPECT_EQ(turned->scale(), 1.0);
    }
    // With nothing to turn, the input itself comes back instead of a copy, and null gives null.
    EXPECT_EQ(UIImageWBImage::rotate(stored, ImageOrientation::Up), stored);
    EXPECT_EQ(UIImageWBImage::rotate(nullptr, ImageOrientation::Right), nullptr);
}

TEST_F(UIImageHelpersTest, FixOrientationMakesAnUprightCopyOrReturnsTheSameImage) {
    for (const auto& c : kOrientations) {
        SCOPED_TRACE(int(c.orientation));
        const ImagePtr image = lettered({"abc", "def"}, 1.0, c.orientation);
        const ImagePtr upright = UIImageKNAdditions::fixOrientation(image);
        EXPECT_EQ(letters(upright), c.upright);
        EXPECT_EQ(upright->orientation(), ImageOrientation::Up);
        // The size of an image already takes its orientation into account: for Right, the 3 x 2
        // stored pixels count as 2 x 3, so making the picture upright must not change the size.
        EXPECT_EQ(upright->size(), image->size());
        if (c.orientation == ImageOrientation::Up) {
            EXPECT_EQ(upright, image);
        }
    }
}

// Quarter and half turns must land on exact pixels, since a blended pixel would read as '?'. The
// rows for 90 and -90 are those of Right and Left in the table above.
TEST_F(UIImageHelpersTest, ImageRotatedTurnsClockwiseForPositiveDegrees) {
    const ImagePtr stored = lettered({"abc", "def"});
    EXPECT_EQ(letters(UIImageWBImage::imageRotated(stored, 90)), (std::vector<std::string>{"da", "eb", "fc"}));
    EXPECT_EQ(letters(UIImageWBImage::imageRotated(stored, -90)), (std::vector<std::string>{"cf", "be", "ad"}));
    EXPECT_EQ(letters(UIImageWBImage::imageRotated(stored, 180)), (std::vector<std::string>{"fed", "cba"}));

    // Any other angle: the canvas is the bounding box of the turned picture.
    const ImagePtr square = filled(10, 10, 0xFF00FF00);
    const ImagePtr turned = UIImageWBImage::imageRotated(square, 45);
    // The diagonal of a 10 x 10 square is about 14.14, and the tolerance of 1 leaves room for
    // rounding to whole pixels.
    EXPECT_NEAR(turned->size().width, 10 * std::sqrt(2.0), 1.0);
    EXPECT_NEAR(turned->size().height, 10 * std::sqrt(2.0), 1.0);
    // The turned square touches the canvas only near the middle of each side, so the corner must
    // stay transparent even though the source is opaque.
    EXPECT_EQ(alphaAt(turned, 0, 0), 0);
    EXPECT_EQ(alphaAt(turned, turned->pixelWidth() / 2, turned->pixelHeight() / 2), 255);
}

// The longer side is brought down to the limit and the other follows: 1000 x 500 with 640 has
// factor 0.64 and gives 640 x 320. A picture whose longer side is at or below the limit is not
// enlarged.
TEST_F(UIImageHelpersTest, ScaleWithMaxSizeKeepsTheAspectUnderTheLimit) {
    struct Case {
        int width, height;
        double max;
        double expectWidth, expectHeight;
        // True where the input image itself must come back, which includes a side exactly equal to
        // the limit.
        bool same;
    };
    const Case cases[] = {
        {1000, 500, 640, 640, 320, false}, {500, 1000, 640, 320, 640, false}, {800, 800, 640, 640, 640, false},
        {600, 400, 640, 600, 400, true},   {640, 640, 640, 640, 640, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const ImagePtr image = filled(c.width, c.height, 0xFF336699);
        const ImagePtr scaled = UIImageWBImage::scaleWithMaxSize(image, c.max);
        EXPECT_EQ(scaled->size(), gfx::Size(c.expectWidth, c.expectHeight));
        EXPECT_EQ(scaled == image, c.same);
        EXPECT_EQ(scaled->scale(), 1.0);
    }
}

TEST_F(UIImageHelpersTest, CameraPictureIsTurnedUprightBeforeItIsScaled) {
    // A portrait photo as the camera stores it: landscape pixels shown turned clockwise.
    auto bitmap = gfx::Bitmap::create(1000, 500, true);
    std::fill(bitmap->pixels(), bitmap->pixels() + 1000 * 500, 0xFF0000FF);
    for (int y = 0; y < 500; ++y) {
        std::fill(bitmap->row(y), bitmap->row(y) + 100, 0xFFFF0000); // the stored left band is the top once upright
    }
    const ImagePtr photo = gfx::Image::create(bitmap, 1.0, ImageOrientation::Right);
    // Upright, the photo is 500 x 1000, so the factor is 0.64 and the result 320 x 640. The red
    // band of 100 stored columns becomes the top 64 rows, which puts row 10 in red and row 320 in
    // blue.
    const ImagePtr ready = UIImageWBImage::rotateAndScaleFromCameraWithMaxSize(photo, 640);
    EXPECT_EQ(ready->size(), gfx::Size(320, 640));
    EXPECT_EQ(ready->orientation(), ImageOrientation::Up);
    EXPECT_EQ(ready->bitmap()->pixel(160, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(ready->bitmap()->pixel(160, 320) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(UIImageHelpersTest, ScalingTable) {
    const ImagePtr image = filled(10, 10, 0xFF808080);
    // Into a size: the screen scale (2).
    const ImagePtr sized = UIImageKNAdditions::scaleImage(image, gfx::Size{20, 10});
    EXPECT_EQ(sized->size(), gfx::Size(20, 10));
    EXPECT_EQ(sized->scale(), 2.0);
    EXPECT_EQ(sized->pixelWidth(), 40);
    // By a factor: a scale-1 canvas.
    const ImagePtr half = UIImageKNAdditions::scaleImage(image, 0.5);
    EXPECT_EQ(half->pixelWidth(), 5);
    EXPECT_EQ(half->scale(), 1.0);
    EXPECT_EQ(UIImageKNAdditions::scaleImageForImage(image, 3.0)->pixelWidth(), 30);
    EXPECT_EQ(UIImageKNAdditions::scaleImage(nullptr, 0.5), nullptr);
}

TEST_F(UIImageHelpersTest, ScaleToSizeFitsAndCentresOnWholePoints) {
    // 200 x 100 into 50 x 50: factor 0.25, drawn 50 x 25 at y = trunc(12.5) = 12.
    const ImagePtr fitted = UIImageKNAdditions::scaleToSize(filled(200, 100, 0xFFFF0000), gfx::Size{50, 50});
    ASSERT_EQ(fitted->size(), gfx::Size(50, 50));
    EXPECT_EQ(fitted->scale(), 1.0);
    EXPECT_EQ(alphaAt(fitted, 25, 11), 0);
    EXPECT_EQ(alphaAt(fitted, 25, 12), 255);
    EXPECT_EQ(alphaAt(fitted, 25, 36), 255);
    EXPECT_EQ(alphaAt(fitted, 25, 37), 0);
    // Enlarging too: 10 x 20 into 40 x 40 is drawn 20 x 40 at x 10.
    const ImagePtr grown = UIImageKNAdditions::scaleToSize(filled(10, 20, 0xFF00FF00), gfx::Size{40, 40});
    EXPECT_EQ(alphaAt(grown, 9, 20), 0);
    EXPECT_EQ(alphaAt(grown, 10, 20), 255);
    EXPECT_EQ(alphaAt(grown, 29, 20), 255);
    EXPECT_EQ(alphaAt(grown, 30, 20), 0);
}

TEST_F(UIImageHelpersTest, CropTable) {
    const ImagePtr image = lettered({"abcd", "efgh", "ijkl"}, 2.0, ImageOrientation::Right);
    // Pixels of the stored bitmap, whatever the orientation; scale 1 and upright.
    const ImagePtr middle = UIImageKNAdditions::getSubImage(image, gfx::Rect{1, 1, 2, 2});
    EXPECT_EQ(letters(middle), (std::vector<std::string>{"fg", "jk"}));
    EXPECT_EQ(middle->scale(), 1.0);
    EXPECT_EQ(middle->orientation(), ImageOrientation::Up);
    // Cut to the bitmap.
    EXPECT_EQ(letters(UIImageKNAdditions::getSubImage(image, gfx::Rect{3, 2, 5, 5})), (std::vector<std::string>{"l"}));
    EXPECT_EQ(UIImageKNAdditions::getSubImage(image, gfx::Rect{10, 10, 2, 2}), nullptr);

    // With a scale: a rectangle with fractions would grow by a pixel; the request is shrunk to keep its size.
    const ImagePtr grid = filled(100, 100, 0xFF123456);
    // From 0.5 to 10.5 the rectangle touches 11 pixels in each direction, but 10 must come out.
    // The scale argument only labels the result, so 10 pixels at scale 2 measure 5 points.
    const ImagePtr exact = UIImageKNAdditions::getSubImage(grid, 2.0, gfx::Rect{0.5, 0.5, 10, 10});
    EXPECT_EQ(exact->pixelWidth(), 10);
    EXPECT_EQ(exact->pixelHeight(), 10);
    EXPECT_EQ(exact->scale(), 2.0);
    EXPECT_EQ(exact->size(), gfx::Size(5, 5));
    // A rectangle of whole numbers must not be shrunk, and its pixel size does not depend on the
    // scale of 3.
    const ImagePtr whole = UIImageKNAdditions::getSubImage(grid, 3.0, gfx::Rect{10, 20, 30, 15});
    EXPECT_EQ(whole->pixelWidth(), 30);
    EXPECT_EQ(whole->pixelHeight(), 15);
}

TEST_F(UIImageHelpersTest, MiddleScaleThumbnailIsCutFromTheCentre) {
    // 200 x 100 (wide), target 50 x 30 at screen scale 2: factor 2 * 30 / 100 = 0.6, scaled to 120 x 60, and
    // 50 x 30 pixels cut at (35, 15).
    auto bitmap = gfx::Bitmap::create(200, 100, true);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            bitmap->row(y)[x] = x < 100 ? 0xFFFF0000 : 0xFF0000FF;
        }
    }
    // The cut starts at ((120 - 50) / 2, (60 - 30) / 2) = (35, 15). The screen scale enters the
    // factor only: the target is cut as 50 x 30 pixels, not 100 x 60.
    const ImagePtr thumb = UIImageKNAdditions::middleScaleImage(gfx::Image::create(bitmap), gfx::Size{50, 30});
    ASSERT_EQ(thumb->pixelWidth(), 50);
    EXPECT_EQ(thumb->pixelHeight(), 30);
    EXPECT_EQ(thumb->scale(), 1.0);
    // The red-blue edge at x 60 of the scaled picture lands at x 25 of the cut.
    EXPECT_EQ(thumb->bitmap()->pixel(23, 15), 0xFFFF0000u);
    // The probes at 23 and 27 stay two pixels away from the edge at 25, to keep clear of colours
    // mixed there by the scaling.
    EXPECT_EQ(thumb->bitmap()->pixel(27, 15), 0xFF0000FFu);

    // A tall picture is scaled by the width: 100 x 300 to 40 x 40 gives factor 0.8 (80 x 240), cut 40 x 40.
    const ImagePtr tall = UIImageKNAdditions::middleScaleImage(filled(100, 300, 0xFF00FF00), gfx::Size{40, 40});
    EXPECT_EQ(tall->pixelWidth(), 40);
    EXPECT_EQ(tall->pixelHeight(), 40);
}

TEST_F(UIImageHelpersTest, SuitableScaleThumbnailTable) {
    struct Case {
        int width, height;
        // In points, while the expected sizes are in pixels at twice that. For 200 x 100 and a 40
        // x 30 target the factor is 2 x 30 / 100 = 0.6, which gives 120 x 60, and 80 x 60 is cut
        // from it.
        gfx::Size target;
        int expectPixelWidth, expectPixelHeight;
        bool same;
    };
    const Case cases[] = {
        // Target not wider than the shorter side: scaled by s x w / W (tall) or s x h / H (wide), 2w x 2h cut.
        {100, 200, {40, 40}, 80, 80, false},
        {200, 100, {40, 30}, 80, 60, false},
        // Wider than the shorter side but not the longer: cut from the picture as it is (and cut to it).
        {30, 100, {50, 50}, 30, 100, false},
        {100, 30, {50, 10}, 100, 20, false},
        // Wider than both sides: the picture itself.
        {100, 60, {120, 120}, 100, 60, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const ImagePtr image = filled(c.width, c.height, 0xFF445566);
        const ImagePtr thumb = UIImageKNAdditions::suitableScaleImage(image, c.target);
        ASSERT_TRUE(thumb);
        EXPECT_EQ(thumb == image, c.same);
        EXPECT_EQ(thumb->pixelWidth(), c.expectPixelWidth);
        EXPECT_EQ(thumb->pixelHeight(), c.expectPixelHeight);
        // An untouched picture keeps its own scale, 1 here, so only newly made thumbnails must
        // carry the screen scale.
        if (!c.same) {
            EXPECT_EQ(thumb->scale(), 2.0);
        }
    }
}

TEST_F(UIImageHelpersTest, MiddleStretchableCapsAreHalfTheSizeInWholePoints) {
    struct Case {
        int width, height;
        double scale;
        // Caps are in points and drop the fraction: 41 pixels at scale 2 are 20.5 points, half of
        // that is 10.25, and the cap is 10. A 1 x 1 image gets caps of 0.
        int left, top;
    };
    const Case cases[] = {{21, 11, 1.0, 10, 5}, {41, 21, 2.0, 10, 5}, {1, 1, 1.0, 0, 0}, {60, 88, 2.0, 15, 22}};
    for (const auto& c : cases) {
        const ImagePtr stretchable =
            UIImageKNAdditions::middleStretchable(filled(c.width, c.height, 0xFFFFFFFF, c.scale));
        EXPECT_EQ(stretchable->leftCapWidth(), c.left);
        EXPECT_EQ(stretchable->topCapHeight(), c.top);
    }
    EXPECT_EQ(UIImageKNAdditions::middleStretchable(nullptr), nullptr);
}

TEST_F(UIImageHelpersTest, RoundedRectClipsTheCorners) {
    const ImagePtr image = filled(40, 40, 0xFFFF0000);
    // The fractions of the requested size are dropped, so 40.7 x 40.2 makes a 40 x 40 canvas.
    const ImagePtr rounded = UIImageKNAdditions::createRoundedRectImage(image, gfx::Size{40.7, 40.2}, 10);
    ASSERT_EQ(rounded->pixelWidth(), 40);
    EXPECT_EQ(rounded->pixelHeight(), 40);
    // The centre of the corner pixel is about 13.4 from the arc's centre at (10, 10), beyond the
    // radius of 10, so it stays clear. The later probes on the straight sides and in the middle
    // must be fully covered.
    EXPECT_EQ(alphaAt(rounded, 0, 0), 0);
    EXPECT_EQ(alphaAt(rounded, 39, 39), 0);
    EXPECT_EQ(alphaAt(rounded, 1, 20), 255);
    EXPECT_EQ(alphaAt(rounded, 20, 20), 255);
    EXPECT_EQ(alphaAt(rounded, 20, 0), 255);

    const ImagePtr square = UIImageKNAdditions::createRoundedRectImage(image, gfx::Size{40, 40}, 0);
    EXPECT_EQ(alphaAt(square, 0, 0), 255);
    // A width of 0.5 drops to 0, which leaves no canvas to draw on, so the result is null.
    EXPECT_EQ(UIImageKNAdditions::createRoundedRectImage(image, gfx::Size{0.5, 40}, 4), nullptr);
}

TEST_F(UIImageHelpersTest, LongPhotosAreCutToTwoToOneFromTheirCorner) {
    struct Case {
        int width, height;
        // Long means more than four times the other side: 401 to 100 counts, exactly 400 to 100
        // does not.
        bool isLong;
        int keptWidth, keptHeight;
    };
    const Case cases[] = {
        {100, 401, true, 100, 200},  {100, 400, false, 100, 200}, {401, 100, true, 200, 100},
        {1000, 100, true, 200, 100}, {100, 1000, true, 100, 200}, {300, 200, false, 300, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto bitmap = gfx::Bitmap::create(c.width, c.height, true);
        std::fill(bitmap->pixels(), bitmap->pixels() + size_t(c.width) * c.height, 0xFF0000FF);
        bitmap->row(0)[0] = 0xFFFF0000; // the top-left corner is kept
        const ImagePtr photo = gfx::Image::create(bitmap);
        EXPECT_EQ(UIImageKNAdditions::isLongwidePhoto(photo), c.isLong);
        // The cut does not depend on isLongwidePhoto(): 100 x 400 is not long but is still cut to
        // 100 x 200, while 300 x 200 is within two to one and keeps its size. A centred cut of
        // 1000 x 100 would start at x 400 and lose the red corner pixel.
        const ImagePtr normal = UIImageKNAdditions::longwidePhotoToNormal(photo);
        EXPECT_EQ(normal->pixelWidth(), c.keptWidth);
        EXPECT_EQ(normal->pixelHeight(), c.keptHeight);
        EXPECT_EQ(normal->bitmap()->pixel(0, 0), 0xFFFF0000u);
    }
    EXPECT_FALSE(UIImageKNAdditions::isLongwidePhoto(nullptr));
}

TEST_F(UIImageHelpersTest, OverlayIsCentredOnTheBase) {
    const ImagePtr base = filled(10, 10, 0xFFFFFFFF, 2.0);
    const ImagePtr mark = filled(4, 4, 0xFFFF0000, 2.0);
    // The base is 5 points wide and the mark 2, so the mark starts at 1.5 points, which is pixel
    // 3, and covers pixels 3 to 6. Unlike in scaleToSize(), the offset is not cut to whole points:
    // at 1 point the mark would start at pixel 2 and turn (2, 2) red.
    const ImagePtr both = UIImageWBImage::image(base, mark);
    EXPECT_EQ(both->size(), gfx::Size(5, 5));
    EXPECT_EQ(both->scale(), 2.0);
    EXPECT_EQ(both->bitmap()->pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(both->bitmap()->pixel(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(both->bitmap()->pixel(3, 3), 0xFFFF0000u);
}

} // namespace
