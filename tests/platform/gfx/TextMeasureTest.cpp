// Plain-text measures: with the fixed face every expectation below is computed by hand (size 20: Latin 10,
// CJK and emoji 20, line height 25); with the real fonts the tests check stability and thread-safety.
#include "platform/gfx/TextMeasure.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/TextDrawing.h"
#include "platform/gfx/Typesetter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <thread>

namespace gfx {
namespace {

const Font kFixed20 = Font::fixedFont(20);
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

TextAttributes measuredWith(const Font& font) {
    TextAttributes a;
    a.font = font;
    return a;
}

TEST(TextMeasureFixedFace, OneLine) {
    struct Case {
        const char* text;
        double width;
    } cases[] = {
        {"abc", 30},       {"中文", 40},        {"a中", 30},    {"😀", 20},
        {"e\xcc\x81", 10},                                                            // e + combining acute
        {"a b", 30},       {"\xe2\x80\x8b", 0}, {"ab\ncd", 40}, {"\xe3\x80\x80", 20}, // U+200B, U+3000
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextMeasure::sizeOfLine(c.text, kFixed20), Size(c.width, 25)) << c.text;
        EXPECT_DOUBLE_EQ(TextMeasure::width(c.text, kFixed20), c.width) << c.text;
    }
    EXPECT_DOUBLE_EQ(TextMeasure::ellipsisWidth(kFixed20), 30);
    // Each dimension rounds up: size 15 gives 7.5 per letter and a line of 18.75.
    EXPECT_EQ(TextMeasure::sizeOfLine("abc", Font::fixedFont(15)), Size(23, 19));
}

TEST(TextMeasureFixedFace, SwitchMakesEveryFontFixed) {
    const Font system = Font::systemFont(20);
    EXPECT_FALSE(system.usesFixedFace());
    {
        FontRegistry::FixedFaceScope fixed;
        EXPECT_TRUE(system.usesFixedFace());
        EXPECT_EQ(TextMeasure::sizeOfLine("ab中", system), Size(40, 25));
        EXPECT_EQ(TextMeasure::sizeOfLine("ab", *Font::fontWithName("Helvetica-Bold", 10)), Size(10, 13));
    }
    EXPECT_FALSE(system.usesFixedFace());
}

TEST(TextMeasureFixedFace, BoxUnderEachBreakMode) {
    // "ab cdefg": a, b, c ... 10 each, the space 10. Width 45 holds four letters.
    struct Case {
        LineBreakMode mode;
        double height;
        size_t maxLines;
        Size expected;
    } cases[] = {
        {LineBreakMode::WordWrap, kUnbounded, 0, {40, 75}}, // "ab " | "cdef" | "g"
        {LineBreakMode::CharWrap, kUnbounded, 0, {40, 50}}, // "ab c" | "defg"
        {LineBreakMode::WordWrap, 60, 0, {40, 50}},         // two lines fit in 60
        {LineBreakMode::Clip, 50, 0, {40, 50}},             // "ab " | "cdef"
        {LineBreakMode::TruncateTail, 50, 0, {40, 50}},     // "ab " | "cde…"
        {LineBreakMode::TruncateHead, 50, 0, {40, 50}},     // "ab " | "…efg"
        {LineBreakMode::TruncateMiddle, 50, 0, {40, 50}},   // "ab " | "c…fg"
        {LineBreakMode::TruncateTail, 25, 0, {40, 25}},     // "ab …" would be 40: "ab cdefg" cut at 45
        {LineBreakMode::WordWrap, kUnbounded, 1, {20, 25}}, // line limit: "ab "
        {LineBreakMode::WordWrap, 10, 0, {20, 25}},         // a box lower than a line still shows one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextMeasure::size("ab cdefg", kFixed20, {45, c.height}, c.mode, c.maxLines), c.expected)
            << int(c.mode) << " " << c.height << " " << c.maxLines;
    }
}

// A text measured again in a box that lays it out alike (the same font, mode, width and rows allowed) is answered
// from the lines measured before, shaping nothing; any other box is measured anew.
TEST(TextMeasureFixedFace, AMeasureRepeatedInABoxOfTheSameRowsShapesNothing) {
    // A text no other test measures, laid out as "ab cdefg" is.
    struct Case {
        Size box;
        LineBreakMode mode;
        size_t maxLines;
        Size expected;
        bool shaped;
    } cases[] = {
        {{45, kUnbounded}, LineBreakMode::WordWrap, 0, {40, 75}, true},
        {{45, kUnbounded}, LineBreakMode::WordWrap, 0, {40, 75}, false},
        {{45, 1000}, LineBreakMode::WordWrap, 3, {40, 75}, true}, // three rows at most: measured anew
        {{45, 60}, LineBreakMode::WordWrap, 0, {40, 50}, true},   // two rows
        {{45, 70}, LineBreakMode::WordWrap, 0, {40, 50}, false},  // still two rows
        {{45, 50}, LineBreakMode::TruncateTail, 0, {40, 50}, true},
        {{46, 50}, LineBreakMode::TruncateTail, 0, {40, 50}, true},
        {{45, kUnbounded}, LineBreakMode::WordWrap, 0, {40, 75}, false},
        {{45, kUnbounded}, LineBreakMode::CharWrap, 0, {40, 50}, true},
    };
    for (const auto& c : cases) {
        const uint64_t before = Typesetter::madeOnThisThread();
        EXPECT_EQ(TextMeasure::size("kl mnopq", kFixed20, c.box, c.mode, c.maxLines), c.expected)
            << c.box.width << "x" << c.box.height << " " << int(c.mode) << " " << c.maxLines;
        EXPECT_EQ(Typesetter::madeOnThisThread() != before, c.shaped)
            << c.box.width << "x" << c.box.height << " " << int(c.mode) << " " << c.maxLines;
    }
    // Another font or text is never taken for this one.
    EXPECT_EQ(TextMeasure::size("kl mnopq", Font::fixedFont(10), {45, kUnbounded}), Size(40, 13));
    EXPECT_EQ(TextMeasure::size("kl mnopr", kFixed20, {45, kUnbounded}), Size(40, 75));
}

TEST(TextMeasureFixedFace, TruncatedLastLineShowsTheToken) {
    const AttributedString text = AttributedString::fromUtf8("ab cdefg", measuredWith(kFixed20));
    const auto tail = TextMeasure::lines(text, kFixed20, {45, 50}, LineBreakMode::TruncateTail);
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[1].range(), TextRange(3, 5));
    ASSERT_EQ(tail[1].runs().size(), 2u);
    EXPECT_EQ(tail[1].runs()[0].range(), TextRange(3, 3)); // "cde"
    EXPECT_EQ(tail[1].runs()[1].range(), TextRange(6, 2)); // "…" standing for "fg"
    EXPECT_DOUBLE_EQ(tail[1].width(), 40);
}

