/*
 * Draws small view and layer trees off screen and checks the pixels that come out. The tests build
 * a window or a bare view, take a Snapshot, or call renderInContext for the model values, and read
 * single pixels through rgba and near. DemoScreen is a shared scene: one test compares the whole
 * of it with a stored picture, two others hide its upper windows and probe chosen points, so its
 * coordinates, those probes and the stored picture have to change together. The animation tests
 * step the clock with advanceBy between shots. The last tests count drawRect calls and layer
 * changes to check which drawing is skipped.
 */
#include "platform/base/AtomicFile.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TransitionAnimation.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using gfx::Color;
using gfx::Rect;

// Straight 0xRRGGBBAA of one pixel, for readable expectations.
uint32_t rgba(const gfx::ImagePtr& image, int x, int y) {
    // Bitmap pixels are premultiplied with alpha in the top byte, while the result here has red on
    // top. Opaque red is thus 0xffff0000 when written into a bitmap and 0xff0000ff when read back
    // through this function, and a shift of the result by 24 gives the red channel, not alpha.
    const uint32_t p = image->bitmap()->pixel(x, y);
    uint8_t c[4];
    gfx::pixel::unpremultiply(p, c);
    return uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
}

// Compares byte by byte, so it works for either channel order as long as both values use the same
// one. The tolerance is inclusive: at the default of 3, 0x80 matches 0x7d but not 0x7c.
bool near(uint32_t a, uint32_t b, int tolerance = 3) {
    for (int s = 0; s < 32; s += 8) {
        // The bytes are widened to int before the subtraction; left unsigned, a smaller first byte
        // would wrap round instead of giving a negative difference.
        if (std::abs(int((a >> s) & 0xff) - int((b >> s) & 0xff)) > tolerance) {
            return false;
        }
    }
    return true;
}

// Asks the callback for each pixel, so the picture can also be a gradient or stripes. The values
// go into the bitmap as they are, so a callback returning alpha below 255 would have to
// premultiply them itself. The bitmap is made without the opaque argument, and the picture
// therefore counts as one that may hold transparency even when its pixels are all solid; the last
// test relies on that.
gfx::ImagePtr solidImage(int w, int h, const std::function<uint32_t(int, int)>& argb, double scale = 1) {
    auto bitmap = gfx::Bitmap::create(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bitmap->row(y)[x] = argb(x, y);
        }
    }
    return gfx::Image::create(bitmap, scale);
}

// A layer that draws a filled circle: a mask that leaves a round hole.
class CircleLayer : public ui::Layer {
public:
    void drawInContext(gfx::Context& context) override {
        // The black never reaches the screen: as a mask this layer only decides where the masked
        // layer shows, and the stripes keep their own colours inside the circle.
        context.setFillColor(Color::blackColor());
        context.fillEllipseInRect(bounds());
    }
};

// A view with its own drawing: a cross corner to corner.
class CrossView : public ui::View {
public:
    using View::View;
    // Draws from bounds() and ignores the rectangle passed in, so the cross has the same shape
    // whatever part is asked for.
    void drawRect(gfx::Context& context, const Rect&) override {
        context.setStrokeColor(Color::rgb255(200, 30, 30));
        context.setLineWidth(4);
        // The points are taken in pairs, each pair one separate line: top left to bottom right,
        // then top right to bottom left. They are not joined into one path.
        context.strokeLineSegments(
            {{0, 0}, {bounds().width(), bounds().height()}, {bounds().width(), 0}, {0, bounds().height()}});
    }
};

class RenderTest : public testsupport::UiTest {};

// The demo screen: a main window with a bar, cards and decorated views, a dimmed alert-level panel and a
// night overlay above everything.
struct DemoScreen {
    // Kept as members so that a test can hide the alert and the overlay and probe the main
    // window's colours without their tint.
    std::shared_ptr<ui::Window> main, alert, overlay;

