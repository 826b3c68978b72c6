// The arithmetic the kind cells share: thumbnail addresses and the place line's wrap.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCellFrame.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPlace.h"

#include "tests/KNClasses/Floors/RichText/RichTextFixture.h"

#include <gtest/gtest.h>

namespace {

using Frame = KNNFeedCellFrame;

// The code depends on width divided by height. 700 / 200 = 3.5 is over the limit of 10/3 and gives
// w300h90; 200 / 700 = 0.29 gives the mirrored w90h300; 40 / 200 = 0.2 is narrower still and gets
// m3w300h300. Ratios between, such as 600 / 200 = 3, keep m2w300h300.
TEST(KNNFeedCellFrameTest, ThumbnailSizeCodeFollowsTheSidesRatio) {
    const struct {
        float width;
        float height;
        const char* code;
    } cases[] = {
        {600, 200, "m2w300h300"}, // 3 is below 10/3
        {700, 200, "m3w300h90"},  {40, 200, "m3w300h300"},
        {200, 700, "m3w90h300"},  {0, 0, "m2w300h300"}, // no size: not a number
        {1000, 300, "m3w300h90"}, // in single precision 1000/300 equals the threshold: not below it
        {999, 300, "m2w300h300"},
    };
    for (const auto& c : cases) {
        // The reduced copy is addressed in a folder p beside the original, with the code and
        // q70lt_ put before its name.
        EXPECT_EQ(Frame::transformPhotoURLIfNeeded(c.width, c.height, "http://img/a/b/c.jpg"),
                  std::string("http://img/a/b/p/") + c.code + "q70lt_c.jpg")
            << c.width << "x" << c.height;
    }
}

TEST(KNNFeedCellFrameTest, GuardedFormLeavesReducedCopiesAlone) {
    const std::string reduced = "http://img/a/b/p/m2w300h300q70lt_c.jpg";
    // A size of 700 x 200 would give the m3w300h90 code, so an unchanged address shows that the
    // guard acted and not that both results happen to agree.
    EXPECT_EQ(Frame::transformPhotoURLIfNeededGuarded(700, 200, reduced), reduced);
    EXPECT_EQ(Frame::transformPhotoURLIfNeededGuarded(700, 200, "http://img/a/c.jpg"),
              "http://img/a/p/m3w300h90q70lt_c.jpg");
    // Without a slash there is no folder to put p in, and the address comes back as it was.
    EXPECT_EQ(Frame::transformPhotoURLIfNeeded(700, 200, "nofolder.jpg"), "nofolder.jpg");
}

class KNNFeedCellPlaceLineTest : public testsupport::RichTextTest {
protected:
    static std::shared_ptr<KNNCustomRichText> place(std::string_view name, double width) {
        auto text = std::make_shared<KNNCustomRichText>();
        text->setFontKey(std::string(KNNNewsFeedPlace::kFontKey));
        text->setLineSpace(KNNNewsFeedPlace::kLineSpace);
        text->setTitleText(name, width, 2);
        return text;
    }
};

TEST_F(KNNFeedCellPlaceLineTest, IconFollowsTheLastLineOrWrapsUnderIt) {
    // Edge 46 in a 320 cell: 264 points are available.
    const double edge = 46;
    const auto shortName = place("Cafe", 264);
    const auto line = Frame::placeLine(shortName.get(), edge, 320, 100);
    EXPECT_FALSE(line.iconWrapped);
    // The label starts 7 points under the given top of 100. The button is 15 points wider than the
    // text, for the 3-point gap and the 12-point icon.
    EXPECT_EQ(line.labelFrame, gfx::Rect(46, 107, shortName->width(), shortName->height()));
    EXPECT_EQ(line.iconFrame.x(), std::trunc(edge + shortName->lastLineTopRight().x + 3));
    EXPECT_EQ(line.buttonFrame.width(), std::trunc(shortName->width() + 15));
    EXPECT_EQ(line.height(), std::trunc(shortName->height()));

    // A name whose last line ends less than 15 points before the limit leaves no room for the icon.
    std::shared_ptr<KNNCustomRichText> full;
    // The length that fits depends on the font, so it is searched for. A last line ending after
    // 249 and up to 264 is accepted, because 3 + 12 more points would pass the limit.
    for (size_t letters = 1; letters < 200 && !full; ++letters) {
        auto candidate = place(std::string(letters, 'a'), 264);
        const double right = candidate->lastLineTopRight().x;
        if (right + 3 + 12 > 264 && right <= 264) {
            full = candidate;
        }
    }
    ASSERT_TRUE(full);
    const auto wrapped = Frame::placeLine(full.get(), edge, 320, 100);
    EXPECT_TRUE(wrapped.iconWrapped);
    EXPECT_EQ(wrapped.iconFrame.x(), edge);
    // The wrapped icon adds 14 points to the height, and the tap area stays within the 264 points.
    EXPECT_EQ(wrapped.height(), std::trunc(full->height()) + 14);
    EXPECT_LE(wrapped.buttonFrame.width(), 264);
}

TEST_F(KNNFeedCellPlaceLineTest, MissingNameGivesAnEmptyLineNotACrash) {
    const auto line = Frame::placeLine(nullptr, 11, 320, 60);
    EXPECT_EQ(line.labelFrame.size, gfx::Size());
    EXPECT_FALSE(line.iconWrapped);
}

} // namespace
