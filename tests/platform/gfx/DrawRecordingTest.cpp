#include "platform/gfx/DrawRecording.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/TextDrawing.h"

#include <gtest/gtest.h>

#include <variant>

using namespace gfx;

namespace {

ImagePtr stretchable() {
    auto bitmap = Bitmap::create(9, 9, true);
    std::fill(bitmap->pixels(), bitmap->pixels() + 81, 0xff336699u);
    return Image::create(bitmap)->resizable({4, 4, 4, 4}, ResizingMode::Stretch);
}

template <typename T> std::vector<T> only(const std::vector<DrawRecording::Entry>& entries) {
    std::vector<T> out;
    for (const auto& entry : entries) {
        if (const T* one = std::get_if<T>(&entry)) {
            out.push_back(*one);
        }
    }
    return out;
}

// What the bare side of a benchmark redraws: every part of a stretched picture as placed, a filled rectangle,
// and every glyph run with its font, colour and where its baseline lands on the device.
TEST(DrawRecordingTest, KeepsPicturesAndGlyphRunsAsTheyArePutDown) {
    auto context = Context::createImage({100, 60}, true, 2);
    DrawRecording recording;
    context->drawImage(*stretchable(), Rect{5, 5, 60, 20});
    context->setFillColor(Color::redColor());
    context->setAlpha(0.5);
    context->fillRect({1, 2, 3, 4});
    context->setAlpha(1);
    const Font font = Font::systemFont(15);
    TextDrawing::drawAtPoint(*context, "He llo", {10, 30}, font);

    const auto pictures = only<DrawnPicture>(recording.entries());
    ASSERT_EQ(pictures.size(), 9u);
    for (const auto& picture : pictures) {
        ASSERT_TRUE(picture.bitmap);
        EXPECT_TRUE(Rect(5, 5, 60, 20).contains(picture.dest));
        EXPECT_EQ(picture.ctm.a, 2);
        EXPECT_EQ(picture.alpha, 1);
    }
    const auto fills = only<DrawnRect>(recording.entries());
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect, Rect(1, 2, 3, 4));
    EXPECT_EQ(fills[0].color, Color::redColor());
    EXPECT_EQ(fills[0].alpha, 0.5);
    const auto runs = only<DrawnGlyphs>(recording.entries());
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].glyphs.size(), 6u);
    EXPECT_EQ(runs[0].family, font.familyName());
    EXPECT_EQ(runs[0].size, 15);
    EXPECT_FALSE(runs[0].bold);
    EXPECT_EQ(runs[0].color, Color::redColor());
    const Point baseline = runs[0].toDevice.apply(Point{0, 0});
    EXPECT_NEAR(baseline.x, 20, 0.01);
    EXPECT_NEAR(baseline.y, 2 * (30 + font.ascent()), 2);
    // Glyph space is y down: a point above the baseline is above it on the device too.
    EXPECT_LT(runs[0].toDevice.apply(Point{0, -5}).y, baseline.y);
}

TEST(DrawRecordingTest, OnlyTheInnermostOpenRecordingOnItsThreadKeepsWhatIsDrawn) {
    auto context = Context::createImage({40, 40}, true, 1);
    const auto picture = Image::create(Bitmap::create(4, 4, true));
    context->drawImage(*picture, Rect{0, 0, 4, 4}); // nothing open: nothing kept, nothing breaks
    DrawRecording outer;
    {
        DrawRecording inner;
        context->drawImage(*picture, Rect{0, 0, 8, 8});
        EXPECT_EQ(inner.entries().size(), 1u);
        EXPECT_EQ(DrawRecording::current(), &inner);
    }
    EXPECT_TRUE(outer.entries().empty());
    context->drawImage(*picture, Rect{0, 0, 8, 8});
    EXPECT_EQ(outer.take().size(), 1u);
    EXPECT_TRUE(outer.entries().empty());
}

} // namespace