    // Lays everything out for a screen of 320 x 568 points. Which window lies on top follows from
    // the window levels set below.
    DemoScreen() {
        main = ui::Window::create();
        // This is 0xeceef2, the value the clipping test expects above the card, and the background
        // that enters the half-strength mix in the group opacity test.
        main->setBackgroundColor(Color::rgb255(236, 238, 242));
        main->makeKeyAndVisible();

        auto bar = ui::View::create(Rect(0, 20, 320, 44));
        bar->setBackgroundColor(Color::rgb255(40, 100, 180));
        bar->layer()->setShadowOpacity(0.5);
        bar->layer()->setShadowOffset({0, 2});
        bar->layer()->setShadowRadius(2);
        main->addSubview(bar);

        // A rounded card with a border; its overhanging child is cut at the rounded corner.
        auto card = ui::View::create(Rect(16, 80, 288, 120));
        card->setBackgroundColor(Color::whiteColor());
        card->layer()->setCornerRadius(10);
        card->layer()->setBorderWidth(1);
        card->layer()->setBorderColor(Color::rgb255(180, 184, 190));
        card->setClipsToBounds(true);
        main->addSubview(card);
        // In the window this child spans x 264 to 324 and y 60 to 120, while the card ends at x
        // 304 and starts at y 80. It sticks out at the top and on the right, and covers the card's
        // top right corner, which is where the clipping test probes.
        auto corner = ui::View::create(Rect(248, -20, 60, 60));
        corner->setBackgroundColor(Color::rgb255(250, 170, 40));
        card->addSubview(corner);
        auto cross = std::make_shared<CrossView>(Rect(16, 16, 88, 88));
        // The cross view has no background, so the card has to show between its strokes.
        cross->setOpaque(false);
        card->addSubview(cross);
        // A picture placed by its content mode.
        auto picture = ui::View::create(Rect(120, 16, 110, 88));
        picture->setBackgroundColor(Color::rgb255(225, 228, 232));
        // The factors keep the channels within a byte: at most 39 * 6 = 234 and 19 * 12 = 228.
        picture->layer()->setContents(solidImage(
            40, 20, [](int x, int y) { return gfx::pixel::argb(255, uint32_t(x * 6), uint32_t(y * 12), 160); }));
        // The 40 x 20 picture grows by the smaller of 110 / 40 and 88 / 20, that is 2.75, to 110 x
        // 55. The view's grey background stays visible in bands of 16.5 points above and below it.
        picture->setContentMode(ui::ContentMode::ScaleAspectFit);
        card->addSubview(picture);

        // Group opacity: two overlapping squares at half alpha show no darker overlap.
        auto pair = ui::View::create(Rect(16, 216, 120, 80));
        pair->setAlpha(0.5);
        main->addSubview(pair);
        for (int i = 0; i < 2; ++i) {
            // The squares lie at 0,0 and 40,20 within the pair, so they overlap from 40,20 to
            // 80,60. The second is added later and covers the first there.
            auto square = ui::View::create(Rect(i * 40, i * 20, 80, 60));
            square->setBackgroundColor(i ? Color::rgb255(30, 150, 90) : Color::rgb255(30, 90, 150));
            pair->addSubview(square);
        }

        // A turned square and a round mask over a striped pattern.
        auto turned = ui::View::create(Rect(170, 226, 60, 60));
        turned->setBackgroundColor(Color::rgb255(120, 60, 170));
        turned->setTransform(gfx::AffineTransform::makeRotation(std::numbers::pi / 8));
        main->addSubview(turned);
        auto stripes = ui::View::create(Rect(244, 216, 70, 70));
        // A tile of ten columns, five red and five white, repeated over the view.
        stripes->setBackgroundColor(Color::patternImage(solidImage(10, 10, [](int x, int) {
            return x < 5 ? gfx::pixel::argb(255, 230, 80, 80) : gfx::pixel::argb(255, 255, 255, 255);
        })));
        auto circle = std::make_shared<CircleLayer>();
        // The mask's frame is in the coordinates of the layer it masks, so it starts at 0,0 and
        // not at the view's place in the window.
        circle->setFrame(Rect(0, 0, 70, 70));
        stripes->layer()->setMask(circle);
        main->addSubview(stripes);

        // A shadowed rounded button shape.
        auto button = ui::View::create(Rect(60, 320, 200, 44));
        button->setBackgroundColor(Color::rgb255(60, 160, 90));
        // Half the height of 44, which makes both ends of the button half circles.
        button->layer()->setCornerRadius(22);
        button->layer()->setShadowOpacity(0.6);
        button->layer()->setShadowOffset({0, 3});
        button->layer()->setShadowRadius(4);
        main->addSubview(button);

        // The alert-level dimmer with its panel.
        alert = ui::Window::create();
        alert->setWindowLevel(ui::kWindowLevelAlert);
        alert->setBackgroundColor(Color::white(0, 0.3));
        auto panel = ui::View::create(Rect(40, 400, 240, 120));
        panel->setBackgroundColor(Color::white(1, 0.95));
        panel->layer()->setCornerRadius(8);
        alert->addSubview(panel);
        alert->setHidden(false);

        // The night overlay: above everything, takes no touches.
        overlay = ui::Window::create();
        // One level above the status bar, so the bar is darkened as well; the clipping test checks
        // this at 5,5.
        overlay->setWindowLevel(ui::kWindowLevelStatusBar + 1);
        overlay->setUserInteractionEnabled(false);
        overlay->setBackgroundColor(Color::rgba(0, 0, 0.1, 0.15));
        overlay->setHidden(false);
    }
};

