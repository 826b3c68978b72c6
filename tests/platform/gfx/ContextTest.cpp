#include "Samples.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/HalvedCopies.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/TextDrawing.h"
#include "tests/support/TempDir.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <vector>

using namespace gfx;

namespace {

constexpr double kPi = std::numbers::pi;

uint32_t px(const Context& c, int x, int y) {
    return c.pixels()[size_t(y) * c.bytesPerRow() / 4 + x];
}
uint32_t alphaOf(uint32_t p) {
    return p >> 24;
}

// A 5 x 5 picture: corners red, edges green, the centre blue.
ImagePtr ninePatch() {
    auto b = Bitmap::create(5, 5, true);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool edgeX = x != 2, edgeY = y != 2;
            b->row(y)[x] = edgeX && edgeY ? 0xffff0000u : (edgeX || edgeY) ? 0xff00ff00u : 0xff0000ffu;
        }
    return Image::create(b);
}

// The scene of the reference rendering: one of each kind of drawing the client does.
std::unique_ptr<Context> drawScene() {
    auto c = Context::createImage(Size{200, 150}, false, 2);
    c->setFillColor(Color::rgb255(245, 243, 238));
    c->fillRect(Rect{0, 0, 200, 150});

    // A glossy bar: rounded clip and an axial shading from a function.
    {
        Context::StateGuard g(*c);
        c->clipToRoundedRect(Rect{10, 10, 120, 24}, 8);
        c->drawAxialShading(
            Point{0, 10}, Point{0, 34}, [](double t) { return Color::hsb(0.58, 0.8, 1.0 - 0.5 * t); }, false, false);
    }
    // A stroked path: lines, a quadratic curve and an arc; round caps and joins.
    c->setStrokeColor(Color::rgb255(200, 40, 40));
    c->setLineWidth(3);
    c->setLineCap(LineCap::Round);
    c->setLineJoin(LineJoin::Round);
    c->beginPath();
    c->moveTo(Point{140, 30});
    c->lineTo(Point{160, 12});
    c->quadCurveTo(Point{190, 10}, Point{190, 40});
    c->addArc(Point{175, 40}, 15, 0, kPi / 2, false);
    c->strokePath();
    // A dashed line and an antialiasing switch.
    c->setStrokeColor(Color::blackColor());
    c->setLineWidth(1);
    c->setLineDash(0, {4, 2});
    c->strokeLineSegments({Point{10, 45}, Point{190, 45}});
    c->setLineDash(0, {});
    c->setShouldAntialias(false);
    c->strokeLineSegments({Point{10, 49.5}, Point{190, 52.5}});
    c->setShouldAntialias(true);

    // Many rectangles in one path, filled once.
    c->setFillColor(Color(1, 0.8, 0, 0.6));
    c->beginPath();
    c->addRects({Rect{10, 58, 30, 10}, Rect{25, 63, 30, 10}, Rect{45, 58, 20, 15}});
    c->fillPath();

    // A translucent ellipse with a shadow below and to the right.
    {
        Context::StateGuard g(*c);
        c->setShadow(Size{3, 3}, 4, Color(0, 0, 0, 0.5));
        c->setFillColor(Color(0.2, 0.6, 0.2, 0.8));
        c->fillEllipseInRect(Rect{75, 56, 40, 24});
    }
    // A pattern colour: a 4 x 4 checker at scale 2 tiled over a rectangle.
    {
        auto checker = Bitmap::create(4, 4, true);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                checker->row(y)[x] = ((x / 2 + y / 2) % 2) ? 0xff3060c0u : 0xffe0e8f0u;
        Context::StateGuard g(*c);
        c->translate(125, 56);
        c->setFillColor(Color::patternImage(Image::create(checker, 2)));
        c->fillRect(Rect{0, 0, 30, 24});
    }
    // A stretchable button image with caps, and the same picture tiled.
    c->setInterpolationQuality(InterpolationQuality::None);
    c->drawImage(*ninePatch()->stretchable(2, 2), Rect{165, 56, 28, 24});
    c->drawImage(*ninePatch()->resizable(EdgeInsets{2, 2, 2, 2}, ResizingMode::Tile), Rect{10, 85, 40, 20});
    c->setInterpolationQuality(InterpolationQuality::Default);

    // A photo-like picture drawn scaled, then a hole punched with the clear blend mode.
    c->drawImage(*Image::create(gfxtest::testCard(64, 48, false)), Rect{60, 85, 64, 48});
    {
        Context::StateGuard g(*c);
        c->setBlendMode(BlendMode::Clear);
        c->fillEllipseInRect(Rect{84, 101, 16, 16});
    }
    // A mask: a soft disc of alpha through which a solid colour shows.
    {
        auto disc = Bitmap::create(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const double d = std::hypot(x - 15.5, y - 15.5) / 16;
                const uint8_t a = uint8_t(std::clamp(1 - d, 0.0, 1.0) * 255);
                disc->row(y)[x] = pixel::premultiply(0, 0, 0, a);
            }
        Context::StateGuard g(*c);
        c->clipToMask(Rect{135, 90, 40, 40}, *Image::create(disc));
        c->setFillColor(Color::rgb255(120, 0, 160));
        c->fillRect(Rect{130, 85, 50, 50});
    }
    // Outlined rounded rectangle and rectangle with a given width.
    c->setStrokeColor(Color::darkGrayColor());
    c->beginPath();
    c->addRoundedRect(Rect{10, 112, 40, 28}, 6);
    c->strokePath();
    c->strokeRect(Rect{180, 112, 14, 28}, 2);
    return c;
}

} // namespace

