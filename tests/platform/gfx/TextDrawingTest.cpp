#include "platform/gfx/Context.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/TextDrawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace gfx {
namespace {

ImagePtr drawn(const std::string& text, const Font& font, const Color& color) {
    auto context = Context::createImage({120, 40}, true, 1);
    context->setFillColor(Color::whiteColor());
    context->fillRect({0, 0, 120, 40});
    context->setFillColor(color);
    TextDrawing::drawAtPoint(*context, text, {4, 4}, font);
    return context->takeImage();
}

bool samePixels(const Image& a, const Image& b) {
    const auto x = a.bitmap();
    const auto y = b.bitmap();
    return x->width() == y->width() && x->height() == y->height() &&
           std::memcmp(x->pixels(), y->pixels(), x->bytesPerRow() * size_t(x->height())) == 0;
}

// A text drawn at a point keeps its shaped line for the next draw: what is drawn again must still follow the
// colour, the font and the text of each call, also once the kept lines have turned over.
TEST(TextDrawingTest, TextDrawnAgainAtAPointFollowsItsColourFontAndText) {
    const Font font = Font::systemFont(15);
    const auto red = drawn("凯沃 12:30", font, Color::redColor());
    EXPECT_TRUE(samePixels(*red, *drawn("凯沃 12:30", font, Color::redColor())));
    EXPECT_FALSE(samePixels(*red, *drawn("凯沃 12:30", font, Color::blueColor())));
    EXPECT_FALSE(samePixels(*red, *drawn("凯沃 12:30", Font::boldSystemFont(15), Color::redColor())));
    EXPECT_FALSE(samePixels(*red, *drawn("凯沃 12:31", font, Color::redColor())));

    auto context = Context::createImage({120, 40}, true, 1);
    const Size first = TextDrawing::drawAtPoint(*context, "凯沃 12:30", {0, 0}, font);
    for (int i = 0; i < 600; ++i) {
        const std::string other = std::to_string(i);
        EXPECT_EQ(TextDrawing::drawAtPoint(*context, other, {0, 0}, font), TextMeasure::sizeOfLine(other, font));
    }
    EXPECT_EQ(TextDrawing::drawAtPoint(*context, "凯沃 12:30", {0, 0}, font), first);
    EXPECT_TRUE(samePixels(*red, *drawn("凯沃 12:30", font, Color::redColor())));

    // The same font measures with the fixed face while the tests' switch is on.
    const Font font20 = Font::systemFont(20);
    const Size real = TextDrawing::drawAtPoint(*context, "abc", {0, 0}, font20);
    {
        FontRegistry::FixedFaceScope fixed;
        EXPECT_EQ(TextDrawing::drawAtPoint(*context, "abc", {0, 0}, font20), Size(30, 25));
    }
    EXPECT_EQ(TextDrawing::drawAtPoint(*context, "abc", {0, 0}, font20), real);
}

// A line recoloured (a label's shadow) draws as the same text shaped in that colour, truncation token and all,
// and leaves the line it came from as it was.
TEST(TextDrawingTest, ARecolouredLineDrawsAsTheTextShapedInThatColour) {
    const Font font = Font::systemFont(15);
    const std::string text = "凯沃网 shadow 阴影文字很长很长";
    const Size box{90, 40};
    const auto lines = TextDrawing::linesInRect(text, box, font, LineBreakMode::TruncateTail, Color::redColor());
    const auto blue = TextDrawing::linesInRect(text, box, font, LineBreakMode::TruncateTail, Color::blueColor());
    std::vector<TextLine> recoloured;
    for (const TextLine& line : lines)
        recoloured.push_back(line.recoloured(Color::blueColor()));
    auto draw = [&](const std::vector<TextLine>& drawnLines) {
        auto context = Context::createImage(box, true, 1);
        context->setFillColor(Color::whiteColor());
        context->fillRect({{0, 0}, box});
        TextDrawing::drawLines(*context, drawnLines, {{0, 0}, box}, font, TextAlignment::Left);
        return context->takeImage();
    };
    ASSERT_EQ(recoloured.size(), blue.size());
    ASSERT_GT(lines.front().runs().size(), 1u); // the token is a run of its own
    EXPECT_TRUE(samePixels(*draw(recoloured), *draw(blue)));
    EXPECT_FALSE(samePixels(*draw(lines), *draw(blue)));
    for (const TextRun& run : lines.front().runs())
        EXPECT_EQ(run.attributes().foregroundColor, Color::redColor());
}

} // namespace
} // namespace gfx