// The new rendering is written out before the reference is read, so there is a picture to look at
// even when the reference is missing or differs. After an intended change of the scene the stored
// reference has to be replaced too.
TEST_F(RenderTest, DemoScreenMatchesTheReviewedReference) {
    DemoScreen demo;
    const gfx::ImagePtr shot = ui::Snapshot::screen(1);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->pixelWidth(), 320);
    ASSERT_EQ(shot->pixelHeight(), 568);
    // Left in the test's build folder for a person to look at.
    ASSERT_TRUE(ui::Snapshot::writePng(shot, "ui_demo_screen.png"));

    const auto reference = base::AtomicFile::read(testsupport::sourcePath("tests/data/ui/demo_screen.png"));
    ASSERT_TRUE(reference) << "no reference; the rendering is in ui_demo_screen.png";
    const gfx::DecodedBitmap ref = gfx::ImageDecoder::decodeBitmap(*reference);
    // A reference that decodes only in part must stop the test here, and the two size checks after
    // it protect the loop, which reads a fixed 320 x 568 pixels from both bitmaps.
    ASSERT_TRUE(ref.complete());
    ASSERT_EQ(ref.bitmap->width(), 320);
    ASSERT_EQ(ref.bitmap->height(), 568);
    // Antialiasing may differ a little between library versions; shapes may not.
    int off = 0;
    for (int y = 0; y < 568; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Both sides are raw bitmap pixels in the same premultiplied order, so they can be
            // compared without going through rgba.
            if (!near(ref.bitmap->pixel(x, y), shot->bitmap()->pixel(x, y), 8)) {
                ++off;
            }
        }
    }
    // Integer division gives 363 pixels, about 0.2 percent of the screen. That leaves room for
    // differing edges, while a wrong block of 20 x 20 is already 400 pixels and fails.
    EXPECT_LE(off, 320 * 568 / 500) << "see ui_demo_screen.png";
}

TEST_F(RenderTest, GroupOpacityCompositesTheSubtreeOnce) {
    DemoScreen demo;
    demo.overlay->setHidden(true);
    demo.alert->setHidden(true);
    const gfx::ImagePtr shot = ui::Snapshot::screen(1);
    // Inside the first square only, and where the second covers it: the same half-strength green-blue mix
    // with the background would be darker in the overlap if each square were blended on its own.
    const uint32_t second = rgba(shot, 16 + 60, 216 + 40); // overlap: the second square shows
    // Both probes fall on the second square: 60,40 within the pair is in the overlap, 110,70 is
    // beyond the first square's right edge at 80. Half of 30,150,90 over the background
    // 236,238,242 gives 133,194,166, or 0x85c2a6. Blended one by one, the overlap would come out
    // near 82,157,143.
    const uint32_t secondOnly = rgba(shot, 16 + 110, 216 + 70);
    EXPECT_TRUE(near(second, secondOnly)) << std::hex << second << " vs " << secondOnly;
    EXPECT_TRUE(near(secondOnly, 0x85c2a6ff, 2)) << std::hex << secondOnly; // half green over the background
}

TEST_F(RenderTest, ClippingMasksShadowsAndOverlaysShowWhereExpected) {
    DemoScreen demo;
    demo.overlay->setHidden(true);
    demo.alert->setHidden(true);
    const gfx::ImagePtr shot = ui::Snapshot::screen(1);
    // 286,100 lies in the orange child and within the card. At 286,76 the child would still reach
    // up to y 60 if the card did not clip it.
    EXPECT_TRUE(near(rgba(shot, 16 + 270, 80 + 20), 0xfaaa28ff)) << "the overhanging child inside the card";
    EXPECT_TRUE(near(rgba(shot, 16 + 270, 76), 0xeceef2ff)) << "cut off above the card";
    // The card's corner circle is centred at 294,90 with radius 10, and the pixel at 303,81 is
    // almost 13 away from it, so the window's background must show there. The pixel at 10,100 is
    // bare background left of the card.
    EXPECT_TRUE(near(rgba(shot, 16 + 287, 81), rgba(shot, 10, 100))) << "cut at the rounded corner";
    EXPECT_TRUE(near(rgba(shot, 246, 218), rgba(shot, 10, 300))) << "outside the round mask";
    // Either stripe colour is accepted, because the test makes no claim about where the pattern
    // starts.
    EXPECT_TRUE(near(rgba(shot, 244 + 35, 216 + 35), 0xe65050ff) || near(rgba(shot, 244 + 35, 216 + 35), 0xffffffff))
        << "the pattern inside the mask";
    // The button ends at y 364 and its shadow is moved down by 3, so y 366 is outside the button
    // but still in the shadow. The comparison looks at the red byte only.
    const uint32_t underButton = rgba(shot, 160, 366), beside = rgba(shot, 10, 366);
    EXPECT_LT(underButton >> 24, beside >> 24) << "the shadow darkens below the button";
    // The wide tolerance accepts channels from 52 to 132. It tells a dark bar from the light
    // window background without fixing the exact look at that point.
    EXPECT_TRUE(near(rgba(shot, 5, 5), 0x5c5c5cff, 40)) << "the status bar";

    demo.overlay->setHidden(false);
    const gfx::ImagePtr night = ui::Snapshot::screen(1);
    // The overlay has no red and an opacity of 0.15, so the background's red falls from 236 to
    // about 201.
    EXPECT_LT(rgba(night, 10, 100) >> 24, rgba(shot, 10, 100) >> 24) << "the overlay darkens the screen";
    EXPECT_LT(rgba(night, 5, 5) >> 24, rgba(shot, 5, 5) >> 24) << "the status bar too";
}

