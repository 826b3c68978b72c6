// Labels measure, wrap and truncate as the graphics layer does: sizes against TextMeasure and against sizes
// worked out by hand with the fixed-metrics face, and the rendered label against the same text drawn straight
// with TextDrawing. Then shrinking, colours, shadow and the platform defaults.
#include "platform/ui/Label.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/TextDrawing.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/gfx/Typesetter.h"
#include "platform/ui/Snapshot.h"
#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace {

using gfx::LineBreakMode;
using gfx::Rect;
using gfx::Size;
using gfx::TextAlignment;
using ui::Label;

constexpr double kInf = std::numeric_limits<double>::infinity();

class LabelTest : public testsupport::UiTest {
protected:
    gfx::FontRegistry::FixedFaceScope fixed;
    // Every letter 10 wide at size 20; lines 25 high.
    const gfx::Font font = gfx::Font::systemFont(20);

    std::shared_ptr<Label> label(const std::string& text, Rect frame, size_t lines, LineBreakMode mode,
                                 TextAlignment alignment = TextAlignment::Left) {
        auto l = Label::create(frame);
        l->setFont(font);
        l->setText(text);
        l->setNumberOfLines(lines);
        l->setLineBreakMode(mode);
        l->setTextAlignment(alignment);
        return l;
    }
};

struct Case {
    const char* text;
    double width, height;
    size_t lines;
    LineBreakMode mode;
    Size expected; // the block of lines, worked out by hand
};

// "ab cdefg" in 45 points holds four letters a line.
const Case kCases[] = {
    {"ab cdefg", 45, 100, 0, LineBreakMode::WordWrap, {40, 75}},       // "ab " | "cdef" | "g"
    {"ab cdefg", 45, 100, 0, LineBreakMode::CharWrap, {40, 50}},       // "ab c" | "defg"
    {"ab cdefg", 45, 100, 2, LineBreakMode::TruncateTail, {40, 50}},   // "ab " | "cde…"
    {"ab cdefg", 45, 100, 2, LineBreakMode::TruncateHead, {40, 50}},   // "ab " | "…efg"
    {"ab cdefg", 45, 100, 2, LineBreakMode::TruncateMiddle, {40, 50}}, // "ab " | "c…fg"
    {"ab cdefg", 45, 100, 2, LineBreakMode::Clip, {40, 50}},           // "ab " | "cdef"
    {"abcdefgh", 45, 25, 1, LineBreakMode::TruncateTail, {40, 25}},    // "abc…"
    {"abcdefgh", 45, 25, 1, LineBreakMode::TruncateHead, {40, 25}},    // "…fgh"
    {"abcdefgh", 45, 25, 1, LineBreakMode::TruncateMiddle, {40, 25}},  // "ab…h"
    {"abcdefgh", 45, 40, 0, LineBreakMode::WordWrap, {40, 25}},        // the height holds one line
    {"a b c d e f g h i j k l", 45, 200, 5, LineBreakMode::TruncateTail, {40, 125}},
    {"中文字符测试", 50, 100, 0, LineBreakMode::WordWrap, {40, 75}}, // two a line
    // Wide characters 20, narrow 10.
    {"中abcdef文", 55, 25, 1, LineBreakMode::TruncateTail, {50, 25}},   // "中ab…"
    {"中abcdef文", 55, 25, 1, LineBreakMode::TruncateHead, {50, 25}},   // "…ef文"
    {"中abcdef文", 55, 25, 1, LineBreakMode::TruncateMiddle, {50, 25}}, // cut in the middle
};

TEST_F(LabelTest, TextBlockIsWhatTheMeasureSays) {
    for (const auto& c : kCases) {
        auto l = label(c.text, {0, 0, c.width, c.height}, c.lines, c.mode);
        const Rect block = l->textRectForBounds(l->bounds(), c.lines);
        EXPECT_EQ(block.size, c.expected) << c.text << " mode " << int(c.mode) << " lines " << c.lines;
        EXPECT_EQ(block.size, gfx::TextMeasure::size(c.text, font, {c.width, c.height}, c.mode, c.lines)) << c.text;
    }
}