TEST(ContextTest, SceneMatchesReviewedReference) {
    auto c = drawScene();
    const ImagePtr image = c->image();
    ASSERT_EQ(image->pixelWidth(), 400);
    ASSERT_EQ(image->pixelHeight(), 300);
    const auto png = ImageEncoder::png(*image);
    ASSERT_TRUE(png);
    // Left in the test's build folder for a person to look at.
    std::ofstream("context_scene.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), long(png->size()));

    std::ifstream in(testsupport::sourcePath("tests/data/gfx/context_scene.png"), std::ios::binary);
    ASSERT_TRUE(in) << "no reference; the rendering is in context_scene.png";
    const gfxtest::Bytes reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const DecodedBitmap ref = ImageDecoder::decodeBitmap(reference);
    ASSERT_TRUE(ref.complete());
    ASSERT_EQ(ref.bitmap->width(), 400);
    // Small differences in antialiasing between library versions are allowed; shapes are not.
    int off = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            for (int s = 0; s < 32; s += 8)
                if (std::abs(int((ref.bitmap->pixel(x, y) >> s) & 0xFF) -
                             int((image->bitmap()->pixel(x, y) >> s) & 0xFF)) > 8) {
                    ++off;
                    break;
                }
    EXPECT_LE(off, 400 * 300 / 500) << "see context_scene.png";
    EXPECT_LT(gfxtest::meanDifference(*ref.bitmap, *image->bitmap()), 0.5);
}

TEST(ContextTest, StretchableCapsKeepCornersAndStretchTheMiddle) {
    struct Case {
        ImagePtr image;
        Rect rect;
    } cases[] = {
        {ninePatch()->stretchable(2, 2), Rect{0, 0, 12, 9}},
        {ninePatch()->resizable(EdgeInsets{2, 2, 2, 2}, ResizingMode::Stretch), Rect{0, 0, 12, 9}},
        {ninePatch()->resizable(EdgeInsets{2, 2, 2, 2}, ResizingMode::Tile), Rect{0, 0, 12, 9}},
    };
    for (const Case& k : cases) {
        auto c = Context::createImage(Size{12, 9}, false, 1);
        c->setInterpolationQuality(InterpolationQuality::None);
        c->drawImage(*k.image, k.rect);
        for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {10, 0}, {11, 8}, {0, 7}})
            EXPECT_EQ(px(*c, x, y), 0xffff0000u) << x << "," << y; // corners kept at 2 x 2
        EXPECT_EQ(px(*c, 6, 0), 0xff00ff00u);                      // top edge stretched
        EXPECT_EQ(px(*c, 0, 4), 0xff00ff00u);                      // left edge stretched
        for (auto [x, y] : {std::pair{2, 2}, {6, 4}, {9, 6}})
            EXPECT_EQ(px(*c, x, y), 0xff0000ffu) << x << "," << y; // the middle fills the rest
    }
    // A rectangle smaller than both caps shares it between them.
    auto c = Context::createImage(Size{2, 2}, false, 1);
    c->setInterpolationQuality(InterpolationQuality::None);
    c->drawImage(*ninePatch()->stretchable(2, 2), Rect{0, 0, 2, 2});
    EXPECT_EQ(px(*c, 0, 0), 0xffff0000u);
    EXPECT_EQ(px(*c, 1, 1), 0xffff0000u);
}

