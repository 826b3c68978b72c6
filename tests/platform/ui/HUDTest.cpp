// The heads-up display: hiding after a delay on the manual clock (with and without the fade), what happens
// after hiding, finding and hiding the displays of a view, the panel layout of each mode worked out by hand
// with the fixed-metrics face, and touches taken or let through.
#include "platform/ui/HUD.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"
#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace {

using gfx::Rect;
using ui::HUD;

class CountingDelegate : public ui::HUDDelegate {
public:
    int hidden = 0;
    void hudWasHidden(HUD&) override { ++hidden; }
};

class HUDTest : public testsupport::UiTest {
protected:
    std::shared_ptr<ui::Window> window;
    ui::ViewPtr screen;

    void SetUp() override {
        window = showKeyWindow();
        screen = ui::View::create({0, 20, 320, 548});
        window->addSubview(screen);
    }

    // A short text message as the screens show it.
    std::shared_ptr<HUD> textMessage(const std::string& text) {
        auto hud = HUD::showHUDAddedTo(screen, true);
        hud->setMode(HUD::Mode::Text);
        hud->setLabelText(text);
        hud->setMargin(10);
        hud->setYOffset(0);
        hud->setRemoveFromSuperViewOnHide(true);
        return hud;
    }
};

TEST_F(HUDTest, HidesAfterTheDelayAndFadesOut) {
    for (double delay : {1.0, 1.3, 1.5, 4.0}) {
        auto hud = textMessage("已发送");
        auto delegate = std::make_shared<CountingDelegate>();
        hud->setDelegate(delegate);
        int completions = 0;
        hud->setCompletion([&] { ++completions; });
        advanceBy(HUD::kAnimationDuration); // faded in
        EXPECT_EQ(hud->alpha(), 1);
        hud->hide(true, delay);

        advanceBy(delay - 0.01);
        EXPECT_TRUE(hud->isShowing()) << delay;
        EXPECT_EQ(hud->superview(), screen);
        advanceBy(0.01);
        EXPECT_FALSE(hud->isShowing()) << delay;
        EXPECT_EQ(hud->superview(), screen) << "still fading";
        advanceBy(HUD::kAnimationDuration / 2);
        EXPECT_NEAR(hud->layer()->presentation().opacity, 0.5, 0.3);
        advanceBy(HUD::kAnimationDuration / 2);
        EXPECT_FALSE(hud->superview()) << delay;
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(delegate->hidden, 1);
        EXPECT_TRUE(screen->subviews().empty());
    }
}

TEST_F(HUDTest, HidesAfterOnePointThreeSecondsWithoutFade) {
    auto hud = textMessage("网络不给力，请稍后再试");
    int completions = 0;
    hud->setCompletion([&] { ++completions; });
    hud->hide(false, 1.3);
    advanceBy(1.29);
    EXPECT_EQ(hud->superview(), screen);
    advanceBy(0.01);
    EXPECT_FALSE(hud->superview());
    EXPECT_EQ(hud->alpha(), 0);
    EXPECT_EQ(completions, 1);
    advanceBy(5);
    EXPECT_EQ(completions, 1); // once
}

TEST_F(HUDTest, KeptWhenNotRemovedOnHideAndShownAgainDuringTheFade) {
    auto hud = HUD::showHUDAddedTo(screen, false);
    hud->hide(false);
    EXPECT_EQ(hud->superview(), screen); // hidden, not removed
    EXPECT_EQ(hud->alpha(), 0);

    // Shown again while it fades: it stays.
    hud->setRemoveFromSuperViewOnHide(true);
    hud->show(false);
    hud->hide(true);
    advanceBy(0.1);
    hud->show(true);
    advanceBy(1);
    EXPECT_EQ(hud->superview(), screen);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_EQ(hud->alpha(), 1);
}

TEST_F(HUDTest, DisplayThatIsGoneFiresNoTimer) {
    auto hud = textMessage("a");
    int completions = 0;
    hud->setCompletion([&] { ++completions; });
    hud->hide(true, 1.3);
    hud->removeFromSuperview();
    hud.reset();
    advanceBy(2);
    EXPECT_EQ(completions, 0);
}

