// The quick scroll thumb over a screen's scroll view: where it stands for a content offset, when it shows and
// hides, how dragging it scrolls the content, and that only pans starting on it reach it. The screen is
// 320 x 568: H = 548, N = 44, B = 40, so the thumb's top runs from 44 to 433; the visible content height is
// 504 and the content 1504 high, so the content scrolls R = 1000.
#include "KNClasses/Floors/Components/Widgets/KNQuickScrollBar.h"

#include "tests/KNClasses/Floors/Components/Widgets/WidgetsFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr double kTop = 44;
constexpr double kBottom = 433;

class Screen : public ui::ViewController,
               public KNQuickScrollBarDelegate,
               public ui::ScrollViewDelegate,
               public ui::GestureRecognizerDelegate {
public:
    std::shared_ptr<ui::ScrollView> scroll;
    std::unique_ptr<KNQuickScrollBar> bar;

    float distanceFromBottom() override { return 40; }
    void scrollViewDidScroll(ui::ScrollView&) override { bar->handleScrollViewDidScroll(); }
    void scrollViewDidEndDragging(ui::ScrollView&, bool) override { bar->handleScrollViewDidEndDragging(); }
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override {
        return bar->handleGestureRecognizerShouldReceiveTouch(recognizer, touch);
    }

    void build(const std::shared_ptr<Screen>& self) {
        scroll = std::make_shared<ui::ScrollView>(view()->bounds());
        scroll->setContentSize({320, 1504});
        scroll->setDelegate(self);
        view()->addSubview(scroll);
        bar = std::make_unique<KNQuickScrollBar>(self, 44.0f);
        bar->setScrollView(scroll);
        auto pan = ui::PanGestureRecognizer::create([this](ui::PanGestureRecognizer& r) { bar->handlePanGesture(r); });
        pan->setDelegate(self);
        view()->addGestureRecognizer(pan);
    }
};

class KNQuickScrollBarTest : public testsupport::WidgetsTest {
protected:
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();

    void SetUp() override {
        window->setRootViewController(screen);
        screen->build(screen);
    }
    const ui::ButtonPtr& thumb() { return screen->bar->quickScrollButton(); }
    void scrollTo(double y) { screen->scroll->setContentOffset({0, y}); }
    // The middle of the thumb in screen points (the screen's view starts under the status bar).
    gfx::Point thumbMiddle() { return {thumb()->frame().midX(), thumb()->frame().midY() + 20}; }
};

TEST_F(KNQuickScrollBarTest, ThumbFollowsTheContentAndHidesAtEitherEnd) {
    EXPECT_EQ(thumb()->frame(), gfx::Rect(295, kTop, 25, 75));
    EXPECT_EQ(thumb()->alpha(), 0);
    ASSERT_TRUE(thumb()->imageForState(ui::ControlStateNormal));

    scrollTo(500);
    EXPECT_DOUBLE_EQ(thumb()->frame().y(), kTop + (kBottom - kTop) / 2);
    EXPECT_EQ(thumb()->alpha(), 1);

    scrollTo(1000);
    EXPECT_EQ(thumb()->alpha(), 0); // fading out
    scrollTo(250);
    EXPECT_EQ(thumb()->alpha(), 1);
    scrollTo(0);
    EXPECT_EQ(thumb()->alpha(), 0);
}

TEST_F(KNQuickScrollBarTest, HidesTwoSecondsAfterItAppearsOrAfterTheLastDragEnds) {
    scrollTo(500);
    advanceBy(1.5);
    scrollTo(600); // scrolling on does not postpone the hide
    EXPECT_GT(thumb()->frame().y(), kTop + (kBottom - kTop) / 2);
    advanceBy(0.5);
    EXPECT_EQ(thumb()->alpha(), 0);
    advanceBy(1);

    scrollTo(500);
    advanceBy(1.5);
    screen->bar->handleScrollViewDidEndDragging();
    advanceBy(1.9);
    EXPECT_EQ(thumb()->alpha(), 1);
    advanceBy(0.1);
    EXPECT_EQ(thumb()->alpha(), 0);
}

TEST_F(KNQuickScrollBarTest, DraggingTheThumbScrollsTheContent) {
    scrollTo(250); // thumb at 44 + 389 / 4 = 141.25
    const gfx::Point start = thumbMiddle();
    input().down(start);
    for (int step = 1; step <= 10; ++step) {
        input().move(start + gfx::Point{0, 10.0 * step});
        if (step > 1) {
            EXPECT_TRUE(thumb()->isSelected());
        }
    }
    EXPECT_DOUBLE_EQ(thumb()->frame().y(), 241.25);
    EXPECT_NEAR(screen->scroll->contentOffset().y, (241.25 - kTop) * 1000 / (kBottom - kTop), 1e-9);
    input().up();
    EXPECT_FALSE(thumb()->isSelected());

    // Past the end of the track the thumb stays at its end and the content at its last offset.
    const gfx::Point again = thumbMiddle();
    input().drag(again, again + gfx::Point{0, 400});
    EXPECT_EQ(thumb()->frame().y(), kBottom);
    EXPECT_DOUBLE_EQ(screen->scroll->contentOffset().y, 1000);
    input().drag(thumbMiddle(), thumbMiddle() - gfx::Point{0, 600});
    EXPECT_EQ(thumb()->frame().y(), kTop);
    EXPECT_DOUBLE_EQ(screen->scroll->contentOffset().y, 0);
}

TEST_F(KNQuickScrollBarTest, PanStartingOffTheThumbDoesNotReachIt) {
    scrollTo(250);
    screen->scroll->setScrollEnabled(false); // only the thumb could move the content now
    const double before = thumb()->frame().y();
    input().drag({100, 300}, {100, 200});
    EXPECT_EQ(screen->scroll->contentOffset().y, 250);
    EXPECT_EQ(thumb()->frame().y(), before);
    EXPECT_FALSE(thumb()->isSelected());
}

TEST_F(KNQuickScrollBarTest, SkinChangeReloadsTheThumbPictures) {
    const auto light = thumb()->imageForState(ui::ControlStateSelected);
    skin()->changeSkinWithType(KCResManager::kSkinTypeNight);
    advanceBy(KCResManager::kSkinChangeDelay);
    screen->bar->handleChangeSkinAction();
    EXPECT_EQ(thumb()->imageForState(ui::ControlStateNormal), skin()->imageForKey("tes_scrollbar"));
    EXPECT_EQ(thumb()->imageForState(ui::ControlStateSelected), skin()->imageForKey("tes_scrollbar_hl"));
    EXPECT_NE(thumb()->imageForState(ui::ControlStateSelected), light);
}

TEST_F(KNQuickScrollBarTest, ShortContentKeepsTheThumbHidden) {
    screen->scroll->setContentSize({320, 504});
    scrollTo(0);
    scrollTo(10);
    EXPECT_EQ(thumb()->alpha(), 0);
    EXPECT_EQ(thumb()->frame().y(), kTop);
}

} // namespace