TEST_F(RenderTest, SnapshotsShowThePresentationAndRenderInContextTheModel) {
    auto window = showKeyWindow();
    auto square = ui::View::create(Rect(0, 100, 40, 40));
    square->setBackgroundColor(Color::redColor());
    window->addSubview(square);
    // The model frame jumps to its end value at once, while the presentation moves from x 0 to x
    // 200. After 0.15 of 0.3 seconds on a linear curve the square spans x 100 to 140, so 120 is
    // inside it, and 20 and 220 are where it started and will stop.
    ui::View::animate(0.3, 0, ui::AnimationOptionCurveLinear, [&] { square->setFrame(Rect(200, 100, 40, 40)); });
    advanceBy(0.15);
    const gfx::ImagePtr shot = ui::Snapshot::window(*window, 1);
    EXPECT_EQ(rgba(shot, 120, 120), 0xff0000ffu) << "half way on screen";
    EXPECT_EQ(rgba(shot, 20, 120), 0xffffffffu);
    EXPECT_EQ(rgba(shot, 220, 120), 0xffffffffu);

    auto context = gfx::Context::createImage({320, 568}, false, 1);
    // Draws the same layer tree at the same moment from its model values, without moving the
    // clock, so only the source of the positions differs from the shot above.
    window->layer()->renderInContext(*context);
    const gfx::ImagePtr model = context->image();
    EXPECT_EQ(rgba(model, 220, 120), 0xff0000ffu) << "the model is already at the end";
    EXPECT_EQ(rgba(model, 120, 120), 0xffffffffu);
}

TEST_F(RenderTest, HiddenAndTransparentViewsAndDefaultScaleSnapshots) {
    auto window = showKeyWindow();
    auto hidden = ui::View::create(Rect(0, 0, 50, 50));
    hidden->setBackgroundColor(Color::blackColor());
    hidden->setHidden(true);
    auto clear = ui::View::create(Rect(50, 0, 50, 50));
    clear->setBackgroundColor(Color::blackColor());
    clear->setAlpha(0);
    window->addSubview(hidden);
    window->addSubview(clear);
    // No scale is passed, so the screen's scale of 2 applies and the probes are in pixels: 20,20
    // is the point 10,10 in the hidden view, and 120,20 is the point 60,10 in the transparent one.
    const gfx::ImagePtr shot = ui::Snapshot::view(*window);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pixelWidth(), 640) << "the screen's scale by default";
    EXPECT_DOUBLE_EQ(shot->scale(), 2);
    EXPECT_EQ(rgba(shot, 20, 20), 0xffffffffu);
    EXPECT_EQ(rgba(shot, 120, 20), 0xffffffffu);
}

TEST_F(RenderTest, WritePngRefusesWhatItCannotWrite) {
    testsupport::TempDir dir;
    EXPECT_FALSE(ui::Snapshot::writePng(nullptr, dir / "none.png"));
    auto view = ui::View::create(Rect(0, 0, 4, 4));
    const auto image = ui::Snapshot::view(*view, 1);
    // The parent folder does not exist, and writePng reports failure rather than creating it.
    EXPECT_FALSE(ui::Snapshot::writePng(image, dir / "missing" / "folder.png"));
    ASSERT_TRUE(ui::Snapshot::writePng(image, dir / "ok.png"));
    const auto bytes = base::AtomicFile::read(dir / "ok.png");
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(gfx::ImageDecoder::decodeBitmap(*bytes).complete());
    // A view made without a frame has no area, so the snapshot is null instead of an empty image.
    // The first check of this test covers what writePng does with such a null.
    EXPECT_EQ(ui::Snapshot::view(*ui::View::create(), 1), nullptr) << "nothing to draw into";
}