TEST(TextMeasureFixedFace, OneLineInAWidth) {
    EXPECT_EQ(TextMeasure::sizeForWidth("abcdefgh", kFixed20, 45, LineBreakMode::TruncateTail), Size(40, 25));
    EXPECT_EQ(TextMeasure::sizeForWidth("abcdefgh", kFixed20, 45, LineBreakMode::Clip), Size(45, 25));
    EXPECT_EQ(TextMeasure::sizeForWidth("abcdefgh", kFixed20, 45, LineBreakMode::WordWrap), Size(45, 25));
    EXPECT_EQ(TextMeasure::sizeForWidth("abc", kFixed20, 45, LineBreakMode::TruncateTail), Size(30, 25));
    // Not even the token fits.
    EXPECT_EQ(TextMeasure::sizeForWidth("abc", kFixed20, 5, LineBreakMode::TruncateTail), Size(0, 25));
}

TEST(TextMeasureFixedFace, LineBreakingRules) {
    // Line ends break; Chinese breaks between characters but never before a closing comma; a character wider
    // than the line takes a line of its own; surrogate pairs stay whole.
    EXPECT_EQ(TextMeasure::size("ab\ncd", kFixed20, {kUnbounded, kUnbounded}), Size(20, 50));
    EXPECT_EQ(TextMeasure::size("ab\r\n\ncd", kFixed20, {kUnbounded, kUnbounded}), Size(20, 75));
    EXPECT_EQ(TextMeasure::size("中文字符测试", kFixed20, {50, kUnbounded}), Size(40, 75));
    EXPECT_EQ(TextMeasure::size("中文字，", kFixed20, {60, kUnbounded}), Size(40, 50)); // "中文" | "字，"
    EXPECT_EQ(TextMeasure::size("中文", kFixed20, {5, kUnbounded}), Size(5, 50));

    const AttributedString emoji = AttributedString::fromUtf8("😀😀😀", measuredWith(kFixed20));
    const auto lines = TextMeasure::lines(emoji, kFixed20, {30, kUnbounded}, LineBreakMode::CharWrap);
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].range(), TextRange(2 * i, 2));
    // A letter keeps its combining mark.
    const AttributedString marked = AttributedString::fromUtf8("ae\xcc\x81", measuredWith(kFixed20));
    const auto split = TextMeasure::lines(marked, kFixed20, {15, kUnbounded}, LineBreakMode::CharWrap);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[1].range(), TextRange(1, 2));
}