TEST_F(HUDTest, FoundHiddenAndRemovedThroughTheirView) {
    EXPECT_FALSE(HUD::hideHUDForView(*screen, false));
    auto first = HUD::showHUDAddedTo(screen, false);
    auto other = ui::View::create({0, 0, 10, 10});
    screen->addSubview(other);
    auto second = HUD::showHUDAddedTo(screen, false);
    second->setTag(12345);
    EXPECT_EQ(HUD::HUDForView(*screen), second);
    EXPECT_EQ(HUD::allHUDsForView(*screen), (std::vector<std::shared_ptr<HUD>>{first, second}));
    EXPECT_EQ(std::dynamic_pointer_cast<HUD>(screen->viewWithTag(12345)), second);
    EXPECT_EQ(first->frame(), Rect(0, 0, 320, 548)); // it covers the view

    EXPECT_TRUE(HUD::hideHUDForView(*screen, false)); // the top-most
    EXPECT_FALSE(second->superview());
    EXPECT_EQ(HUD::HUDForView(*screen), first);

    HUD::showHUDAddedTo(screen, false);
    EXPECT_EQ(HUD::hideAllHUDsForView(*screen, true), 2u);
    advanceBy(HUD::kAnimationDuration);
    EXPECT_TRUE(HUD::allHUDsForView(*screen).empty());
    EXPECT_EQ(screen->subviews(), (std::vector<ui::ViewPtr>{other}));
}

TEST_F(HUDTest, PanelLayoutOfEachMode) {
    gfx::FontRegistry::FixedFaceScope fixed;
    // Bold 16 of the fixed face: narrow letters 8, wide characters 16, lines 20 high.
    struct Case {
        const char* name;
        Rect frame;
        HUD::Mode mode;
        const char* label;
        double margin;
        Rect panel, indicator, label_;
    };
    const Case cases[] = {
        // Text only in a 320 x 140 strip, margin 10: the label and its margins.
        {"text", {0, 0, 320, 140}, HUD::Mode::Text, "abcd", 10, {134, 50, 52, 40}, {}, {144, 60, 32, 20}},
        // The download ring of a photo page: 140 x 140, a 37-point ring over "加载中".
        {"ring",
         {0, 0, 140, 140},
         HUD::Mode::AnnularDeterminate,
         "加载中",
         20,
         {26, 20, 88, 101},
         {52, 40, 37, 37},
         {46, 81, 48, 20}},
        {"spinner", {0, 0, 320, 200}, HUD::Mode::Indeterminate, "", 20, {122, 62, 77, 77}, {142, 82, 37, 37}, {}},
    };
    for (const auto& c : cases) {
        auto hud = HUD::create(c.frame);
        hud->setMode(c.mode);
        hud->setLabelText(c.label);
        hud->setMargin(c.margin);
        hud->layoutIfNeeded();
        EXPECT_EQ(hud->panelRect(), c.panel) << c.name;
        if (c.mode == HUD::Mode::Text) {
            EXPECT_FALSE(hud->indicator()) << c.name;
        } else {
            ASSERT_TRUE(hud->indicator()) << c.name;
            EXPECT_EQ(hud->indicator()->frame(), c.indicator) << c.name;
        }
        if (*c.label) {
            EXPECT_EQ(hud->label()->frame(), c.label_) << c.name;
        }
    }
}