TEST_F(RenderTest, ALayerFadeDissolvesFromTheLookItHadWhenAdded) {
    auto window = showKeyWindow();
    auto page = ui::View::create(Rect(0, 0, 100, 100));
    page->setBackgroundColor(Color::redColor());
    window->addSubview(page);
    auto fade = ui::TransitionAnimation::create(ui::TransitionType::Fade);
    fade->setDuration(1);
    bool finished = false;
    fade->setDidStop([&](bool f) { finished = f; });
    // The fade has to be added before the colour changes, because it keeps the look of that moment
    // as its starting picture. Added afterwards, it would dissolve from blue to blue.
    page->layer()->addAnimation(fade, "animation");
    page->setBackgroundColor(Color::blueColor());
    advanceBy(0.5);
    // Halfway through, red and blue each count for half: 0x80 in both channels. The next step
    // brings the clock to 1.1 seconds, past the duration, so the stop callback has run.
    EXPECT_TRUE(near(rgba(ui::Snapshot::window(*window, 1), 50, 50), 0x800080ff, 2));
    advanceBy(0.6);
    EXPECT_EQ(rgba(ui::Snapshot::window(*window, 1), 50, 50), 0x0000ffffu);
    EXPECT_TRUE(finished);
}

TEST_F(RenderTest, ViewTransitionsSwapViewsBehindAFlipOrAPush) {
    auto window = showKeyWindow();
    auto container = ui::View::create(Rect(0, 0, 100, 100));
    window->addSubview(container);
    auto front = ui::View::create(container->bounds());
    front->setBackgroundColor(Color::redColor());
    container->addSubview(front);
    auto back = ui::View::create(container->bounds());
    back->setBackgroundColor(Color::greenColor());
    bool done = false;
    ui::View::transition(front, back, 1.0, ui::AnimationOptionTransitionFlipFromLeft | ui::AnimationOptionCurveLinear,
                         [&](bool finished) { done = finished; });
    // The swap in the view tree happens at once, although the front is still drawn for the first
    // half of the turn.
    EXPECT_EQ(container->subviews(), std::vector<ui::ViewPtr>{back});
    EXPECT_EQ(app().hitTest({50, 50}), window) << "the turning view takes no touches";
    advanceBy(0.25); // the front, half as wide
    auto shot = ui::Snapshot::window(*window, 1);
    // The probes are taken at 0.25 and 0.75, on either side of the half turn where the back takes
    // over. The centre shows the side facing the viewer, and the points near the edge show the
    // white window because the turning side is narrowed.
    EXPECT_EQ(rgba(shot, 50, 50), 0xff0000ffu);
    EXPECT_EQ(rgba(shot, 10, 50), 0xffffffffu);
    advanceBy(0.5); // the back, half as wide
    shot = ui::Snapshot::window(*window, 1);
    EXPECT_EQ(rgba(shot, 50, 50), 0x00ff00ffu);
    EXPECT_EQ(rgba(shot, 90, 50), 0xffffffffu);
    advanceBy(0.3);
    EXPECT_TRUE(done);

    auto push = ui::TransitionAnimation::create(ui::TransitionType::Push);
    push->setSubtype(ui::TransitionSubtype::FromRight);
    push->setDuration(1);
    // The container is still green when the push is added, and that is the look that slides out;
    // the blue set on the next line belongs to the incoming one. At half time the border between
    // them is at x 50, so 25 and 75 are well clear of it.
    container->layer()->addAnimation(push, "push");
    back->setBackgroundColor(Color::blueColor());
    advanceBy(0.5); // the old green leaves to the left as the new blue comes from the right
    shot = ui::Snapshot::window(*window, 1);
    EXPECT_EQ(rgba(shot, 25, 50), 0x00ff00ffu);
    EXPECT_EQ(rgba(shot, 75, 50), 0x0000ffffu);
}

TEST_F(RenderTest, AGradientSublayerShadesFromItsStartToItsEnd) {
    auto window = showKeyWindow();
    auto shadow = ui::GradientLayer::create();
    shadow->setFrame(Rect(0, 100, 320, 20));
    // No start or end point is set, so the shading runs from top to bottom. The first row is half
    // black over white, about 0x80, the last is nearly clear, and the rows at 99 and 121 lie
    // outside the layer and must stay untouched.
    shadow->setColors({Color::white(0, 0.5), Color::white(1, 0)});
    window->layer()->addSublayer(shadow);
    const auto shot = ui::Snapshot::window(*window, 1);
    EXPECT_TRUE(near(rgba(shot, 10, 100), 0x818181ff, 8)) << std::hex << rgba(shot, 10, 100); // half black
    EXPECT_TRUE(near(rgba(shot, 10, 119), 0xffffffff, 8));
    const uint32_t middle = rgba(shot, 10, 110) >> 24;
    EXPECT_GT(middle, 0x81u);
    EXPECT_LT(middle, 0xffu);
    EXPECT_EQ(rgba(shot, 10, 99), 0xffffffffu);
    EXPECT_EQ(rgba(shot, 10, 121), 0xffffffffu);
}