TEST_F(LabelTest, DrawsTheLinesTheGraphicsLayerDraws) {
    for (const auto& c : kCases) {
        auto l = label(c.text, {0, 0, c.width, c.height}, c.lines, c.mode, TextAlignment::Center);
        const auto shown = ui::Snapshot::view(*l, 1);
        ASSERT_TRUE(shown) << c.text;

        // The same text drawn straight: white ground, the block centred vertically, lines centred.
        auto context = gfx::Context::createImage({c.width, c.height}, false, 1);
        context->setFillColor(gfx::Color::whiteColor());
        context->fillRect({0, 0, c.width, c.height});
        context->setFillColor(gfx::Color::blackColor());
        const double top = (c.height - c.expected.height) / 2;
        gfx::TextDrawing::drawInRect(*context, c.text, {0, top, c.width, c.expected.height}, font, c.mode,
                                     TextAlignment::Center);
        const auto drawn = context->image();

        ASSERT_EQ(shown->pixelWidth(), drawn->pixelWidth());
        ASSERT_EQ(shown->pixelHeight(), drawn->pixelHeight());
        int differing = 0;
        for (int y = 0; y < drawn->pixelHeight(); ++y) {
            for (int x = 0; x < drawn->pixelWidth(); ++x) {
                differing += shown->bitmap()->pixel(x, y) != drawn->bitmap()->pixel(x, y);
            }
        }
        EXPECT_EQ(differing, 0) << c.text << " mode " << int(c.mode);
    }
}

TEST_F(LabelTest, TruncationModesShowDifferentText) {
    // Guards the comparison above: the three cuts of one text are three different pictures (the fixed face
    // draws a box per character, so the text mixes narrow and wide ones).
    std::vector<gfx::ImagePtr> pictures;
    for (auto mode : {LineBreakMode::TruncateHead, LineBreakMode::TruncateMiddle, LineBreakMode::TruncateTail}) {
        pictures.push_back(ui::Snapshot::view(*label("中abcdef文", {0, 0, 55, 25}, 1, mode), 1));
    }
    auto same = [](const gfx::ImagePtr& a, const gfx::ImagePtr& b) {
        for (int y = 0; y < a->pixelHeight(); ++y)
            for (int x = 0; x < a->pixelWidth(); ++x)
                if (a->bitmap()->pixel(x, y) != b->bitmap()->pixel(x, y))
                    return false;
        return true;
    };
    EXPECT_FALSE(same(pictures[0], pictures[1]));
    EXPECT_FALSE(same(pictures[1], pictures[2]));
    EXPECT_FALSE(same(pictures[0], pictures[2]));
}

TEST_F(LabelTest, SizeToFitMeasuresOneLineNaturallyAndSeveralInTheWidth) {
    auto one = label("ab cdefg", {5, 6, 45, 100}, 1, LineBreakMode::TruncateTail);
    one->sizeToFit();
    EXPECT_EQ(one->frame(), Rect(5, 6, 80, 25)); // the whole text, wider than before

    auto wrapped = label("ab cdefg", {5, 6, 45, 10}, 0, LineBreakMode::WordWrap);
    wrapped->sizeToFit();
    EXPECT_EQ(wrapped->frame(), Rect(5, 6, 40, 75));

    auto two = label("ab cdefg", {0, 0, 45, 10}, 2, LineBreakMode::TruncateTail);
    EXPECT_EQ(two->sizeThatFits({45, 10}), Size(40, 50));
    EXPECT_EQ(two->sizeThatFits({0, 0}), Size(80, 25)); // no width: one line
    EXPECT_EQ(label("", {0, 0, 45, 10}, 0, LineBreakMode::WordWrap)->sizeThatFits({45, 10}), Size(0, 0));
}

TEST_F(LabelTest, OneLineLabelShrinksItsFontToTheMinimum) {
    auto l = label("abcdefghij", {0, 0, 60, 30}, 1, LineBreakMode::TruncateTail);
    EXPECT_EQ(l->fontForDrawing().pointSize(), 20); // shrinking is off
    l->setAdjustsFontSizeToFitWidth(true);
    l->setMinimumFontSize(8);
    // Ten letters of half an em fit 60 points at 12.
    EXPECT_EQ(l->fontForDrawing().pointSize(), 12);
    EXPECT_EQ(l->textRectForBounds(l->bounds(), 1).size, Size(60, 15));
    // The minimum stops it; the text is then truncated at that size: seven letters and the token.
    l->setMinimumFontSize(14);
    EXPECT_EQ(l->fontForDrawing().pointSize(), 14);
    EXPECT_EQ(l->textRectForBounds(l->bounds(), 1).size, Size(56, 18));
    // A minimum above the font size, or several lines, keep the font.
    l->setMinimumFontSize(24);
    EXPECT_EQ(l->fontForDrawing().pointSize(), 20);
    l->setMinimumFontSize(8);
    l->setNumberOfLines(2);
    EXPECT_EQ(l->fontForDrawing().pointSize(), 20);
    // Text that fits keeps its size.
    l->setNumberOfLines(1);
    l->setText("abc");
    EXPECT_EQ(l->fontForDrawing().pointSize(), 20);
}

