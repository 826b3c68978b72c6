// The small feed-screen pieces the model uses: the time record (measured in place on any thread), the name
// line with its width limit and VIP badge, the widened button and the like bounce.

#include "KNClasses/Floors/NewsFeedModel/Parts/KNCommentToolBarAnimation.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNBigHotAreaButton.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeData.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeLabel.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTitleControl.h"

#include "KLBaseLibs/Categories/NSDateExt.h"
#include "core/Skin/KCResManager.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Snapshot.h"
#include "tests/KNClasses/Floors/NewsFeedModel/FeedModelFixture.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

// Most of these pieces are checked through plain numbers: frames, widths and animation values,
// with the expected text sizes measured by the same TextMeasure and fonts the pieces use. Fonts
// come from the shared KCResManager, so no test depends on a fixed glyph width. Only the time
// label is judged by its pixels, as it has no other visible result.
class KNNewsFeedPartsTest : public testsupport::FeedModelTest {};

// Pixels that are not fully transparent.
size_t inkedPixels(const gfx::ImagePtr& image) {
    // The image must exist and hold a bitmap, as both are dereferenced straight away.
    const auto& bitmap = *image->bitmap();
    size_t count = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            // The top byte of a pixel is its alpha, so opaque black counts as ink and a clear
            // pixel does not. The comparison adds 0 or 1.
            count += (bitmap.pixel(x, y) >> 24) != 0;
        }
    }
    return count;
}

class RecordingTitleDelegate : public KNNTitleControlDelegate {
public:
    // Keeps the ids in order of arrival, so a missing tap, a doubled one and a wrong user all show
    // up in one comparison.
    void nameButtonAction(int64_t userId) override { tapped.push_back(userId); }
    std::vector<int64_t> tapped;
};

TEST_F(KNNewsFeedPartsTest, TimeDataMeasuresOnAWorkerWithoutTheMainThread) {
    // Creates the shared manager on the test's own thread first, so the worker is not the one to
    // set it up.
    KCResManager::sharedInstance();
    KNNTimeData data;
    EXPECT_EQ(data.time(), "");
    EXPECT_EQ(data.iconFrame(), gfx::Rect(0, 1, 12, 12));
    // The main loop is not run while the worker formats: a record that waited for it would never finish.
    auto done = std::async(std::launch::async, [&] { data.setTime(1999); });
    // The limit turns a formatter that waits for the main loop into a failed check at this line.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(data.timeNum(), 1999);
    // The raw value stays 1999, but the text is formatted from whole seconds: 1999 ms is cut, not
    // rounded, to second 1.
    EXPECT_EQ(data.time(), NSDateExt::stringForTimeRelativeForFeed(base::Date(1)).value_or(""));
    const auto font = *KCResManager::sharedInstance()->fontForKey(KNNTimeData::kFontKey);
    const gfx::Size size = gfx::TextMeasure::sizeOfLine(data.time(), font);
    // The text starts at 15, which is the 12 wide icon and a gap of 3; trailingX() adds another 3
    // after the text.
    EXPECT_EQ(data.timeFrame(), gfx::Rect(15, 0, size.width, size.height));
    EXPECT_EQ(data.trailingX(), 15 + size.width + 3);

    KNNTimeData parsed;
    parsed.parserTime(json(R"({"time": 1500})"));
    // 1500 ms is cut to second 1 as well, so the text read from JSON equals the one set from 1999.
    EXPECT_EQ(parsed.time(), data.time());
}

TEST_F(KNNewsFeedPartsTest, TitleControlCutsToItsMaximum) {
    const auto parent = ui::View::create({0, 0, 320, 60});
    // Without a parent view there is no control, since its name button and action label are placed
    // on the parent.
    EXPECT_FALSE(KNNTitleControl::create({0, 0, 200, 20}, nullptr));
    // The smaller of frame and maximum counts: 200 against 150 gives 150. A maximum of 0, or none,
    // means no limit.
    EXPECT_EQ(KNNTitleControl::create({0, 0, 200, 20}, parent, 150)->frame().width(), 150);
    EXPECT_EQ(KNNTitleControl::create({0, 0, 200, 20}, parent, 0)->frame().width(), 200);
    EXPECT_EQ(KNNTitleControl::create({0, 0, 200, 20}, parent)->frame().width(), 200);

    const auto line = KNNTitleControl::create({10, 5, 300, 20}, parent, 150);
    line->setName(std::string(22, 'n') + "x", 180, std::nullopt);
    // The name asks for 180 and gets 150. As the button sits on the parent and not in the control,
    // its frame starts at the control's own origin, (10, 5).
    EXPECT_EQ(line->nameBtn()->frame(), gfx::Rect(10, 5, 150, 20));
    EXPECT_EQ(line->nameBtn()->superview(), parent);
    EXPECT_EQ(line->nameBtn()->titleLabel()->lineBreakMode(), gfx::LineBreakMode::TruncateTail);
}