TEST_F(HUDTest, DetailsSquareMinimumSizeAndOffsets) {
    gfx::FontRegistry::FixedFaceScope fixed;
    auto hud = HUD::create(Rect(0, 0, 200, 300));
    hud->setMode(HUD::Mode::Text);
    hud->setMargin(10);
    hud->setLabelText("ab");                     // 16 x 20
    hud->setDetailsLabelText("abcdef ghijkl m"); // bold 12: 6 a letter; 160 wide lines hold 26 letters
    hud->layoutIfNeeded();
    // Details on one line of 15 letters (90 x 15), 4 below the label.
    EXPECT_EQ(hud->detailsLabel()->frame().size, gfx::Size(90, 15));
    EXPECT_EQ(hud->detailsLabel()->frame().y(), hud->label()->frame().maxY() + HUD::kPadding);
    EXPECT_EQ(hud->panelRect().size, gfx::Size(90 + 20, 20 + 4 + 15 + 20));

    // Long details wrap to the width less four margins.
    hud->setDetailsLabelText("abcdefghij abcdefghij abcdefghij");
    hud->layoutIfNeeded();
    EXPECT_EQ(hud->detailsLabel()->frame().size, gfx::Size(126, 30)); // "abcdefghij abcdefghij " | "abcdefghij"
    EXPECT_EQ(hud->detailsLabel()->numberOfLines(), 0u);

    hud->setDetailsLabelText("");
    hud->setSquare(true);
    hud->layoutIfNeeded();
    EXPECT_EQ(hud->panelRect().size, gfx::Size(40, 40)); // 36 x 40 made square
    hud->setMinSize({150, 50});
    hud->layoutIfNeeded();
    EXPECT_EQ(hud->panelRect().size, gfx::Size(150, 50));
    // The offsets move the panel and its content from the centre.
    hud->setXOffset(-30);
    hud->setYOffset(150 - 25 - 10); // the panel's bottom at the bottom edge less 10
    hud->layoutIfNeeded();
    EXPECT_EQ(hud->panelRect(), Rect(25 - 30, 125 + 115, 150, 50));
    EXPECT_EQ(hud->label()->frame(), Rect(92 - 30, 140 + 115, 16, 20));
}

TEST_F(HUDTest, IndicatorFollowsTheMode) {
    auto hud = HUD::create(Rect(0, 0, 200, 200));
    auto spinner = std::dynamic_pointer_cast<ui::ActivityIndicator>(hud->indicator());
    ASSERT_TRUE(spinner); // indeterminate by default
    EXPECT_EQ(spinner->style(), ui::ActivityIndicator::Style::WhiteLarge);
    EXPECT_TRUE(spinner->isAnimating());

    hud->setMode(HUD::Mode::Determinate);
    EXPECT_FALSE(spinner->superview());
    ASSERT_TRUE(hud->indicator());
    EXPECT_EQ(hud->indicator()->frame().size, gfx::Size(37, 37));
    hud->setProgress(1.7);
    EXPECT_EQ(hud->progress(), 1);
    hud->setProgress(-1);
    EXPECT_EQ(hud->progress(), 0);

    // The sent-message picture: a custom view alone, no margin, a clear panel.
    auto picture = ui::ImageView::create({0, 0, 120, 120});
    hud->setCustomView(picture);
    hud->setMode(HUD::Mode::CustomView);
    hud->setMargin(0);
    hud->setOpacity(0);
    hud->layoutIfNeeded();
    EXPECT_EQ(hud->indicator(), picture);
    EXPECT_EQ(picture->frame(), Rect(40, 40, 120, 120));
    EXPECT_EQ(hud->panelRect(), Rect(40, 40, 120, 120));

    hud->setMode(HUD::Mode::Text);
    EXPECT_FALSE(hud->indicator());
    EXPECT_FALSE(picture->superview());
}

TEST_F(HUDTest, PanelIsDrawnAtItsOpacity) {
    auto hud = HUD::create(Rect(0, 0, 100, 100));
    hud->setMode(HUD::Mode::Text);
    hud->setLabelText("");
    hud->setMinSize({40, 40});
    hud->setMargin(0);
    hud->show(false);
    auto picture = ui::Snapshot::view(*hud, 1);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bitmap()->pixel(5, 5) >> 24, 0u); // outside the panel
    EXPECT_NEAR(double(picture->bitmap()->pixel(50, 50) >> 24), 0.8 * 255, 1);
    EXPECT_EQ(picture->bitmap()->pixel(50, 50) & 0xFFFFFF, 0u); // black
}

TEST_F(HUDTest, TakesTouchesUnlessTurnedOff) {
    auto button = ui::Button::create({100, 100, 100, 44});
    screen->addSubview(button);
    int taps = 0;
    button->addTarget(nullptr, ui::ControlEventTouchUpInside, [&](ui::Control&) { ++taps; });

    auto hud = textMessage("屏蔽成功");
    advanceBy(HUD::kAnimationDuration); // while it fades in, the animation lets touches through
    input().tap({150, 142});
    EXPECT_EQ(taps, 0); // the display covers the screen and keeps the tap
    hud->setUserInteractionEnabled(false);
    input().tap({150, 142});
    EXPECT_EQ(taps, 1);
}

} // namespace
