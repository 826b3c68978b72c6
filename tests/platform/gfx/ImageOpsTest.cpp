/*
 * Runs the image operations on small pictures whose pixels can be named, and on larger gradient
 * cards. grid turns letters into coloured pixels and lettersOf turns the result back into letters,
 * so a turn or mirror is checked as readable text. Where resampling blends pixels, the tests check
 * sizes, single pixels or a mean difference instead.
 */
#include "Samples.h"

#include "platform/gfx/ImageOps.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

using namespace gfx;

namespace {

// A letter and its colour share an index in these two tables, so both must keep the same order and
// length.
const std::string kLetters = "ABCDEF";
const uint32_t kColours[] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00, 0xff00ffff, 0xffff00ff};

// The first row sets the width, so there must be at least one row and none longer than it. Letters
// must come from kLetters, since the result of find is used directly as an index. The pixels are
// stored as written; the orientation is only passed along with them.
ImagePtr grid(const std::vector<std::string>& rows, ImageOrientation o = ImageOrientation::Up, double scale = 1) {
    auto b = Bitmap::create(int(rows[0].size()), int(rows.size()), true);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            b->row(int(y))[x] = kColours[kLetters.find(rows[y][x])];
    return Image::create(b, scale, o);
}

// Reads the stored pixels without regard to the image's orientation. A pixel that matches none of
// the six colours stays '?', so any blending shows up as a mismatch.
std::vector<std::string> lettersOf(const ImagePtr& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        std::string row;
        for (int x = 0; x < image->pixelWidth(); ++x) {
            char c = '?';
            for (size_t i = 0; i < 6; ++i)
                if (image->bitmap()->pixel(x, y) == kColours[i])
                    c = kLetters[i];
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
}

ImagePtr sized(int w, int h, ImageOrientation o = ImageOrientation::Up) {
    return Image::create(gfxtest::testCard(w, h, false), 1, o);
}

} // namespace

TEST(ImageOpsTest, UprightForEveryOrientationAndWithinALimit) {
    struct Case {
        ImageOrientation o;
        std::vector<std::string> expected;
    } cases[] = {
        {ImageOrientation::Up, {"ABC", "DEF"}},
        {ImageOrientation::UpMirrored, {"CBA", "FED"}},
        {ImageOrientation::Down, {"FED", "CBA"}},
        {ImageOrientation::DownMirrored, {"DEF", "ABC"}},
        {ImageOrientation::LeftMirrored, {"AD", "BE", "CF"}},
        {ImageOrientation::Right, {"DA", "EB", "FC"}},
        {ImageOrientation::RightMirrored, {"FC", "EB", "DA"}},
        {ImageOrientation::Left, {"CF", "BE", "AD"}},
    };
    for (const Case& c : cases) {
        // Scale 2 is given so that the checks below can tell a kept scale from the default of 1.
        const ImagePtr up = ImageOps::upright(grid({"ABC", "DEF"}, c.o, 2));
        EXPECT_EQ(lettersOf(up), c.expected) << int(c.o);
        EXPECT_EQ(up->orientation(), ImageOrientation::Up);
        EXPECT_EQ(up->scale(), 2);
    }
    const ImagePtr plain = grid({"ABC", "DEF"});
    EXPECT_EQ(ImageOps::upright(plain), plain); // nothing to do: the same image

    // A camera photo turned on its side, limited to 1024 on its longer side.
    const ImagePtr photo = ImageOps::upright(sized(1500, 1000, ImageOrientation::Right), 1024);
    // The turn makes the photo 1000 x 1500, and the limit shrinks it by 1024 / 1500: the width is
    // 682.67, rounded to 683.
    EXPECT_EQ(photo->pixelWidth(), 683);
    EXPECT_EQ(photo->pixelHeight(), 1024);
    // The picture's top-left (black in the card) ends at the top right when turned clockwise.
    EXPECT_LT(photo->bitmap()->pixel(680, 2) & 0xFFFFFF, 0x101010u);
    // The limit never enlarges: 600 is already below 1024.
    EXPECT_EQ(ImageOps::upright(sized(600, 400), 1024)->pixelWidth(), 600);
}