// A label keeps its lines from one draw to the next; whatever moves them shows at the next draw just as a label
// made with it shows.
TEST_F(LabelTest, ADrawnLabelShowsItsChangesAsANewLabelDoes) {
    const std::vector<std::pair<const char*, std::function<void(Label&)>>> changes = {
        {"text", [](Label& l) { l.setText("abcdef"); }},
        {"font", [this](Label& l) { l.setFont(font.withSize(10)); }},
        {"width",
         [](Label& l) {
             l.setFrame({0, 0, 25, 60});
         }},
        {"lines", [](Label& l) { l.setNumberOfLines(1); }},
        {"break mode", [](Label& l) { l.setLineBreakMode(LineBreakMode::CharWrap); }},
        {"alignment", [](Label& l) { l.setTextAlignment(TextAlignment::Right); }},
        {"colour", [](Label& l) { l.setTextColor(gfx::Color::redColor()); }},
        {"shadow", [](Label& l) { l.setShadowColor(gfx::Color::blueColor()); }},
    };
    const auto pixels = [](const Label& l) {
        return ui::Snapshot::view(l, 1)->pixelBytes(gfx::PixelLayout::RgbaPremultiplied);
    };
    for (const auto& [what, change] : changes) {
        auto drawn = label("ab cdefgh", {0, 0, 45, 60}, 0, LineBreakMode::TruncateTail);
        const auto before = pixels(*drawn);
        change(*drawn);
        auto fresh = label("ab cdefgh", {0, 0, 45, 60}, 0, LineBreakMode::TruncateTail);
        change(*fresh);
        const auto after = pixels(*drawn);
        EXPECT_NE(after, before) << what;
        EXPECT_EQ(after, pixels(*fresh)) << what;
    }
}

// A label keeps its last measure too; a change that moves the lines answers as a label made with it, whether
// the label was drawn in between or not.
TEST_F(LabelTest, AMeasuredLabelAnswersAsANewLabelDoes) {
    const std::vector<std::pair<const char*, std::function<void(Label&)>>> changes = {
        {"text", [](Label& l) { l.setText("abcdef ghijk lmn"); }},
        {"font", [this](Label& l) { l.setFont(font.withSize(10)); }},
        {"lines", [](Label& l) { l.setNumberOfLines(1); }},
        {"break mode", [](Label& l) { l.setLineBreakMode(LineBreakMode::CharWrap); }},
    };
    for (bool drawn : {false, true}) {
        for (const auto& [what, change] : changes) {
            auto measured = label("ab cdefg", {0, 0, 45, 60}, 0, LineBreakMode::WordWrap);
            const Size before = measured->sizeThatFits({45, 0});
            EXPECT_EQ(measured->sizeThatFits({45, 0}), before);
            if (drawn) {
                ui::Snapshot::view(*measured, 1);
            }
            change(*measured);
            auto fresh = label("ab cdefg", {0, 0, 45, 60}, 0, LineBreakMode::WordWrap);
            change(*fresh);
            for (Size asked : {Size{45, 0}, Size{25, 0}, Size{0, 0}}) {
                EXPECT_EQ(measured->sizeThatFits(asked), fresh->sizeThatFits(asked))
                    << what << (drawn ? " drawn" : "") << " in " << asked.width;
            }
            EXPECT_NE(measured->sizeThatFits({45, 0}), before) << what;
        }
    }
}