// The cut parts of a stretchable picture are kept between draws: a picture drawn after an earlier one is gone
// (its memory possibly reused for the new one) shows its own parts, and one drawn again shows the same pixels.
TEST(ContextTest, StretchablePartsFollowTheirPicture) {
    auto draw = [](const Image& image) {
        auto c = Context::createImage(Size{12, 9}, false, 1);
        c->setInterpolationQuality(InterpolationQuality::None);
        c->drawImage(image, Rect{0, 0, 12, 9});
        return std::vector<uint32_t>{px(*c, 0, 0), px(*c, 6, 0), px(*c, 6, 4)};
    };
    const std::vector<uint32_t> first = draw(*ninePatch()->stretchable(2, 2));
    EXPECT_EQ(first, (std::vector<uint32_t>{0xffff0000u, 0xff00ff00u, 0xff0000ffu}));
    for (int round = 0; round < 3; ++round) {
        auto b = Bitmap::create(5, 5, true);
        const uint32_t colour = 0xff000000u | uint32_t(0x10 * (round + 1));
        std::fill(b->pixels(), b->pixels() + 25, colour);
        EXPECT_EQ(draw(*Image::create(b)->stretchable(2, 2)), std::vector<uint32_t>(3, colour)) << round;
    }
    const ImagePtr kept = ninePatch()->stretchable(2, 2);
    EXPECT_EQ(draw(*kept), first);
    EXPECT_EQ(draw(*kept), first);
}

TEST(ContextTest, CoordinateConventionsAndBitmapDrawing) {
    // A y-up bitmap context: the origin is at the bottom left.
    auto up = Context::createBitmap(20, 20, false);
    up->setFillColor(Color::redColor());
    up->fillRect(Rect{0, 0, 5, 5});
    EXPECT_EQ(px(*up, 0, 19), 0xffff0000u);
    EXPECT_EQ(px(*up, 0, 0), 0u);
    // The stored pixels stand upright in y-up space, and upside down under a y-down one.
    auto grid = Bitmap::create(1, 2, true);
    grid->row(0)[0] = 0xffff0000u; // top: red
    grid->row(1)[0] = 0xff0000ffu; // bottom: blue
    const ImagePtr image = Image::create(grid);
    auto a = Context::createBitmap(1, 2, false);
    a->setInterpolationQuality(InterpolationQuality::None);
    a->drawBitmap(Rect{0, 0, 1, 2}, *image);
    EXPECT_EQ(px(*a, 0, 0), 0xffff0000u);
    auto b = Context::createImage(Size{1, 2}, false, 1);
    b->setInterpolationQuality(InterpolationQuality::None);
    b->drawBitmap(Rect{0, 0, 1, 2}, *image);
    EXPECT_EQ(px(*b, 0, 0), 0xff0000ffu);
    // Flipping by hand, as code written for the y-up context does, makes it upright again.
    b->translate(0, 2);
    b->scaleBy(1, -1);
    b->drawBitmap(Rect{0, 0, 1, 2}, *image);
    EXPECT_EQ(px(*b, 0, 0), 0xffff0000u);

    // Arcs turn with increasing angle unless clockwise; in a y-up space that is counter-clockwise.
    auto arc = Context::createBitmap(40, 40, false);
    arc->setFillColor(Color::blackColor());
    arc->beginPath();
    arc->moveTo(Point{20, 20});
    arc->addArc(Point{20, 20}, 18, 0, kPi / 2, false);
    arc->closePath();
    arc->fillPath();
    EXPECT_EQ(alphaOf(px(*arc, 30, 10)), 255u); // upper right quadrant on screen
    EXPECT_EQ(alphaOf(px(*arc, 30, 30)), 0u);
    arc->beginPath();
    arc->moveTo(Point{20, 20});
    arc->addArc(Point{20, 20}, 18, 0, kPi / 2, true); // the other three quarters
    arc->closePath();
    arc->fillPath();
    EXPECT_EQ(alphaOf(px(*arc, 10, 30)), 255u);

    // Image contexts: pixel size rounds up; scale 0 is the screen's; empty sizes give nothing.
    EXPECT_EQ(Context::createImage(Size{10.2, 3}, false, 2)->pixelWidth(), 21);
    EXPECT_EQ(Context::createImage(Size{10, 3}, false, 0)->scale(), 2);
    EXPECT_EQ(Context::createImage(Size{0, 3}, false, 1), nullptr);
    EXPECT_EQ(Context::createBitmap(1 << 15, 1 << 15, false), nullptr);

    // A context over outside memory (a camera frame) draws into that memory.
    std::vector<uint8_t> frame(8 * 4 * 4, 0);
    auto camera = Context::createForData(frame, 8, 4, 32, Context::Origin::TopLeft);
    camera->setFillColor(Color::whiteColor());
    camera->fillRect(Rect{0, 0, 1, 1});
    camera.reset();
    EXPECT_EQ(frame[0], 255);
    EXPECT_EQ(frame[3], 255);
    EXPECT_EQ(frame[4], 0);
    EXPECT_EQ(Context::createForData(frame, 8, 5, 32), nullptr);
}

