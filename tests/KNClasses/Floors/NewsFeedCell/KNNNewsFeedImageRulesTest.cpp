// Reduced-copy URLs of feed pictures and the fitting of arrived pictures into their frames.

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedImageRules.h"

#include "platform/gfx/Screen.h"

#include <gtest/gtest.h>

namespace {

using Rules = KNNNewsFeedImageRules;

// Checks the picture rules as plain functions: addresses in, addresses out, and pictures fitted to
// a frame given in points. The main screen's scale is global and enters the results, so the
// destructor resets it after each test. The fitting test sets no scale and counts on the 2 that a
// reset leaves.
class KNNNewsFeedImageRulesTest : public ::testing::Test {
protected:
    ~KNNNewsFeedImageRulesTest() override { gfx::Screen::reset(); }
    // Made at scale 1, so the picture's size in points equals its size in pixels.
    static gfx::ImagePtr picture(int w, int h) { return gfx::Image::create(gfx::Bitmap::create(w, h), 1.0); }
};

TEST_F(KNNNewsFeedImageRulesTest, ResizedUrlsByDecidingSide) {
    // Scale 1 keeps the length in the address equal to the one passed in.
    gfx::Screen::setMain(gfx::Screen::kDefaultSize, 1);
    // The value of line picks the side: 0 fixes the width, 1 the height, 2 the shorter side of the
    // initial size, and 3 leaves the address alone. So 600 x 400 gives wh100 and 400 x 600 gives
    // w100h.
    struct Case {
        std::string url;
        int32_t line;
        int32_t length;
        gfx::Size initial;
        std::string expected;
    };
    const Case cases[] = {
        {"a/b/photo.jpg", 0, 100, {}, "a/b/p/m2w100hq85lt_photo.jpg"},
        {"a/b/photo.jpg", 1, 100, {}, "a/b/p/m2wh100q85lt_photo.jpg"},
        {"a/b/photo.jpg", 2, 100, {600, 400}, "a/b/p/m2wh100q85lt_photo.jpg"},
        {"a/b/photo.jpg", 2, 100, {400, 600}, "a/b/p/m2w100hq85lt_photo.jpg"},
        {"a/b/photo.jpg", 2, 100, {0, 400}, "a/b/p/m2w100hq85lt_photo.jpg"},
        // The shorter side is no larger than the target: no reduction.
        {"a/b/photo.jpg", 2, 100, {80, 60}, "a/b/photo.jpg"},
        {"a/b/photo.jpg", 3, 100, {}, "a/b/photo.jpg"},
        {"photo.jpg", 0, 100, {}, "photo.jpg"},
        {"/photo.jpg", 0, 100, {}, "/photo.jpg"},
        {"a/b/photo.jpg", 0, 1, {}, "a/b/photo.jpg"},
        {"", 0, 100, {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rules::buildCompressUrlWithUrl(c.url, c.line, c.length, c.initial), c.expected)
            << c.url << " line " << c.line;
    }
    gfx::Screen::setMain(gfx::Screen::kDefaultSize, 2);
    // The length is in points: 100 at scale 2 asks for 200 pixels.
    EXPECT_EQ(Rules::buildCompressUrlWithUrl("a/b/photo.jpg", 0, 100, {}), "a/b/p/m2w200hq85lt_photo.jpg");
}

TEST_F(KNNNewsFeedImageRulesTest, ResizedNamesWebPAndTheMultiPhotoThumbnail) {
    EXPECT_TRUE(Rules::isCompressedUrl("a/p/m3w300h300q70lt_x.jpg"));
    EXPECT_TRUE(Rules::isCompressedUrl("a/p/m2w200hq85lt_x.jpg"));
    // The size prefix alone is not enough; the name must also lie in a p directory.
    EXPECT_FALSE(Rules::isCompressedUrl("a/m3w300h300q70lt_x.jpg"));
    EXPECT_FALSE(Rules::isCompressedUrl(""));

    EXPECT_EQ(Rules::buildWebPUrl("x.png"), "x.png");
    EXPECT_EQ(Rules::buildWebPUrl("x.gif"), "x.gif");
    EXPECT_EQ(Rules::buildWebPUrl("x.webp"), "x.webp");
    EXPECT_EQ(Rules::buildWebPUrl("x.jpg"), "x.jpg.webp");
    // The check for the ending is case-sensitive, so PNG in capitals gets the suffix although png
    // does not.
    EXPECT_EQ(Rules::buildWebPUrl("x.PNG"), "x.PNG.webp");
    EXPECT_EQ(Rules::buildWebPUrl(""), "");

    EXPECT_EQ(Rules::multibleRealTimeCompressUrl("h/big/x.jpg"), "h/big/p/m3w200h200q70lt_x.jpg");
    // At 1000 x 250 the sides stand 4 to 1 and the cut thumbnail is used; at 1000 x 300, about 3.3
    // to 1, the main picture is.
    const KNNPhotoUrls wide{"h/main/x.jpg", "h/x.jpg", "h/big/x.jpg", 1000, 250};
    EXPECT_EQ(Rules::getMultiblePhotoCompressUrl(wide), "h/big/p/m3w200h200q70lt_x.jpg");
    const KNNPhotoUrls usual{"h/main/x.jpg", "h/x.jpg", "h/big/x.jpg", 1000, 300};
    EXPECT_EQ(Rules::getMultiblePhotoCompressUrl(usual), "h/main/x.jpg");
    // Even at 10 to 1 no thumbnail address is built when the big picture's address is empty.
    const KNNPhotoUrls noMain{"", "h/x.jpg", "", 1000, 100};
    EXPECT_EQ(Rules::getMultiblePhotoCompressUrl(noMain), "h/x.jpg");
}

TEST_F(KNNNewsFeedImageRulesTest, FittingStretchesSmallPicturesAndCutsLargeOnesToTheCentre) {
    // Scale 2: a 100 x 100 picture into 200 x 200 points is stretched to 400 x 400 and returned whole.
    const auto stretched = Rules::zoomImageWithImage(picture(100, 100), 0, {200, 200});
    ASSERT_TRUE(stretched);
    EXPECT_EQ(stretched->pixelWidth(), 400);
    EXPECT_EQ(stretched->pixelHeight(), 400);

    // A 1000 x 500 picture into 100 x 100 points (200 x 200 pixels): scaled by 1/2.5, then the centre cut.
    const auto cut = Rules::zoomImageWithImage(picture(1000, 500), 2, {100, 100});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->pixelWidth(), 200);
    EXPECT_EQ(cut->pixelHeight(), 200);

    const auto same = picture(10, 10);
    // A frame with a zero side hands back the very same picture, not a copy.
    EXPECT_EQ(Rules::zoomImageWithImage(same, 0, {0, 100}), same);
    EXPECT_EQ(Rules::zoomImageWithImage(nullptr, 0, {100, 100}), nullptr);
    EXPECT_EQ(Rules::stretchImageForImage(nullptr, 0, {100, 100}), nullptr);
    // Large enough already: the picture itself.
    const auto large = picture(400, 400);
    // The frame needs 200 x 200 pixels at scale 2, and 400 x 400 covers that.
    EXPECT_EQ(Rules::stretchImageForImage(large, 0, {100, 100}), large);
}

} // namespace