TEST(ImageOpsTest, ScaleCropsAndOverlay) {
    const ImagePtr card = sized(100, 60);
    const ImagePtr half = ImageOps::scaled(card, 0.5);
    EXPECT_EQ(half->pixelWidth(), 50);
    EXPECT_EQ(half->pixelHeight(), 30);
    const ImagePtr twice = ImageOps::scaled(card->withScale(2), 2, 2); // 50 x 30 points, x2, at scale 2
    EXPECT_EQ(twice->size(), Size(100, 60));
    EXPECT_EQ(twice->pixelWidth(), 200);
    // A factor of zero would leave no pixels, and gives a null image.
    EXPECT_EQ(ImageOps::scaled(card, 0), nullptr);
    EXPECT_EQ(ImageOps::resized(card, Size{10, 20}, 1)->pixelHeight(), 20);

    // Centre crop: scaled to cover, cut around the middle.
    const ImagePtr square = ImageOps::centreCrop(card, 30, 30);
    EXPECT_EQ(square->pixelWidth(), 30);
    EXPECT_EQ(square->pixelHeight(), 30);
    // Covering 30 x 30 takes the larger of 30 / 100 and 30 / 60, so the card shrinks to 50 x 30
    // and loses 10 pixels a side. In source pixels that is x 20 to 80, the rectangle cropped here.
    // The two routes may resample differently, so a mean of 2 levels is allowed.
    EXPECT_LE(gfxtest::meanDifference(
                  *square->bitmap(), *ImageOps::resized(card->cropped(Rect{20, 0, 60, 60}), Size{30, 30}, 1)->bitmap()),
              2.0);

    // The long/wide cut from the top-left corner.
    struct Cut {
        int w, h, outW, outH;
    } cuts[] = {{1000, 100, 200, 100}, {100, 1000, 100, 200}, {100, 150, 100, 150}};
    // The longer side is cut to twice the shorter: 1000 x 100 gives 200 x 100, while 150 is within
    // 2 * 100 and stays.
    for (const Cut& c : cuts) {
        const ImagePtr in = sized(c.w, c.h);
        const ImagePtr out = ImageOps::cornerCrop(in, 2);
        EXPECT_EQ(out->pixelWidth(), c.outW);
        EXPECT_EQ(out->pixelHeight(), c.outH);
        EXPECT_EQ(out->bitmap()->pixel(0, 0), in->bitmap()->pixel(0, 0));
    }
    const ImagePtr normal = sized(100, 150);
    // A picture within the ratio comes back as the same image, not a copy.
    EXPECT_EQ(ImageOps::cornerCrop(normal, 2), normal);

    // The overlay sits centred at its own size.
    auto red = Bitmap::create(10, 10, true);
    // One fill covers the whole 10 x 10 bitmap because its rows follow each other without gaps.
    std::fill_n(red->pixels(), 100, 0xffff0000u);
    auto blue = Bitmap::create(4, 4, true);
    std::fill_n(blue->pixels(), 16, 0xff0000ffu);
    const ImagePtr both = ImageOps::overlay(Image::create(red), Image::create(blue));
    // The blue square starts at (10 - 4) / 2 = 3 and ends at 6, so these four points lie on either
    // side of both its corners.
    EXPECT_EQ(both->bitmap()->pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(both->bitmap()->pixel(3, 3), 0xff0000ffu);
    EXPECT_EQ(both->bitmap()->pixel(6, 6), 0xff0000ffu);
    EXPECT_EQ(both->bitmap()->pixel(7, 7), 0xffff0000u);
}

TEST(ImageOpsTest, ExactTurns) {
    const double pi = std::numbers::pi;
    const ImagePtr g = grid({"ABC", "DEF"});
    // Positive angles turn clockwise. Matching letters also prove that quarter turns move whole
    // pixels, as a blended one would read '?'.
    EXPECT_EQ(lettersOf(ImageOps::rotated(g, -pi / 2)), (std::vector<std::string>{"CF", "BE", "AD"}));
    EXPECT_EQ(lettersOf(ImageOps::rotated(g, pi / 2)), (std::vector<std::string>{"DA", "EB", "FC"}));
    EXPECT_EQ(lettersOf(ImageOps::rotated(g, pi)), (std::vector<std::string>{"FED", "CBA"}));
    EXPECT_EQ(lettersOf(ImageOps::rotated(g, 2 * pi)), (std::vector<std::string>{"ABC", "DEF"}));
    // Any other angle: a canvas that holds the turned picture.
    const ImagePtr turned = ImageOps::rotated(sized(40, 20), pi / 4);
    // At 45 degrees each side needs (40 + 20) * 0.7071 = 42.4 pixels, rounded up to 43. The canvas
    // corner lies outside the turned picture and stays transparent.
    EXPECT_EQ(turned->pixelWidth(), 43);
    EXPECT_EQ(turned->pixelHeight(), 43);
    EXPECT_EQ(turned->bitmap()->pixel(0, 0), 0u);
}