TEST(ContextTest, StateBlendShadowClipAndMask) {
    auto c = Context::createImage(Size{40, 40}, false, 1);
    // State saves and restores transform, colour and clip.
    c->saveGState();
    c->translate(10, 10);
    c->clipToRect(Rect{0, 0, 5, 5});
    c->setFillColor(Color::redColor());
    c->fillRect(Rect{0, 0, 20, 20});
    c->restoreGState();
    c->restoreGState(); // unbalanced: ignored
    EXPECT_EQ(px(*c, 12, 12), 0xffff0000u);
    EXPECT_EQ(px(*c, 16, 16), 0u);
    EXPECT_EQ(c->fillColor(), Color::blackColor());
    EXPECT_TRUE(c->ctm().isIdentity());

    // The clear blend mode makes the shape transparent; clearRect always does.
    c->setFillColor(Color::blueColor());
    c->fillRect(Rect{20, 0, 20, 20});
    c->setBlendMode(BlendMode::Clear);
    c->fillRect(Rect{20, 0, 5, 5});
    c->setBlendMode(BlendMode::Normal);
    EXPECT_EQ(px(*c, 21, 1), 0u);
    EXPECT_EQ(px(*c, 30, 1), 0xff0000ffu);
    c->clearRect(Rect{30, 0, 2, 2});
    EXPECT_EQ(px(*c, 30, 1), 0u);

    // Antialiasing off gives only whole pixels.
    c->setShouldAntialias(false);
    c->setFillColor(Color::blackColor());
    c->fillRect(Rect{0.3, 25.3, 5.4, 5.4});
    for (int x = 0; x < 7; ++x)
        EXPECT_TRUE(alphaOf(px(*c, x, 27)) == 0 || alphaOf(px(*c, x, 27)) == 255);
    c->setShouldAntialias(true);

    // A shadow falls down and right for positive offsets in a y-down context, up in a y-up one.
    for (auto origin : {Context::Origin::TopLeft, Context::Origin::BottomLeft}) {
        SCOPED_TRACE(origin == Context::Origin::TopLeft ? "top-left" : "bottom-left");
        auto s = Context::createBitmap(30, 30, false, origin);
        s->setShadow(Size{5, 5}, 0, Color::blackColor());
        s->setFillColor(Color::redColor());
        s->fillRect(Rect{10, 10, 5, 5});
        const bool down = origin == Context::Origin::TopLeft;
        const int objectRow = down ? 12 : 17;
        const int shadowRow = down ? 17 : 12;
        EXPECT_EQ(px(*s, 12, objectRow), 0xffff0000u);
        EXPECT_EQ(px(*s, 17, shadowRow), 0xff000000u);
        EXPECT_EQ(px(*s, 17, objectRow), 0u);
    }

    // Clip to a mask: its alpha decides; outside its rectangle nothing is drawn.
    auto m = Context::createImage(Size{10, 10}, false, 1);
    auto half = Bitmap::create(2, 1);
    half->row(0)[0] = 0xff000000u;
    half->row(0)[1] = 0;
    m->setInterpolationQuality(InterpolationQuality::None);
    m->clipToMask(Rect{0, 0, 8, 8}, *Image::create(half));
    m->setFillColor(Color::greenColor());
    m->fillRect(Rect{0, 0, 10, 10});
    EXPECT_EQ(px(*m, 1, 1), 0xff00ff00u);
    EXPECT_EQ(px(*m, 6, 1), 0u);
    EXPECT_EQ(px(*m, 1, 9), 0u);

    // Linear gradients extend only where asked.
    auto g = Context::createImage(Size{30, 1}, false, 1);
    g->drawLinearGradient(Gradient{{Color::redColor(), Color::blueColor()}, {}}, Point{10, 0}, Point{20, 0},
                          Context::DrawsAfterEnd);
    EXPECT_EQ(px(*g, 5, 0), 0u);
    EXPECT_EQ(px(*g, 25, 0), 0xff0000ffu);
    EXPECT_GT((px(*g, 15, 0) >> 16) & 0xFF, 90u);
}