TEST(TextMeasureFixedFace, ShrinkToFit) {
    // Ten letters: 100 at size 20; 60 fits at size 12.
    auto shrunk = TextMeasure::shrinkToFit("abcdefghij", kFixed20, 60, 8);
    EXPECT_EQ(shrunk.fontSize, 12);
    EXPECT_EQ(shrunk.size, Size(60, 15));
    // The minimum is too large: size 14 (7 per letter) truncated: seven letters and the token.
    shrunk = TextMeasure::shrinkToFit("abcdefghij", kFixed20, 60, 14);
    EXPECT_EQ(shrunk.fontSize, 14);
    EXPECT_EQ(shrunk.size, Size(56, 18));
    shrunk = TextMeasure::shrinkToFit("abc", kFixed20, 60, 8);
    EXPECT_EQ(shrunk.fontSize, 20);
    EXPECT_EQ(shrunk.size, Size(30, 25));
}

TEST(TextMeasure, BadInputGivesZero) {
    const Font font = Font::systemFont(15);
    for (const char* text : {"", "\xff\xfe", "ab\xc3"}) {
        EXPECT_EQ(TextMeasure::sizeOfLine(text, font), Size()) << text;
        EXPECT_EQ(TextMeasure::size(text, font, {100, 100}), Size()) << text;
        EXPECT_EQ(TextMeasure::width(text, font), 0) << text;
    }
    for (double size : {0.0, -3.0, 1e9, std::nan(""), kUnbounded}) {
        EXPECT_FALSE(Font::systemFont(size).isValid());
        EXPECT_EQ(TextMeasure::sizeOfLine("abc", Font::systemFont(size)), Size()) << size;
        EXPECT_EQ(Font::systemFont(size).lineHeight(), 0) << size;
    }
    for (double width : {0.0, -10.0, std::nan("")}) {
        EXPECT_EQ(TextMeasure::size("abc", font, {width, 100}), Size()) << width;
        EXPECT_EQ(TextMeasure::sizeForWidth("abc", font, width, LineBreakMode::TruncateTail), Size()) << width;
        EXPECT_EQ(TextMeasure::size("abc", font, {100, width}), Size()) << width;
    }
    // A huge box is no limit.
    EXPECT_EQ(TextMeasure::size("ab", kFixed20, {1e300, 1e300}), Size(20, 25));
}