TEST_F(RenderTest, AShadowOutlineCastsAShadowEvenUnderClearContent) {
    auto window = showKeyWindow();
    auto frame = ui::View::create(Rect(50, 50, 100, 100));
    frame->setBackgroundColor(std::nullopt);
    frame->layer()->setShadowOpacity(1);
    // With no blur the shadow has hard edges, so exact colours can be expected. Moved down by 10,
    // it covers y 60 to 160 under a view that spans 50 to 150; the probe at 155 is below the view
    // yet in the shadow, and 165 is past both.
    frame->layer()->setShadowRadius(0);
    frame->layer()->setShadowOffset({0, 10});
    window->addSubview(frame);
    auto shot = ui::Snapshot::window(*window, 1);
    EXPECT_EQ(rgba(shot, 100, 155), 0xffffffffu) << "nothing drawn, nothing cast";
    // Without an outline the shadow follows what the layer draws, which here is nothing. The
    // explicit rectangle gives it a shape of its own.
    frame->layer()->setShadowPathRect(frame->bounds());
    shot = ui::Snapshot::window(*window, 1);
    EXPECT_EQ(rgba(shot, 100, 155), 0x000000ffu) << "below the outline";
    EXPECT_EQ(rgba(shot, 100, 100), 0x000000ffu) << "under the clear middle too";
    EXPECT_EQ(rgba(shot, 100, 45), 0xffffffffu) << "moved down by the offset";
    EXPECT_EQ(rgba(shot, 100, 165), 0xffffffffu);
}

TEST_F(RenderTest, GravityPlacesContent) {
    const Rect bounds(10, 10, 100, 50);
    // Fitting scales by the smaller ratio, 50 / 20 = 2.5, to 50 x 50, centred at x 10 + (100 - 50)
    // / 2 = 35. Filling scales by the larger, 100 / 20 = 5, to 100 x 100, centred at y 10 + (50 -
    // 100) / 2 = -15, so it overhangs the bounds. The other two gravities keep the 20 x 20 size.
    EXPECT_EQ(ui::LayerRenderer::gravityRect(ui::ContentsGravity::ResizeAspect, {20, 20}, bounds),
              Rect(35, 10, 50, 50));
    EXPECT_EQ(ui::LayerRenderer::gravityRect(ui::ContentsGravity::ResizeAspectFill, {20, 20}, bounds),
              Rect(10, -15, 100, 100));
    EXPECT_EQ(ui::LayerRenderer::gravityRect(ui::ContentsGravity::BottomRight, {20, 20}, bounds), Rect(90, 40, 20, 20));
    EXPECT_EQ(ui::LayerRenderer::gravityRect(ui::ContentsGravity::Center, {20, 20}, bounds), Rect(50, 25, 20, 20));
}

// A faded plain image view is put down as one picture; what else a faded view draws still makes it one group.
TEST_F(RenderTest, AFadedImageViewShowsItsPictureAndWhatItHoldsAtItsOpacity) {
    class FilledImageView : public ui::ImageView {
    public:
        void drawRect(gfx::Context& context, const Rect& rect) override {
            context.setFillColor(Color::greenColor());
            context.fillRect(rect);
        }
    };
    auto window = showKeyWindow();
    window->setBackgroundColor(Color::whiteColor());
    const auto red = solidImage(8, 8, [](int, int) { return 0xffff0000u; });
    auto round = ui::ImageView::create(Rect(0, 100, 40, 40));
    round->setImage(red);
    round->setAlpha(0.5);
    round->setClipsToBounds(true);
    round->layer()->setCornerRadius(20);
    auto holding = ui::ImageView::create(Rect(50, 100, 40, 40));
    holding->setImage(red);
    holding->setAlpha(0.5);
    auto cover = ui::View::create(Rect(0, 0, 40, 40));
    cover->setBackgroundColor(Color::blueColor());
    holding->addSubview(cover);
    auto drawing = std::make_shared<FilledImageView>();
    // This class inherits no constructor that takes a frame, so the frame is set after
    // construction.
    drawing->setFrame(Rect(100, 100, 40, 40));
    drawing->setImage(red);
    drawing->setAlpha(0.5);
    for (const auto& view : {ui::ViewPtr(round), ui::ViewPtr(holding), ui::ViewPtr(drawing)}) {
        window->addSubview(view);
    }
    const gfx::ImagePtr shot = ui::Snapshot::screen(1);
    EXPECT_TRUE(near(rgba(shot, 20, 120), 0xff8080ffu)) << std::hex << rgba(shot, 20, 120);
    EXPECT_EQ(rgba(shot, 1, 101), 0xffffffffu) << "cut at the round corner";
    // Half blue over white is 0x8080ff. If picture and cover were faded separately, red would
    // shine through and give about 0x8040c0. The same holds for the green below, which would turn
    // from 0x80ff80 to about 0x80c040.
    EXPECT_TRUE(near(rgba(shot, 70, 120), 0x8080ffffu)) << "the cover, not the picture under it, at half strength";
    EXPECT_TRUE(near(rgba(shot, 120, 120), 0x80ff80ffu)) << "what the subclass draws over its picture";
}