// A rectangular clip is put down only when something could reach past it; what is drawn must be what a clip put
// down at once gives, pixel for pixel, and so must the clip's extents. The reference clips to the same rectangle
// twice in one path, which is put down at once.
TEST(ContextTest, RectangleClipsDrawAsClipsPutDownAtOnce) {
    auto atOnce = [](Context& c, const Rect& r) { c.clipToRects({r, r}); };
    struct Case {
        const char* name;
        AffineTransform placed;
        Rect outer, inner;
    };
    const Case cases[] = {
        {"whole pixels", AffineTransform(), {10, 10, 40, 30}, {20, 15, 60, 10}},
        {"between pixels", AffineTransform::makeTranslation(0.3, 0.7), {10.25, 9.6, 40.3, 30.45}, {20.1, 15.3, 5, 5}},
        {"apart", AffineTransform::makeTranslation(2, 3), {10, 10, 20, 20}, {40, 40, 10, 10}},
        {"turned", AffineTransform::makeRotation(kPi / 2).concat(AffineTransform::makeTranslation(90, 0)),
         {5.5, 5, 30, 40.5}, {10, 10.25, 10, 10}},
    };
    const auto photo = Image::create(gfxtest::testCard(16, 12, false));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<Rect> extents[2];
        std::vector<std::optional<Rect>> whole[2];
        std::unique_ptr<Context> drawn[2];
        for (int kept = 0; kept < 2; ++kept) {
            auto c = Context::createImage(Size{100, 80}, false, 2);
            auto clip = [&](const Rect& r) { kept ? c->clipToRect(r) : atOnce(*c, r); };
            c->concat(k.placed);
            Context::StateGuard outer(*c);
            clip(k.outer);
            extents[kept].push_back(c->clipBoundingBox());
            whole[kept].push_back(c->wholePixelClip());
            c->setFillColor(Color::redColor());
            c->fillRect(k.outer.insetBy(2, 2)); // inside
            {
                Context::StateGuard inner(*c);
                clip(k.inner);
                extents[kept].push_back(c->clipBoundingBox());
                whole[kept].push_back(c->wholePixelClip());
                c->setFillColor(Color(0, 0, 1, 0.5));
                c->fillRect({0, 0, 100, 80}); // past both
            }
            c->drawImage(*photo, {k.outer.x() - 4, k.outer.y() + 3, 16, 12}); // across the left edge
            c->setFillColor(Color::blackColor());
            TextDrawing::drawAtPoint(*c, "Hello, clip", {k.outer.x() + 3, k.outer.y() + 3}, Font::systemFont(14));
            TextDrawing::drawAtPoint(*c, "Hello, clip", {k.outer.maxX() - 20, k.outer.y() + 12}, Font::systemFont(14));
            c->setStrokeColor(Color::greenColor());
            c->strokeRect(k.outer);
            extents[kept].push_back(c->clipBoundingBox());
            drawn[kept] = std::move(c);
        }
        auto near = [](const Rect& a, const Rect& b) {
            return std::fabs(a.x() - b.x()) < 1e-9 && std::fabs(a.y() - b.y()) < 1e-9 &&
                   std::fabs(a.width() - b.width()) < 1e-9 && std::fabs(a.height() - b.height()) < 1e-9;
        };
        for (size_t i = 0; i < extents[0].size(); ++i)
            EXPECT_TRUE(near(extents[0][i], extents[1][i])) << i;
        for (size_t i = 0; i < whole[0].size(); ++i) {
            ASSERT_EQ(whole[0][i].has_value(), whole[1][i].has_value()) << i;
            if (whole[0][i])
                EXPECT_TRUE(near(*whole[0][i], *whole[1][i])) << i;
        }
        size_t differing = 0;
        for (int y = 0; y < drawn[0]->pixelHeight(); ++y)
            for (int x = 0; x < drawn[0]->pixelWidth(); ++x)
                differing += px(*drawn[0], x, y) != px(*drawn[1], x, y);
        EXPECT_EQ(differing, 0u);
    }
}