// A label sized to fit draws the lines it measured when they are what its frame would lay out (a one-line label
// framed exactly as wide as its text among them), and lays out anew when they are not: either way it shows what a
// label never measured shows.
TEST_F(LabelTest, AMeasuredLabelDrawsAsALabelNeverMeasured) {
    struct Drawn {
        const char* text;
        size_t lines;
        LineBreakMode mode;
        Size asked; // of sizeThatFits
        Rect frame; // drawn in
        bool kept;  // the measured lines are the lines drawn: drawing shapes nothing
    };
    const Drawn cases[] = {
        {"ab cdefg", 0, LineBreakMode::WordWrap, {45, 0}, {0, 0, 45, 75}, true},      // the width measured in
        {"ab cdefg", 0, LineBreakMode::TruncateTail, {45, 0}, {0, 0, 45, 50}, false}, // room for two of three lines
        {"ab cdefg", 0, LineBreakMode::WordWrap, {45, 0}, {0, 0, 90, 75}, false},     // wider: fewer lines
        {"ab cdefg", 2, LineBreakMode::TruncateTail, {45, 0}, {0, 0, 45, 100}, true}, // cut at the line count
        {"abcdefgh", 1, LineBreakMode::TruncateTail, {0, 0}, {0, 0, 80, 25}, true},   // one line, as wide as it
        {"abcdefgh", 1, LineBreakMode::TruncateTail, {0, 0}, {0, 0, 45, 25}, false},  // one line, narrower: cut
        {"ab\ncdef", 1, LineBreakMode::TruncateTail, {0, 0}, {0, 0, 80, 25}, false},  // a second paragraph
        {"abcd   ", 1, LineBreakMode::TruncateTail, {0, 0}, {0, 0, 40, 25}, true},    // trailing spaces
        {"中文字符测试", 0, LineBreakMode::CharWrap, {50, 0}, {0, 0, 50, 75}, true},
        {"中文字符测试", 0, LineBreakMode::CharWrap, {50, 0}, {0, 0, 50, 30}, false},
    };
    const auto pixels = [](const Label& l) {
        return ui::Snapshot::view(l, 1)->pixelBytes(gfx::PixelLayout::RgbaPremultiplied);
    };
    // Measured by the label itself, or by whoever framed it.
    for (const bool byLabel : {true, false}) {
        for (const Drawn& c : cases) {
            std::shared_ptr<Label> pair[2];
            for (auto& l : pair) {
                l = label(c.text, c.frame, c.lines, c.mode);
                l->setTextColor(gfx::Color::redColor());
                l->setShadowColor(gfx::Color::blueColor());
                l->setShadowOffset({1, 1});
            }
            if (byLabel) {
                pair[0]->sizeThatFits(c.asked);
            } else {
                gfx::TextMeasure::size(c.text, font, {c.asked.width > 0 ? c.asked.width : kInf, kInf}, c.mode, c.lines);
            }
            pair[0]->setFrame(c.frame);
            const uint64_t shaped = gfx::Typesetter::madeOnThisThread();
            const auto shown = pixels(*pair[0]);
            if (byLabel && c.kept) {
                EXPECT_EQ(gfx::Typesetter::madeOnThisThread(), shaped)
                    << c.text << " in " << c.frame.width() << "x" << c.frame.height() << " shaped again";
            }
            EXPECT_EQ(shown, pixels(*pair[1]))
                << c.text << " in " << c.frame.width() << "x" << c.frame.height() << (byLabel ? "" : " measured apart");
        }
    }
}

// A label asked its size right after whoever framed it measured the same text takes those lines where they are the
// lines of its own box, without shaping the text again; elsewhere it measures as if nothing had been measured.
TEST_F(LabelTest, ALabelSizedAfterItsTextWasMeasuredShapesItOnlyWhereTheLinesDiffer) {
    struct Sized {
        const char* text;
        Size measuredIn;
        LineBreakMode measuredMode;
        size_t lines; // the label's
        LineBreakMode mode;
        double askedWidth;
        bool kept;
    };
    const Sized cases[] = {
        {"abcdefgh", {kInf, kInf}, LineBreakMode::WordWrap, 1, LineBreakMode::TruncateTail, 0, true},
        {"abcdefgh", {80, 25}, LineBreakMode::WordWrap, 1, LineBreakMode::TruncateTail, 0, true}, // one whole line
        {"ab cdefg", {45, kInf}, LineBreakMode::WordWrap, 0, LineBreakMode::WordWrap, 45, true},
        {"ab cdefg", {45, kInf}, LineBreakMode::WordWrap, 0, LineBreakMode::WordWrap, 90, false}, // fewer lines
        {"ab cdefg", {45, 25}, LineBreakMode::WordWrap, 0, LineBreakMode::WordWrap, 45, false},   // cut at one row
        {"ab\ncdef", {kInf, 25}, LineBreakMode::WordWrap, 1, LineBreakMode::TruncateTail, 0, false},
        {"中文字符测试", {50, kInf}, LineBreakMode::CharWrap, 0, LineBreakMode::CharWrap, 50, true},
        {"中文字符测试", {50, kInf}, LineBreakMode::CharWrap, 0, LineBreakMode::WordWrap, 50, false},
    };
    for (const Sized& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " asked in " + std::to_string(c.askedWidth));
        const double width = c.lines != 1 && c.askedWidth > 0 ? c.askedWidth : kInf;
        gfx::TextAttributes attributes;
        attributes.font = font;
        const Size alone =
            gfx::TextMeasure::sizeOf(gfx::TextMeasure::lines(gfx::AttributedString::fromUtf8(c.text, attributes), font,
                                                             {width, kInf}, c.mode, c.lines),
                                     font, width);
        gfx::TextMeasure::size(c.text, font, c.measuredIn, c.measuredMode);
        auto l = label(c.text, {0, 0, 100, 100}, c.lines, c.mode);
        const uint64_t shaped = gfx::Typesetter::madeOnThisThread();
        EXPECT_EQ(l->sizeThatFits({c.askedWidth, 0}), alone);
        EXPECT_EQ(gfx::Typesetter::madeOnThisThread() == shaped, c.kept);
    }
}