// A view that counts its draws and fills itself with its colour.
class CountingView : public ui::View {
public:
    CountingView(const Rect& frame, Color colour) : View(frame), colour_(colour) {}
    void drawRect(gfx::Context& context, const Rect&) override {
        ++draws;
        context.setFillColor(colour_);
        context.fillRect(bounds());
    }
    // Goes up by one for each drawRect call, so a test can tell a view that was skipped from one
    // that was drawn and then covered.
    int draws = 0;

private:
    Color colour_;
};

// Views wholly outside what is drawn are not asked to draw; a sublayer that reaches back in from outside its
// parent's bounds still shows, unless the parent clips it.
TEST_F(RenderTest, WhatLiesOutsideTheClipIsNotDrawn) {
    const auto root = ui::View::create({0, 0, 100, 100});
    root->setBackgroundColor(Color::whiteColor());
    auto add = [](const std::shared_ptr<ui::View>& parent, const Rect& frame, Color colour) {
        auto view = std::make_shared<CountingView>(frame, colour);
        parent->addSubview(view);
        return view;
    };
    const auto inside = add(root, {10, 10, 20, 20}, Color::redColor());
    const auto away = add(root, {200, 10, 20, 20}, Color::redColor());
    const auto edge = add(root, {90, 10, 20, 20}, Color::redColor()); // half in
    const auto holder = ui::View::create({300, 0, 10, 10});
    root->addSubview(holder);
    // The holder is outside the root but does not clip, so it may not be skipped together with its
    // children just because its own bounds are out of sight.
    const auto reaching = add(holder, {-290, 40, 20, 20}, Color::blueColor()); // at 10,40 of the root
    const auto pages = ui::View::create({0, 70, 100, 20});
    pages->setClipsToBounds(true);
    root->addSubview(pages);
    std::vector<std::shared_ptr<CountingView>> page;
    for (int i = 0; i < 3; ++i) {
        // The pages lie side by side at x -100, 0 and 100. The container clips to x 0 to 100, so
        // only the middle one shows at first.
        page.push_back(add(pages, {100.0 * i - 100, 0, 100, 20}, Color::greenColor()));
    }
    const gfx::ImagePtr shot = ui::Snapshot::view(*root, 1);
    EXPECT_EQ(inside->draws, 1);
    EXPECT_EQ(edge->draws, 1);
    EXPECT_EQ(away->draws, 0);
    EXPECT_EQ(reaching->draws, 1);
    EXPECT_EQ(rgba(shot, 20, 50), 0x0000ffffu);
    EXPECT_EQ(rgba(shot, 95, 20), 0xff0000ffu);
    EXPECT_EQ((std::vector<int>{page[0]->draws, page[1]->draws, page[2]->draws}), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(rgba(shot, 50, 80), 0x00ff00ffu);
    // Scrolled in, the page beside is drawn.
    pages->setBounds({100, 0, 100, 20});
    ui::Snapshot::view(*root, 1);
    // With the bounds moved to x 100 the third page is in view and the middle one is out, so the
    // middle page keeps its count of 1 from the first snapshot.
    EXPECT_EQ((std::vector<int>{page[0]->draws, page[1]->draws, page[2]->draws}), (std::vector<int>{0, 1, 1}));
}

// A host draws the window only when the change count moved: every kind of change moves it, drawing does not.
TEST_F(RenderTest, ChangesMoveTheCountAndDrawingDoesNot) {
    const auto window = showKeyWindow();
    const auto view = ui::View::create({10, 10, 40, 40});
    window->addSubview(view);
    const auto extra = ui::Layer::create();
    // The entries run in this order on the same view and build on each other: the sublayer must be
    // added before it can be removed. The view stays hidden after the first entry, and the status
    // bar entry sets the style it already has; both show that the count moves even when the
    // picture would not.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"hidden", [&] { view->setHidden(true); }},
        {"colour", [&] { view->setBackgroundColor(gfx::Color::redColor()); }},
        {"frame",
         [&] {
             view->setFrame({20, 20, 30, 30});
         }},
        {"contents", [&] { view->layer()->setContents(gfx::Image::create(gfx::Bitmap::create(2, 2))); }},
        {"sublayer", [&] { view->layer()->addSublayer(extra); }},
        {"removed", [&] { extra->removeFromSuperlayer(); }},
        {"drawing asked", [&] { view->setNeedsDisplay(); }},
        {"layout asked", [&] { view->setNeedsLayout(); }},
        {"status bar",
         [] {
             ui::Application::sharedInstance().setStatusBarStyle(ui::Application::sharedInstance().statusBarStyle());
         }},
    };
    for (const auto& [what, change] : changes) {
        // This first shot lets layout and drawing left over from the previous entry finish. Only
        // then is the count read, so the second shot shows whether drawing alone moves it.
        ASSERT_TRUE(ui::Snapshot::screen(1));
        const auto drawn = ui::Layer::changeCount();
        ASSERT_TRUE(ui::Snapshot::screen(1));
        EXPECT_EQ(ui::Layer::changeCount(), drawn) << "drawing again after " << what;
        change();
        EXPECT_GT(ui::Layer::changeCount(), drawn) << what;
    }
}

} // namespace