TEST(ContextTest, PatternColoursTileFromTheUserOrigin) {
    auto tile = Bitmap::create(2, 1, true);
    tile->row(0)[0] = 0xffff0000u;
    tile->row(0)[1] = 0xff0000ffu;
    auto c = Context::createImage(Size{8, 2}, false, 1);
    c->setInterpolationQuality(InterpolationQuality::None);
    c->setFillColor(Color::patternImage(Image::create(tile)));
    c->fillRect(Rect{1, 0, 7, 1});
    EXPECT_EQ(px(*c, 1, 0), 0xff0000ffu); // x 1 is the second pixel of a tile that starts at 0
    EXPECT_EQ(px(*c, 2, 0), 0xffff0000u);
    EXPECT_EQ(px(*c, 0, 0), 0u);
    c->translate(1, 1);
    c->fillRect(Rect{0, 0, 2, 1});
    EXPECT_EQ(px(*c, 1, 1), 0xffff0000u);
    // The text hook paints with the fill colour.
    c->setFillColor(Color::greenColor());
    c->drawWith([](cairo_t* cr) {
        cairo_rectangle(cr, 5, 0, 1, 1);
        cairo_fill(cr);
    });
    EXPECT_EQ(px(*c, 6, 1), 0xff00ff00u);
}

// A screenful of pictures drawn small (avatars, photo thumbnails) keeps one halved copy of each: drawing the
// screen again makes none.
TEST(ContextTest, PicturesDrawnSmallKeepTheirHalvedCopiesAcrossFrames) {
    std::vector<ImagePtr> pictures;
    for (int i = 0; i < 16; ++i) {
        auto stored = Bitmap::create(240, 240, true);
        for (int y = 0; y < 240; ++y)
            std::fill_n(stored->row(y), 240, 0xff000000u | uint32_t(i * 15));
        pictures.push_back(Image::create(stored, 1, ImageOrientation::Up));
    }
    auto frame = [&] {
        auto screen = Context::createImage(Size{320, 320}, true, 1);
        for (size_t i = 0; i < pictures.size(); ++i)
            screen->drawImage(*pictures[i], Rect{{double(i % 4) * 80, double(i / 4) * 80}, Size{40, 40}});
        return screen;
    };
    const uint64_t before = halvedCopiesMade();
    frame();
    const uint64_t firstFrame = halvedCopiesMade() - before;
    EXPECT_GE(firstFrame, pictures.size());
    const auto again = frame();
    EXPECT_EQ(halvedCopiesMade() - before, firstFrame);
    EXPECT_EQ(px(*again, 20, 20), 0xff000000u);
    EXPECT_EQ(px(*again, 3 * 80 + 20, 3 * 80 + 20), 0xff0000e1u);
}

// Drawn at an eighth of its size a picture is filtered from a halved copy: it must keep its colours in their
// places, whatever way the picture is turned, and look the same drawn again from the kept copy.
TEST(ContextTest, APictureDrawnFarSmallerKeepsItsColoursInPlace) {
    constexpr uint32_t kQuadrants[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffff00u};
    auto stored = Bitmap::create(400, 200, true);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            stored->row(y)[x] = kQuadrants[(y < 100 ? 0 : 2) + (x < 200 ? 0 : 1)];
    for (const ImageOrientation orientation : {ImageOrientation::Up, ImageOrientation::Right}) {
        SCOPED_TRACE(int(orientation));
        const ImagePtr image = Image::create(stored, 1, orientation);
        const Size shown = image->size();
        auto whole = Context::createImage(shown, true, 1);
        whole->drawImage(*image, Rect{{0, 0}, shown});
        const Size small{shown.width / 8, shown.height / 8};
        for (int round = 0; round < 2; ++round) {
            auto reduced = Context::createImage(small, true, 1);
            reduced->drawImage(*image, Rect{{0, 0}, small});
            for (int y = 2; y < int(small.height); y += 6)
                for (int x = 2; x < int(small.width); x += 6) {
                    const bool edge = (x + 1) % int(small.width / 2) < 3 || (y + 1) % int(small.height / 2) < 3;
                    if (!edge)
                        EXPECT_EQ(px(*reduced, x, y), px(*whole, 8 * x + 4, 8 * y + 4)) << x << "," << y;
                }
        }
    }
}