TEST_F(LabelTest, ColoursShadowAndHighlight) {
    auto l = label("a", {0, 0, 20, 30}, 1, LineBreakMode::Clip);
    l->setBackgroundColor(std::nullopt);
    l->setTextColor(gfx::Color::redColor());
    l->setShadowColor(gfx::Color::blueColor());
    l->setShadowOffset({10, 0});
    // The letter's box: 10 wide, ascent 15 above a baseline 2.5 + 15 down; the shadow one letter to the right.
    auto picture = ui::Snapshot::view(*l, 1);
    EXPECT_EQ(picture->bitmap()->pixel(5, 12), gfx::Color::redColor().premultipliedArgb());
    EXPECT_EQ(picture->bitmap()->pixel(15, 12), gfx::Color::blueColor().premultipliedArgb());

    EXPECT_EQ(l->currentTextColor(), gfx::Color::redColor());
    l->setHighlightedTextColor(gfx::Color::greenColor());
    EXPECT_EQ(l->currentTextColor(), gfx::Color::redColor());
    l->setHighlighted(true);
    EXPECT_EQ(l->currentTextColor(), gfx::Color::greenColor());
    picture = ui::Snapshot::view(*l, 1);
    EXPECT_EQ(picture->bitmap()->pixel(5, 12), gfx::Color::greenColor().premultipliedArgb());
}

TEST_F(LabelTest, PatternBackgroundTilesUnderTheText) {
    auto bitmap = gfx::Bitmap::create(2, 1, true);
    bitmap->pixels()[0] = gfx::Color::redColor().premultipliedArgb();
    bitmap->pixels()[1] = gfx::Color::blueColor().premultipliedArgb();
    auto l = label("", {0, 0, 8, 4}, 1, LineBreakMode::Clip);
    l->setBackgroundColor(gfx::Color::patternImage(gfx::Image::create(bitmap, 1)));
    auto picture = ui::Snapshot::view(*l, 1);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(picture->bitmap()->pixel(x, 2),
                  (x % 2 ? gfx::Color::blueColor() : gfx::Color::redColor()).premultipliedArgb())
            << x;
    }
}

TEST_F(LabelTest, PlatformDefaults) {
    auto l = Label::create();
    EXPECT_EQ(l->font().pointSize(), 17);
    EXPECT_EQ(l->textColor(), gfx::Color::blackColor());
    EXPECT_EQ(l->textAlignment(), TextAlignment::Left);
    EXPECT_EQ(l->lineBreakMode(), LineBreakMode::TruncateTail);
    EXPECT_EQ(l->numberOfLines(), 1u);
    EXPECT_FALSE(l->shadowColor());
    EXPECT_EQ(l->shadowOffset(), Size(0, -1));
    EXPECT_EQ(l->backgroundColor(), gfx::Color::whiteColor());
    EXPECT_FALSE(l->isUserInteractionEnabled());
    EXPECT_FALSE(l->adjustsFontSizeToFitWidth());

    // A label takes no touch: the tap reaches the view below it.
    auto window = showKeyWindow();
    auto below = ui::View::create({0, 0, 100, 100});
    window->addSubview(below);
    l->setFrame({10, 10, 50, 20});
    below->addSubview(l);
    EXPECT_EQ(app().hitTest({20, 20}), below);
}

} // namespace