TEST_F(KNNewsFeedPartsTest, OverflowingActionNarrowsTheNameAndMovesTheVipBadge) {
    const auto parent = ui::View::create({0, 0, 320, 60});
    const auto vip = ui::View::create({0, 0, 35, 14});
    // The badge is never handed to the control; it is found on the parent by this tag, so it has
    // to be there before setName() lays out the line.
    vip->setTag(KNNTitleControl::kVipIconTag);
    parent->addSubview(vip);
    const auto line = KNNTitleControl::create({10, 5, 300, 20}, parent, 150);
    const auto delegate = std::make_shared<RecordingTitleDelegate>();
    line->setTitleControlDelegate(delegate);
    line->setUserId(77);
    const std::string action = "分享了照片";
    line->setName("Someone with a long name", 140, action);

    const double actionWidth =
        gfx::TextMeasure::width(action, *KCResManager::sharedInstance()->fontForKey("_newsFeedPersonAction"));
    // Badge (35), its gap (2.5) and the action text are taken off the 150 first, and the name gets
    // what is left. The action is never shortened here.
    const double nameWidth = 150 - (35 + 2.5) - actionWidth;
    EXPECT_DOUBLE_EQ(line->nameBtn()->frame().width(), nameWidth);
    EXPECT_DOUBLE_EQ(vip->frame().x(), 10 + nameWidth + 2.5);
    // The label starts 7 after the badge's right edge, which lies at 10 + nameWidth + 2.5 + 35.
    EXPECT_EQ(line->desLabel()->frame(), gfx::Rect(37.5 + 10 + nameWidth + 7, 5, actionWidth, 20));
    EXPECT_EQ(line->desLabel()->text(), action);
    EXPECT_EQ(line->desLabel()->superview(), parent);

    line->nameBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(delegate->tapped, std::vector<int64_t>{77});

    line->setFrame({20, 30, 300, 20});
    // Moving the control takes the button along but keeps the narrowed width, even though the new
    // frame is 300 wide.
    EXPECT_EQ(line->nameBtn()->frame(), gfx::Rect(20, 30, nameWidth, 20));
}

TEST_F(KNNewsFeedPartsTest, BigHotAreaButtonDrawsInsideAndTakesTapsOutside) {
    KNNBigHotAreaButton button({0, 0, 60, 40});
    // The background is drawn 9 inside on every side: 60 - 18 = 42 and 40 - 18 = 22. The point (2,
    // 2) lies in that margin and still takes the tap.
    EXPECT_EQ(button.backgroundRectForBounds(button.bounds()), gfx::Rect(9, 9, 42, 22));
    EXPECT_TRUE(button.pointInside({2, 2}, nullptr));
}

TEST_F(KNNewsFeedPartsTest, LikeBounce) {
    const auto bounce = KNCommentToolBarAnimation::animationForLikeIcon();
    EXPECT_EQ(bounce->keyPath(), "transform.scale");
    // The last value is 1.0, so the icon is back at its normal size when the animation is removed.
    EXPECT_EQ(bounce->values(), (std::vector<ui::AnimatableValue>{1.1, 1.5, 0.75, 1.0}));
    EXPECT_EQ(bounce->duration(), 0.5);
    EXPECT_FALSE(bounce->autoreverses());
    EXPECT_TRUE(bounce->isRemovedOnCompletion());
    EXPECT_EQ(bounce->fillMode(), ui::FillMode::Forwards);
    // Compares pointers: each call makes a new animation, so a change to one does not reach
    // another.
    EXPECT_NE(bounce, KNCommentToolBarAnimation::animationForLikeIcon());
}

TEST_F(KNNewsFeedPartsTest, TimeLabelDrawsOnlyWithFontColourAndTime) {
    const auto label = std::make_shared<KNNTimeLabel>(gfx::Rect(0, 0, 120, 16));
    auto data = std::make_shared<KNNTimeData>();
    data->setTime(1500);
    // Time and font are both set by now, so the missing colour alone keeps the first snapshot
    // blank.
    label->setIcon("", data);
    label->setFont(KCResManager::sharedInstance()->fontForKey(KNNTimeData::kFontKey));
    EXPECT_EQ(inkedPixels(ui::Snapshot::view(*label)), 0u) << "no colour yet: nothing drawn";
    label->setTextColor(gfx::Color::blackColor());
    EXPECT_GT(inkedPixels(ui::Snapshot::view(*label)), 0u);
}

} // namespace
