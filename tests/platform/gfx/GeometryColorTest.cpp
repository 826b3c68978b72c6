/*
 * Checks rectangle, affine transform and colour arithmetic against results worked out by hand.
 * Each test builds its own values and shares no state with the others, so their order does not
 * matter. Results are compared exactly where the inputs are simple, and within a small tolerance
 * after an inversion or a trip through HSB.
 */
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace gfx;

TEST(GeometryTest, UnionIntersectAndContains) {
    const Rect a{0, 0, 10, 10};
    const Rect b{5, 5, 10, 10};
    EXPECT_EQ(a.unionWith(b), Rect(0, 0, 15, 15));
    EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
    // Rectangles that do not meet give the null rectangle, which the next check shows to be
    // neutral in a union: it adds no point at the origin.
    EXPECT_TRUE(a.intersection(Rect{20, 20, 1, 1}).isNull());
    EXPECT_EQ(Rect::null().unionWith(b), b);
    EXPECT_FALSE(a.intersects(Rect{10, 0, 5, 5})); // touching edges share no area
    EXPECT_TRUE(a.contains(Point{0, 0}));
    // The far edges are outside for a point, so x = 10 fails on a width of 10, yet a rectangle
    // ending exactly there (2 + 8 = 10) is still contained.
    EXPECT_FALSE(a.contains(Point{10, 5}));
    EXPECT_TRUE(a.contains(Rect{2, 2, 8, 8}));
    // Negative sizes are standardized.
    EXPECT_EQ(Rect(10, 10, -5, -5).standardized(), Rect(5, 5, 5, 5));
    EXPECT_EQ(a.insetBy(2, 3), Rect(2, 3, 6, 4));
    // 10 - 2 * 6 would leave a width of -2; the result is null, not a rectangle of negative size.
    EXPECT_TRUE(a.insetBy(6, 0).isNull());
    // The insets run top, left, bottom, right: x = 2, y = 1, width 10 - 2 - 4, height 10 - 1 - 3.
    EXPECT_EQ(a.insetBy(EdgeInsets{1, 2, 3, 4}), Rect(2, 1, 4, 6));
    EXPECT_EQ(a.offsetBy(1, -1), Rect(1, -1, 10, 10));
}

TEST(GeometryTest, IntegralRoundsOutward) {
    struct Case {
        Rect in, out;
    } cases[] = {
        {{0.5, 0.5, 1.0, 1.0}, {0, 0, 2, 2}},   {{-0.5, -1.2, 2.0, 0.4}, {-1, -2, 3, 2}}, {{1, 2, 3, 4}, {1, 2, 3, 4}},
        {{0.25, 0.75, 1.0, 1.0}, {0, 0, 2, 2}}, {{2.9999999999, 0, 1, 1}, {2, 0, 2, 1}},
    };
    // The near edge is floored and the far edge raised: y from -1.2 to -0.8 becomes -2 to 0,
    // height 2. A value just under 3 still floors to 2.
    for (const Case& c : cases)
        EXPECT_EQ(c.in.integral(), c.out) << c.in.x() << "," << c.in.y() << " " << c.in.width();
}

TEST(GeometryTest, AffineTransforms) {
    const double pi = std::numbers::pi;
    const auto r = AffineTransform::makeRotation(pi / 2);
    // cos(pi / 2) in doubles is about 6e-17, not 0, so this equality needs that residue to be
    // absorbed.
    EXPECT_EQ(r.apply(Point{1, 0}), Point(0, 1));
    // translate then scale: the scale applies first.
    const auto t = AffineTransform::makeTranslation(10, 0).scaled(2, 2);
    EXPECT_EQ(t.apply(Point{1, 1}), Point(12, 2));
    // concat applies its receiver first: (1, 1) scales to (2, 3), then moves to (3, 4).
    const auto c = AffineTransform::makeScale(2, 3).concat(AffineTransform::makeTranslation(1, 1));
    EXPECT_EQ(c.apply(Point{1, 1}), Point(3, 4));
    const auto inv = c.inverted();
    const Point back = inv.apply(Point{3, 4});
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 1, 1e-12);
    EXPECT_FALSE(AffineTransform::makeScale(0, 1).isInvertible());
    // A quarter turn maps (x, y) to (-y, x), so the box around the turned corners spans x -2..0
    // and y 0..4.
    EXPECT_EQ(r.apply(Rect{0, 0, 4, 2}), Rect(-2, 0, 2, 4));
    EXPECT_EQ(AffineTransform::makeFlipY(100).apply(Point{5, 10}), Point(5, 90));
    // A flipped rectangle is still named by its smallest y: 100 - 10 - 20 = 70.
    EXPECT_EQ(flipY(Rect{0, 10, 5, 20}, 100), Rect(0, 70, 5, 20));
}

TEST(ColorTest, HsbRoundTripAndPremultiply) {
    struct Case {
        Color rgb;
        Hsb hsb;
    } cases[] = {
        {Color(1, 0, 0), {0, 1, 1, 1}},           {Color(0, 1, 0), {1.0 / 3, 1, 1, 1}},
        {Color(0, 0, 0.5), {2.0 / 3, 1, 0.5, 1}}, {Color(0.5, 0.5, 0.5, 0.25), {0, 0, 0.5, 0.25}},
        {Color(1, 0, 1), {5.0 / 6, 1, 1, 1}},
    };
    // Hue is a fraction of a full turn; greys have none and are expected to report 0.
    for (const Case& c : cases) {
        const Hsb h = c.rgb.toHsb();
        EXPECT_NEAR(h.hue, c.hsb.hue, 1e-9);
        EXPECT_NEAR(h.saturation, c.hsb.saturation, 1e-9);
        EXPECT_NEAR(h.brightness, c.hsb.brightness, 1e-9);
        const Color back = Color::hsb(c.hsb);
        EXPECT_NEAR(back.r(), c.rgb.r(), 1e-9);
        EXPECT_NEAR(back.g(), c.rgb.g(), 1e-9);
        EXPECT_NEAR(back.b(), c.rgb.b(), 1e-9);
        EXPECT_NEAR(back.a(), c.rgb.a(), 1e-9);
    }
    // Green is 0.5 * 0.5 = 0.25, or 0x40 of 255, while rgba8 below leaves the colour unmultiplied
    // and puts alpha in the low byte.
    EXPECT_EQ(Color(1, 0.5, 0, 0.5).premultipliedArgb(), 0x80804000u);
    EXPECT_EQ(Color::white(1, 0.5).rgba8(), 0xffffff80u);
    EXPECT_FALSE(Color::patternImage(nullptr).isPattern());
}
