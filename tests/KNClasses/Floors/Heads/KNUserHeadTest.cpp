#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "tests/KNClasses/Floors/Heads/HeadsFixture.h"

#include "core/Picwell/UIImageViewWebCache.h"

#include <gtest/gtest.h>

namespace headstest {
namespace {

TEST(KNUserHeadUrlTest, RewritesEveryOccurrenceOfTheLastComponent) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://h.test/hdn/xyz.jpg", "http://h.test/hdn/p/m3w150h150q85lt_xyz.jpg"},
        {"http://h.test/a/b/c.jpg", "http://h.test/a/b/p/m3w150h150q85lt_c.jpg"},
        // The last component also stands earlier in the URL: both places change.
        {"http://h.test/c.jpg/x/c.jpg", "http://h.test/p/m3w150h150q85lt_c.jpg/x/p/m3w150h150q85lt_c.jpg"},
        // The query belongs to the last component.
        {"http://h.test/a/c.jpg?w=1", "http://h.test/a/p/m3w150h150q85lt_c.jpg?w=1"},
        // No "/" at all: the whole text is the component.
        {"c.jpg", "p/m3w150h150q85lt_c.jpg"},
        // Nothing after the last "/": nothing to size.
        {"http://h.test/a/", "http://h.test/a/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KNUserHead::getHeadUrl(c.in), c.out) << c.in;
    }
}

TEST(KNUserHeadCropTest, TallPicturesKeepTheTopSquareWidePicturesTheMiddle) {
    // Every pixel tells its own coordinates, so a cut shows where it was taken.
    auto picture = [](int w, int h, double scale) {
        auto bitmap = gfx::Bitmap::create(w, h, true);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                bitmap->row(y)[x] = gfx::pixel::argb(255, x, y, 0);
            }
        }
        return gfx::Image::create(bitmap, scale);
    };
    const struct {
        int w, h;
        double scale;
        int side, left;
    } cases[] = {{100, 160, 1, 100, 0}, {160, 100, 1, 100, 30}, {80, 120, 2, 80, 0}};
    for (const auto& c : cases) {
        auto cut = KNUserHead::squareImage(picture(c.w, c.h, c.scale));
        ASSERT_TRUE(cut);
        EXPECT_EQ(cut->pixelWidth(), c.side) << c.w << "x" << c.h;
        EXPECT_EQ(cut->pixelHeight(), c.side);
        EXPECT_EQ(cut->scale(), 1.0);
        EXPECT_EQ(cut->bitmap()->pixel(0, 0), gfx::pixel::argb(255, c.left, 0, 0));
        EXPECT_EQ(cut->bitmap()->pixel(c.side - 1, c.side - 1),
                  gfx::pixel::argb(255, c.left + c.side - 1, c.side - 1, 0));
    }
    auto square = picture(50, 50, 1);
    EXPECT_EQ(KNUserHead::squareImage(square), square);
    EXPECT_EQ(KNUserHead::squareImage(nullptr), nullptr);
}

class KNUserHeadTest : public HeadsTest {
protected:
    gfx::ImagePtr placeholder = gfx::Image::create(gfx::Bitmap::create(4, 4, true));
};

TEST_F(KNUserHeadTest, AsksForTheResizedCopyAndShowsItsMiddleSquare) {
    auto head = KNUserHead::create({0, 0, 50, 50});
    gfx::ImagePtr delivered;
    head->setImageWithResetURL(
        url("/head/200000001_head.jpg"), {50, 50}, placeholder, [&](const gfx::ImagePtr& image) { delivered = image; },
        nullptr);
    EXPECT_EQ(head->image(), placeholder);
    ASSERT_TRUE(runUntil([&] { return delivered != nullptr; }));

    const std::string asked = "/head/p/m3w150h150q85lt_200000001_head.jpg";
    EXPECT_EQ(host().requestCount(asked), 1u);
    EXPECT_EQ(host().requestCount("/head/200000001_head.jpg"), 0u) << "the URL as given is never loaded";
    // The host ignores the prefix and sends 160 x 120: the head shows the middle 120 x 120.
    auto expected = served(asked)->cropped({20, 0, 120, 120});
    ASSERT_TRUE(head->image());
    EXPECT_TRUE(samePixels(*head->image(), *expected));
    EXPECT_EQ(delivered->pixelWidth(), 160) << "the success block gets the picture as it came";
}

TEST_F(KNUserHeadTest, TallPictureFromTheCacheShowsItsTopSquareThroughAnyLoader) {
    const std::string given = "/h/tall.png?w=100&h=160";
    const std::string asked = "/h/p/m3w150h150q85lt_tall.png?w=100&h=160";
    // Warm the cache through a plain image view, then load a head through the plain binding too.
    auto plain = ui::ImageView::create();
    UIImageViewWebCache::setImageWithURL(plain, url(asked));
    ASSERT_TRUE(runUntil([&] { return plain->image() != nullptr; }));

    auto head = KNUserHead::create({0, 0, 50, 50});
    UIImageViewWebCache::setImageWithURL(head, url(asked), placeholder);
    ASSERT_TRUE(head->image());
    EXPECT_TRUE(samePixels(*head->image(), *served(asked)->cropped({0, 0, 100, 100})));

    // The news feed's loader is the same load.
    auto feedHead = KNUserHead::create({0, 0, 50, 50});
    feedHead->setNewsFeedHeadImageWithResetURL(url(given), {30, 30}, placeholder);
    ASSERT_TRUE(feedHead->image());
    EXPECT_EQ(feedHead->image()->pixelWidth(), 100);
    EXPECT_EQ(host().requestCount(asked), 1u);
}

TEST_F(KNUserHeadTest, FailedLoadKeepsThePlaceholderAndCallsTheFailureBlock) {
    host().failNext("", server::ImageFault::NotFound);
    auto head = KNUserHead::create({0, 0, 50, 50});
    bool failed = false;
    // The loader hears of failures only when it also asked for success.
    head->setImageWithResetURL(
        url("/head/missing.jpg"), {50, 50}, placeholder, [](const gfx::ImagePtr&) {},
        [&](const std::optional<net::Error>&) { failed = true; });
    ASSERT_TRUE(runUntil([&] { return failed; }));
    EXPECT_EQ(head->image(), placeholder);

    // No URL: the placeholder, nothing asked for.
    head->setImageWithResetURL("", {50, 50}, nullptr);
    EXPECT_EQ(head->image(), nullptr);
    EXPECT_EQ(manager->cacheRequestCount(), 0u);
}

} // namespace
} // namespace headstest