// What a plain measure laid out is kept for a label to draw, only for the boxes that lay the text out alike.
TEST(TextMeasureFixedFace, MeasuredLinesServeOnlyTheBoxesThatLayTheTextOutAlike) {
    struct Case {
        const char* text;
        LineBreakMode mode;
        size_t lines;
        Size measured; // the constraint of size()
        Size drawn;    // the box asked about
        bool served;
    };
    const Case cases[] = {
        {"ab cdefg", LineBreakMode::WordWrap, 0, {45, kUnbounded}, {45, 75}, true},      // "ab " | "cdef" | "g"
        {"ab cdefg", LineBreakMode::WordWrap, 0, {45, kUnbounded}, {45, 50}, false},     // two rows for three lines
        {"ab cdefg", LineBreakMode::WordWrap, 0, {45, kUnbounded}, {90, 75}, false},     // wider: other breaks
        {"ab cdefg", LineBreakMode::TruncateTail, 2, {45, kUnbounded}, {45, 100}, true}, // cut at the line limit
        {"ab cdefg", LineBreakMode::TruncateTail, 0, {45, 50}, {45, 60}, true},          // cut at the same row
        {"ab cdefg", LineBreakMode::TruncateTail, 0, {45, 50}, {45, 200}, false},        // cut, and more rows now
        {"abcdefgh", LineBreakMode::TruncateTail, 1, {kUnbounded, kUnbounded}, {80, 25}, true},  // one whole line
        {"abcdefgh", LineBreakMode::TruncateTail, 1, {kUnbounded, kUnbounded}, {45, 25}, false}, // narrower: cut
        {"abcd   ", LineBreakMode::TruncateTail, 1, {kUnbounded, kUnbounded}, {40, 25}, true},   // trailing spaces
        {"ab\ncdef", LineBreakMode::TruncateTail, 1, {kUnbounded, kUnbounded}, {80, 25}, false}, // a second paragraph
        {"中文字符测试", LineBreakMode::CharWrap, 0, {50, kUnbounded}, {50, 75}, true},
    };
    // Measured in one mode, drawn in another.
    struct Across {
        const char* text;
        LineBreakMode measuredIn, drawnIn;
        Size measured, drawn;
        bool served;
    };
    const Across across[] = {
        {"ab cdefg", LineBreakMode::WordWrap, LineBreakMode::TruncateTail, {45, kUnbounded}, {45, 75}, true},
        {"ab cdefg", LineBreakMode::WordWrap, LineBreakMode::CharWrap, {45, kUnbounded}, {45, 75}, false},
        {"abcdefgh", LineBreakMode::WordWrap, LineBreakMode::TruncateMiddle, {100, 25}, {80, 25}, true},
        {"ab cdefg", LineBreakMode::TruncateTail, LineBreakMode::Clip, {45, 50}, {45, 50}, false}, // cut otherwise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.drawn.width) + "x" +
                     std::to_string(c.drawn.height));
        TextMeasure::size(c.text, kFixed20, c.measured, c.mode, c.lines);
        const auto* kept = TextMeasure::measuredLines(c.text, kFixed20, c.drawn, c.mode, c.lines);
        ASSERT_EQ(kept != nullptr, c.served);
        if (!kept) {
            continue;
        }
        // The lines the box lays out anew.
        const auto fresh = TextMeasure::lines(AttributedString::fromUtf8(c.text, measuredWith(kFixed20)), kFixed20,
                                              c.drawn, c.mode, c.lines);
        ASSERT_EQ(kept->size(), fresh.size());
        for (size_t i = 0; i < fresh.size(); ++i) {
            EXPECT_EQ((*kept)[i].range(), fresh[i].range()) << i;
            EXPECT_DOUBLE_EQ((*kept)[i].visibleWidth(), fresh[i].visibleWidth()) << i;
        }
    }
    for (const Across& c : across) {
        SCOPED_TRACE(std::string(c.text) + " drawn in mode " + std::to_string(int(c.drawnIn)));
        TextMeasure::size(c.text, kFixed20, c.measured, c.measuredIn);
        const auto* kept = TextMeasure::measuredLines(c.text, kFixed20, c.drawn, c.drawnIn);
        ASSERT_EQ(kept != nullptr, c.served);
        if (kept) {
            const auto fresh = TextMeasure::lines(AttributedString::fromUtf8(c.text, measuredWith(kFixed20)), kFixed20,
                                                  c.drawn, c.drawnIn);
            ASSERT_EQ(kept->size(), fresh.size());
            for (size_t i = 0; i < fresh.size(); ++i) {
                EXPECT_EQ((*kept)[i].range(), fresh[i].range()) << i;
            }
        }
    }
    // Measured on one line: kept where the text lays out as that line.
    for (const auto& [text, served] : {std::pair{"abcdefghij", true}, std::pair{"abcdefghi\njk", false}}) {
        SCOPED_TRACE(text);
        TextMeasure::sizeOfLine(text, kFixed20);
        const auto* kept = TextMeasure::measuredLines(text, kFixed20, {100, 25}, LineBreakMode::TruncateTail, 1);
        ASSERT_EQ(kept != nullptr, served);
        if (kept) {
            const auto fresh = TextMeasure::lines(AttributedString::fromUtf8(text, measuredWith(kFixed20)), kFixed20,
                                                  {100, 25}, LineBreakMode::TruncateTail, 1);
            ASSERT_EQ(kept->size(), 1u);
            ASSERT_EQ(fresh.size(), 1u);
            EXPECT_EQ(kept->front().range(), fresh.front().range());
            EXPECT_DOUBLE_EQ(kept->front().visibleWidth(), fresh.front().visibleWidth());
        }
    }
    // Another font, or a text measured long ago: not kept.
    TextMeasure::size("gh ijklm", kFixed20, {45, kUnbounded});
    EXPECT_TRUE(TextMeasure::measuredLines("gh ijklm", kFixed20, {45, 75}, LineBreakMode::WordWrap));
    EXPECT_FALSE(TextMeasure::measuredLines("gh ijklm", Font::fixedFont(10), {45, 75}, LineBreakMode::WordWrap));
    for (int i = 0; i < 100; ++i) {
        TextMeasure::size("x" + std::to_string(i), kFixed20, {45, kUnbounded});
    }
    EXPECT_FALSE(TextMeasure::measuredLines("gh ijklm", kFixed20, {45, 75}, LineBreakMode::WordWrap));
}