// A view under an opaque picture or colour that covers all that is drawn is not asked to draw; whatever lets
// any of it show (opacity, a pixel of the edge left open, a clip through pixels, a round corner, a picture
// that may hold transparency) draws it, and the pixels come out the same either way.
TEST_F(RenderTest, WhatAnOpaqueSublayerHidesIsNotDrawn) {
    const auto opaqueRed = [] {
        // The third argument marks the bitmap as opaque. Its pixels are the same solid red as in
        // the case made with solidImage, so that mark, not the pixel values, decides whether the
        // view below may be skipped.
        auto bitmap = gfx::Bitmap::create(4, 4, true);
        std::fill_n(bitmap->pixels(), 16, 0xffff0000u);
        return gfx::Image::create(bitmap);
    };
    struct Case {
        const char* what;
        std::function<ui::ViewPtr()> cover;
        Rect clip; // of the holder of both views, in the root
        int draws; // of the view under the cover
    };
    const std::vector<Case> cases = {
        {"an opaque picture",
         [&] {
             // Larger than the clip on all sides: the cover only has to fill what is visible.
             auto v = ui::ImageView::create({-5, -5, 60, 60});
             v->setImage(opaqueRed());
             return v;
         },
         {0, 0, 50, 50},
         0},
        {"an opaque colour",
         [] {
             auto v = ui::View::create({0, 0, 50, 50});
             v->setBackgroundColor(Color::redColor());
             return v;
         },
         {0, 0, 50, 50},
         0},
        {"a picture that may hold transparency",
         [] {
             auto v = ui::ImageView::create({0, 0, 50, 50});
             v->setImage(solidImage(4, 4, [](int, int) { return 0xffff0000u; }));
             return v;
         },
         {0, 0, 50, 50},
         1},
        {"a faded picture",
         [&] {
             auto v = ui::ImageView::create({0, 0, 50, 50});
             v->setImage(opaqueRed());
             v->setAlpha(0.5);
             return v;
         },
         {0, 0, 50, 50},
         1},
        {"a picture short of the edge",
         [&] {
             // At scale 2 the picture is 99 pixels high and leaves the last of the 100 rows open.
             auto v = ui::ImageView::create({0, 0, 50, 49.5});
             v->setImage(opaqueRed());
             return v;
         },
         {0, 0, 50, 50},
         1},
        {"a round corner",
         [] {
             auto v = ui::View::create({0, 0, 50, 50});
             v->setBackgroundColor(Color::redColor());
             v->layer()->setCornerRadius(8);
             return v;
         },
         {0, 0, 50, 50},
         1},
        {"a clip through pixels",
         [] {
             auto v = ui::View::create({0, 0, 50, 50});
             v->setBackgroundColor(Color::redColor());
             return v;
         },
         {0.25, 0, 49.5, 50},
         1},
    };
    for (const auto& c : cases) {
        const auto root = ui::View::create({0, 0, 60, 60});
        root->setBackgroundColor(Color::whiteColor());
        const auto holder = ui::View::create(c.clip);
        // Giving the bounds the same origin as the frame keeps the children at their root
        // coordinates. Without it the 0.25 clip would shift the cover as well, and the case would
        // no longer test the clip edge alone, which falls half a pixel in at scale 2.
        holder->setBounds({c.clip.x(), c.clip.y(), c.clip.width(), c.clip.height()});
        holder->setClipsToBounds(true);
        root->addSubview(holder);
        const auto under = std::make_shared<CountingView>(Rect(0, 0, 50, 50), Color::blueColor());
        // Added before the cover, so it lies beneath it. It is blue, so any part of it that showed
        // through would break the red check below.
        holder->addSubview(under);
        const auto cover = c.cover();
        holder->addSubview(cover);
        const gfx::ImagePtr shot = ui::Snapshot::view(*root, 2);
        EXPECT_EQ(under->draws, c.draws) << c.what;
        if (c.draws == 0) {
            // Left undrawn only where the cover's pixels are all that shows.
            int others = 0;
            // The holder's 50 points are 100 pixels at scale 2; the rest of the 120-pixel shot is
            // the white root and is left out.
            for (int y = 0; y < 100; ++y) {
                for (int x = 0; x < 100; ++x) {
                    others += rgba(shot, x, y) != 0xff0000ffu ? 1 : 0;
                }
            }
            EXPECT_EQ(others, 0) << c.what;
        }
    }
}