// Drawing measures and draws from one shaping; what it returns must stay what the measures say, and the text
// must reach the pixels.
TEST(TextMeasure, DrawingReturnsTheMeasuredSize) {
    const Font fonts[] = {Font::systemFont(15), kFixed20};
    const char* texts[] = {
        "凯沃网 feed", "trailing spaces   ", "一行很长的文字会被截断 cut at the end of the line", "", "ab\xc3", "\n"};
    for (const Font& font : fonts) {
        for (const char* text : texts) {
            auto context = Context::createImage({400, 40}, true, 1);
            context->setFillColor(Color::whiteColor());
            context->fillRect({0, 0, 400, 40});
            context->setFillColor(Color::blackColor());
            const Size drawn = TextDrawing::drawAtPoint(*context, text, {0, 0}, font);
            EXPECT_EQ(drawn, TextMeasure::sizeOfLine(text, font)) << text;
            for (auto mode : {LineBreakMode::TruncateTail, LineBreakMode::Clip, LineBreakMode::TruncateMiddle}) {
                EXPECT_EQ(TextDrawing::drawAtPoint(*context, text, {0, 0}, 120, font, mode),
                          TextMeasure::sizeForWidth(text, font, 120, mode))
                    << text << " mode " << int(mode);
            }
            const auto image = context->image();
            const uint32_t* pixels = image->bitmap()->pixels();
            const bool inked = std::any_of(pixels, pixels + 400 * 40, [](uint32_t p) { return (p & 0xff) < 0x80; });
            EXPECT_EQ(inked, drawn.width > 0 && std::string_view(text).find_first_not_of(' ') != std::string::npos)
                << text;
        }
    }
}

TEST(TextMeasureRealFonts, ChineseParagraphWrapsStably) {
    const std::string text =
        "凯沃网是一个中文社交网络，朋友们在这里分享照片、状态和日志。Hello, world! 这是一段测试文字。";
    const Font font = Font::systemFont(15);
    const Size first = TextMeasure::size(text, font, {200, kUnbounded});
    EXPECT_GT(first.height, 2 * font.lineHeight());
    EXPECT_LE(first.width, 200);
    EXPECT_EQ(first.height, std::ceil(first.height));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TextMeasure::size(text, font, {200, kUnbounded}), first);
    // Whole lines: the height is a multiple of the line height, rounded up.
    const double lines = std::round(first.height / font.lineHeight());
    EXPECT_EQ(first.height, std::ceil(lines * font.lineHeight() - 1e-9));
}

TEST(TextMeasureRealFonts, MetricsKerningAndWeights) {
    const Font system = Font::systemFont(20);
    // Noto Sans CJK's own ascent and line height.
    EXPECT_NEAR(system.ascent(), 20 * 1.16, 0.05);
    EXPECT_NEAR(system.lineHeight(), 20 * 1.448, 0.05);
    EXPECT_GT(TextMeasure::width("Hello", *Font::fontWithName("Helvetica-Bold", 20)),
              TextMeasure::width("Hello", *Font::fontWithName("Helvetica", 20)));
    // A Chinese character is one em in the Chinese face.
    EXPECT_NEAR(TextMeasure::width("中", system), 20, 0.01);
    // Kerning: a pair measured together is narrower than its letters apart.
    const Font helvetica = *Font::fontWithName("Helvetica", 40);
    EXPECT_LT(TextMeasure::width("AV", helvetica),
              TextMeasure::width("A", helvetica) + TextMeasure::width("V", helvetica) - 1);
    // Widths scale with the size.
    EXPECT_NEAR(TextMeasure::width("Hello 世界", system.withSize(40)), 2 * TextMeasure::width("Hello 世界", system),
                0.01);
}

TEST(TextMeasureRealFonts, SameAnswersFromEightThreads) {
    const std::vector<std::string> texts = {"短",
                                            "Hello, world",
                                            "中文和English混排的一段比较长的文字，用来测试换行。",
                                            "😀 emoji ✈ symbols",
                                            "一行\n两行\n三行",
                                            "AVAVAVAV WAWAWA"};
    auto measureAll = [&] {
        std::vector<Size> out;
        for (const auto& t : texts) {
            for (double size : {12.0, 15.0, 17.5}) {
                out.push_back(TextMeasure::size(t, Font::systemFont(size), {120, kUnbounded}));
                out.push_back(TextMeasure::sizeOfLine(t, Font::boldSystemFont(size)));
                out.push_back(TextMeasure::sizeForWidth(t, *Font::fontWithName("Helvetica", size), 80,
                                                        LineBreakMode::TruncateTail));
            }
        }
        return out;
    };
    const auto expected = measureAll();
    std::vector<std::vector<Size>> results(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round)
                results[t] = measureAll();
        });
    }
    for (auto& th : threads)
        th.join();
    for (const auto& r : results)
        EXPECT_EQ(r, expected);
}

} // namespace
} // namespace gfx
