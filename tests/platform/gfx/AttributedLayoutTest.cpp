// Attributed strings, typesetting and frames, computed by hand with the fixed face.
//
// The paragraph of most tests: "ab" in the fixed face at 20 (letters 10 wide; ascent 15, descent 5, leading
// 5), "cd" at 10 with a link (5 wide; 7.5, 2.5, 2.5), an inline object 25 wide with ascent 30 and descent 10,
// then " efgh" at 20. In a width of 100 the line breaks before "efgh" (x would reach 105 at "h"):
//   line 1 "abcd￼ " runs ab [0,2) x 0, cd [2,4) x 20, ￼ [4,5) x 30, " " [5,6) x 55; ascent 30, descent 10,
//          leading 5, width 65 (55 without the trailing space)
//   line 2 "efgh" [6,10), ascent 15, descent 5, leading 5, width 40.
#include "platform/gfx/Framesetter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace gfx {
namespace {

// Stands for an unlimited width or height in the size suggestions, and for a nonsense delegate
// size in the last test.
constexpr double kInf = std::numeric_limits<double>::infinity();

TextAttributes withFont(const Font& font) {
    TextAttributes a;
    a.font = font;
    return a;
}

// Builds the ten-unit string that the tests below count on; the object takes one unit, at index 4.
// Any change to a font, a size or the text here shifts the expected numbers in most tests. Without
// a style the paragraph attribute stays unset.
AttributedString paragraph(std::optional<ParagraphStyle> style = std::nullopt) {
    AttributedString s = AttributedString::fromUtf8("ab", withFont(Font::fixedFont(20)));
    AttributedString link = AttributedString::fromUtf8("cd", withFont(Font::fixedFont(10)));
    // The range is relative to the two-letter piece, so the link must be set before the append
    // moves those letters to [2,4).
    link.setLink({0, 2}, "http://example.com/");
    s.append(link);
    s.append(
        AttributedString::placeholder(std::make_shared<FixedRunDelegate>(30, 10, 25), withFont(Font::fixedFont(20))));
    s.append(AttributedString::fromUtf8(" efgh", withFont(Font::fixedFont(20))));
    if (style)
        s.setParagraphStyle({0, s.length()}, style);
    return s;
}

TEST(AttributedString, AttributesOverRanges) {
    AttributedString s = AttributedString::fromUtf8("hello 世界", withFont(Font::fixedFont(12)));
    // Lengths and ranges count UTF-16 units: six for "hello " and one for each ideograph.
    EXPECT_EQ(s.length(), 8u);
    s.setForegroundColor({2, 3}, Color::redColor());
    s.setUnderlineStyle({4, 100}, UnderlineStyle::Single); // cut to the text
    // Receives the run over which the attributes stay equal. Colour on [2,5) and underline on
    // [4,8) overlap at 4, which splits the text into [0,2), [2,4), [4,5) and [5,8).
    TextRange effective;
    EXPECT_FALSE(s.attributesAt(1, &effective).foregroundColor);
    EXPECT_EQ(effective, TextRange(0, 2));
    EXPECT_EQ(s.attributesAt(3, &effective).foregroundColor, Color::redColor());
    EXPECT_EQ(effective, TextRange(2, 2));
    EXPECT_EQ(s.attributesAt(4, &effective).underline, UnderlineStyle::Single);
    EXPECT_EQ(effective, TextRange(4, 1));
    EXPECT_EQ(s.attributesAt(7, &effective).underline, UnderlineStyle::Single);
    EXPECT_EQ(effective, TextRange(5, 3));

    // Inserting plain text takes the attributes of the character before; equal neighbours merge.
    s.replace({2, 0}, u"XY");
    // The insertion lands between "e" and the coloured "l", so it shows which neighbour wins: the
    // new text has no colour.
    EXPECT_EQ(s.utf8(), "heXYllo 世界");
    EXPECT_FALSE(s.attributesAt(2).foregroundColor);
    // Removing both attributes leaves neighbouring runs equal. They must merge, or the effective
    // range at 0 would end at an old border.
    s.setForegroundColor({0, s.length()}, std::nullopt);
    s.setUnderlineStyle({0, s.length()}, UnderlineStyle::None);
    s.attributesAt(0, &effective);
    EXPECT_EQ(effective, TextRange(0, s.length()));

    AttributedString inner = AttributedString::fromUtf8("!", withFont(Font::fixedFont(30)));
    s.insert(4, inner);
    EXPECT_EQ(s.utf8(), "heXY!llo 世界");
    // Inserting an attributed string keeps its own font, unlike plain text, and the text after it
    // goes on with the old font.
    EXPECT_EQ(s.attributesAt(4).font, Font::fixedFont(30));
    EXPECT_EQ(s.attributesAt(5).font, Font::fixedFont(12));
    EXPECT_EQ(s.substring({3, 3}).utf8(), "Y!l");
    EXPECT_EQ(s.substring({3, 3}).attributesAt(1).font, Font::fixedFont(30));

    // One invalid byte gives an empty string, not the part that was readable.
    EXPECT_TRUE(AttributedString::fromUtf8("bad \xff").empty());
}

TEST(AttributedLayout, LinesRunsAndBounds) {
    const Framesetter framesetter(paragraph());
    // The string range {0, 0} has no length and means "from 0 to the end", as the visible range of
    // ten units shows.
    const TextFrame frame = framesetter.createFrame({0, 0}, {0, 0, 100, 200});
    ASSERT_EQ(frame.lines().size(), 2u);
    EXPECT_EQ(frame.visibleStringRange(), TextRange(0, 10));

    const TextLine& first = frame.lines()[0];
    EXPECT_EQ(first.range(), TextRange(0, 6));
    // Ascent, descent and leading are each the largest over the runs, so they can come from
    // different ones: 30 and 10 from the object, 5 from the letters at 20.
    EXPECT_EQ(first.typographicBounds(), (TypographicBounds{30, 10, 5, 65}));
    // The space stays in the line's width of 65 but is reported apart, so that alignment and
    // suggested sizes can work with the visible 55.
    EXPECT_DOUBLE_EQ(first.trailingWhitespaceWidth(), 10);
    // Each x is the sum of the widths before it: 0, 20, 20 + 10 = 30, then 30 + 25 = 55. The
    // object's own leading is 0.
    struct RunCase {
        TextRange range;
        TypographicBounds bounds;
        double x;
    } runs[] = {
        {{0, 2}, {15, 5, 5, 20}, 0},
        {{2, 2}, {7.5, 2.5, 2.5, 10}, 20},
        {{4, 1}, {30, 10, 0, 25}, 30},
        {{5, 1}, {15, 5, 5, 10}, 55},
    };
    ASSERT_EQ(first.runs().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const TextRun& run = first.runs()[i];
        EXPECT_EQ(run.range(), runs[i].range) << i;
        EXPECT_EQ(run.typographicBounds(), runs[i].bounds) << i;
        EXPECT_DOUBLE_EQ(run.xOffset(), runs[i].x) << i;
    }
    EXPECT_EQ(first.runs()[1].attributes().link, "http://example.com/");
    EXPECT_TRUE(first.runs()[2].runDelegate());
    // Glyph positions count from the start of the line, not of the run: 20, then 20 + 5.
    EXPECT_EQ(first.runs()[1].positions(), (std::vector<Point>{{20, 0}, {25, 0}}));
    // The indices likewise refer to the whole string, so the run's first glyph has index 2, not 0.
    EXPECT_EQ(first.runs()[1].stringIndices(), (std::vector<size_t>{2, 3}));

    const TextLine& second = frame.lines()[1];
    EXPECT_EQ(second.range(), TextRange(6, 4));
    EXPECT_EQ(second.typographicBounds(), (TypographicBounds{15, 5, 5, 40}));

    // Origins are y-up from the rectangle's bottom: baselines 30 and 45 + 15 below its top.
    EXPECT_EQ(frame.lineOrigins(), (std::vector<Point>{{0, 170}, {0, 140}}));
}

TEST(AttributedLayout, OffsetsAndIndexesInALine) {
    const Framesetter framesetter(paragraph());
    // The line is copied out of a temporary frame, so it has to stay usable after that frame is
    // gone.
    const TextLine line = framesetter.createFrame({0, 0}, {0, 0, 100, 200}).lines()[0];
    // An index gives the left edge of its character; one past the end, such as 99, is held to the
    // line's full width of 65, trailing space included.
    struct {
        size_t index;
        double x;
    } offsets[] = {{0, 0}, {1, 10}, {2, 20}, {3, 25}, {4, 30}, {5, 55}, {6, 65}, {99, 65}};
    for (const auto& o : offsets)
        EXPECT_DOUBLE_EQ(line.offsetForStringIndex(o.index), o.x) << o.index;
    // A point picks the nearer edge of the character it hits. The first letter spans 0 to 10, so 4
    // gives 0 and 6 gives 1; the object spans 30 to 55 with its middle at 42.5, so 41 gives 4 and
    // 44 gives 5. Points outside are held to the ends.
    struct {
        double x;
        size_t index;
    } hits[] = {{-5, 0}, {4, 0}, {6, 1}, {22, 2}, {23, 3}, {41, 4}, {44, 5}, {61, 6}, {500, 6}};
    for (const auto& h : hits)
        EXPECT_EQ(line.stringIndexForPosition({h.x, 0}), h.index) << h.x;

    // A line that ends with a line end gives the index before it for a point past its end.
    const Typesetter typesetter(AttributedString::fromUtf8("ab\ncd", withFont(Font::fixedFont(20))));
    // suggestLineBreak returns the index where the line ends, which serves as a length here
    // because the line starts at 0. The newline belongs to the line, hence three units.
    const TextLine withEnd = typesetter.createLine({0, typesetter.suggestLineBreak(0, 100)});
    EXPECT_EQ(withEnd.range(), TextRange(0, 3));
    // Index 3 would already be the start of the next line, so a hit to the right of the text must
    // stop before the newline.
    EXPECT_EQ(withEnd.stringIndexForPosition({500, 0}), 2u);
}

TEST(AttributedLayout, ATakenLineIsTheLineCreated) {
    // Whole runs move into the taken line, the others are cut as createLine cuts them.
    for (const TextRange range : {TextRange(0, 10), TextRange(1, 8), TextRange(4, 6), TextRange(3, 0)}) {
        // takeLine consumes its typesetter, so each range needs a fresh one, and createLine has to
        // run before the move.
        Typesetter typesetter(paragraph());
        const TextLine created = typesetter.createLine(range);
        const TextLine taken = std::move(typesetter).takeLine(range);
        EXPECT_EQ(taken.range(), created.range()) << range.location;
        EXPECT_EQ(taken.typographicBounds(), created.typographicBounds()) << range.location;
        // Equal counts are asserted first because the loop indexes both run lists with one
        // counter.
        ASSERT_EQ(taken.runs().size(), created.runs().size()) << range.location;
        for (size_t i = 0; i < taken.runs().size(); ++i) {
            const TextRun& a = taken.runs()[i];
            const TextRun& b = created.runs()[i];
            EXPECT_EQ(a.range(), b.range()) << range.location << " run " << i;
            EXPECT_DOUBLE_EQ(a.xOffset(), b.xOffset()) << range.location << " run " << i;
            EXPECT_EQ(a.positions(), b.positions()) << range.location << " run " << i;
            EXPECT_EQ(a.stringIndices(), b.stringIndices()) << range.location << " run " << i;
            EXPECT_EQ(a.attributes().link, b.attributes().link) << range.location << " run " << i;
        }
    }
}

TEST(AttributedLayout, LinesNeverBreakInsideAComposedCharacter) {
    // A width that fits nothing: each line takes exactly one composed character.
    const struct {
        const char* text;
        // The expected ends are UTF-16 indices. The thumb and its skin tone take two units each,
        // so the first line ends at 4 and "a" at 5; a break at 2 would part them.
        std::vector<size_t> ends;
    } cases[] = {
        {"a汉，“x”…", {1, 2, 3, 4, 5, 6, 7}},
        {"e\u0301x", {2, 3}},        // a letter and its mark
        {"汉\u302Ax", {2, 3}},       // an ideograph and its tone mark
        {"\U0001F44D\U0001F3FDa", {4, 5}}, // a hand and its skin tone
    };
    for (const auto& c : cases) {
        const Typesetter typesetter(AttributedString::fromUtf8(c.text, withFont(Font::fixedFont(20))));
        std::vector<size_t> ends;
        // The cap of 20 ends the loop if a suggested break fails to advance, so such an error
        // shows as a mismatch and not as a hang.
        for (size_t start = 0; start < typesetter.length() && ends.size() < 20;) {
            // Half a unit is narrower than any character here, yet the break must still move
            // forward by one, or layout would make no progress.
            start = typesetter.suggestLineBreak(start, 0.5, LineBreakMode::CharWrap);
            ends.push_back(start);
        }
        EXPECT_EQ(ends, c.ends) << c.text;
    }
}

TEST(AttributedLayout, SuggestedSizeAndFitRange) {
    const Framesetter framesetter(paragraph());
    auto s = framesetter.suggestFrameSize({0, 0}, {100, kInf});
    // The width is the visible 55 without the trailing space. The height adds both lines with
    // their leading: (30 + 10 + 5) + (15 + 5 + 5) = 70.
    EXPECT_EQ(s.size, Size(55, 70));
    EXPECT_EQ(s.fitRange, TextRange(0, 10));
    s = framesetter.suggestFrameSize({0, 0}, {100, 60}); // the second line's glyphs would end at 65
    EXPECT_EQ(s.size, Size(55, 45));
    EXPECT_EQ(s.fitRange, TextRange(0, 6));
    // The third argument limits the number of lines, so the range stops after the first although
    // the height is unlimited.
    s = framesetter.suggestFrameSize({0, 0}, {100, kInf}, 1);
    EXPECT_EQ(s.fitRange, TextRange(0, 6));
    // A range with a length lays out just that part: "efgh" is 4 * 10 wide and 15 + 5 + 5 high.
    s = framesetter.suggestFrameSize({6, 4}, {kInf, kInf});
    EXPECT_EQ(s.size, Size(40, 25));
    // The first line needs 30 + 10 = 40 for its glyphs, so a height of 20 gives an empty size and
    // an empty range, not a clipped line.
    s = framesetter.suggestFrameSize({0, 0}, {100, 20}); // not even the first line
    EXPECT_EQ(s.size, Size());
    EXPECT_EQ(s.fitRange, TextRange(0, 0));
    EXPECT_EQ(framesetter.suggestFrameSize({0, 0}, {0, 100}).size, Size());
}

TEST(AttributedLayout, AlignmentAndJustification) {
    // The space left is shared out by visible width, so the trailing space does not count: right
    // gives 100 - 55 = 45 and 100 - 40 = 60, and centre gives half of each.
    struct {
        TextAlignment alignment;
        double first;
        double second;
    } cases[] = {{TextAlignment::Natural, 0, 0},
                 {TextAlignment::Right, 45, 60},
                 {TextAlignment::Center, 22.5, 30},
                 {TextAlignment::Justified, 0, 0}};
    for (const auto& c : cases) {
        ParagraphStyle style;
        style.alignment = c.alignment;
        const TextFrame frame = Framesetter(paragraph(style)).createFrame({0, 0}, {0, 0, 100, 200});
        ASSERT_EQ(frame.lines().size(), 2u);
        EXPECT_DOUBLE_EQ(frame.lineOrigins()[0].x, c.first) << int(c.alignment);
        EXPECT_DOUBLE_EQ(frame.lineOrigins()[1].x, c.second) << int(c.alignment);
    }
    // Justified: the first line has no inner space, so its four gaps share 45; the last line stays.
    ParagraphStyle style;
    style.alignment = TextAlignment::Justified;
    const TextFrame frame = Framesetter(paragraph(style)).createFrame({0, 0}, {0, 0, 100, 200});
    EXPECT_DOUBLE_EQ(frame.lines()[0].visibleWidth(), 100);
    // Each gap grows by 45 / 4 = 11.25, so index 1 moves from 10 to 21.25.
    EXPECT_DOUBLE_EQ(frame.lines()[0].offsetForStringIndex(1), 21.25);
    // The object's right edge reaches the full width, which leaves the trailing space hanging
    // beyond it.
    EXPECT_DOUBLE_EQ(frame.lines()[0].offsetForStringIndex(5), 100);
    EXPECT_DOUBLE_EQ(frame.lines()[1].width(), 40);
    // With inner spaces, only the spaces widen.
    const TextFrame spaced = Framesetter(AttributedString::fromUtf8("ab cd ef gh",
                                                                    [&] {
                                                                        TextAttributes a =
                                                                            withFont(Font::fixedFont(20));
                                                                        a.paragraphStyle = style;
                                                                        return a;
                                                                    }()))
                                 .createFrame({0, 0}, {0, 0, 95, 200});
    // "ab cd ef" takes 80 and adding " gh" would make 110, more than 95, so the break comes before
    // "gh".
    ASSERT_EQ(spaced.lines().size(), 2u); // "ab cd ef " | "gh"
    // The 15 left over goes to the two inner spaces, 7.5 each: index 3 lies at 30 + 7.5 and index
    // 6 at 60 + 15.
    EXPECT_DOUBLE_EQ(spaced.lines()[0].offsetForStringIndex(3), 37.5);
    EXPECT_DOUBLE_EQ(spaced.lines()[0].offsetForStringIndex(6), 75);
}

TEST(AttributedLayout, LineSpacingAndFixedLineHeight) {
    const TextAttributes base = withFont(Font::fixedFont(20));
    ParagraphStyle spaced;
    spaced.lineSpacing = 4;
    AttributedString s = AttributedString::fromUtf8("ab\ncd", base);
    s.setParagraphStyle({0, s.length()}, spaced);
    Framesetter framesetter(s);
    // Spacing goes between lines and not after the last: 25 + 4 + 25 = 54.
    EXPECT_EQ(framesetter.suggestFrameSize({0, 0}, {kInf, kInf}).size, Size(20, 54));
    // The first baseline lies one ascent below the top, at 100 - 15 = 85, and the second 25 + 4
    // lower, at 56.
    EXPECT_EQ(framesetter.createFrame({0, 0}, {0, 0, 100, 100}).lineOrigins(), (std::vector<Point>{{0, 85}, {0, 56}}));

    ParagraphStyle fixed;
    // Equal minimum and maximum pin the line height, so the natural 25 is stretched to 30.
    fixed.minimumLineHeight = fixed.maximumLineHeight = 30;
    s.setParagraphStyle({0, s.length()}, fixed);
    // A new framesetter is built from the restyled string before the next measurements are taken.
    framesetter = Framesetter(s);
    EXPECT_EQ(framesetter.suggestFrameSize({0, 0}, {kInf, kInf}).size, Size(20, 60));
    // The extra 5 of each line goes above the ascent.
    EXPECT_EQ(framesetter.createFrame({0, 0}, {0, 0, 100, 100}).lineOrigins(), (std::vector<Point>{{0, 80}, {0, 50}}));
}

TEST(AttributedLayout, ParagraphTruncationAndTokens) {
    ParagraphStyle tail;
    tail.lineBreakMode = LineBreakMode::TruncateTail;
    TextAttributes a = withFont(Font::fixedFont(20));
    a.paragraphStyle = tail;
    const TextFrame frame =
        Framesetter(AttributedString::fromUtf8("abcdefghij\nkl", a)).createFrame({0, 0}, {0, 0, 55, 100});
    ASSERT_EQ(frame.lines().size(), 2u);
    // A truncating paragraph stays on one line. The line's range still covers all eleven units up
    // to and including the newline, although just four letters and the token are drawn, so the
    // next line starts at 11.
    EXPECT_EQ(frame.lines()[0].range(), TextRange(0, 11));
    EXPECT_DOUBLE_EQ(frame.lines()[0].width(), 50); // "abcd…"
    EXPECT_EQ(frame.lines()[1].range(), TextRange(11, 2));

    const TextLine line = TextLine::withAttributedString(AttributedString::fromUtf8("abcdefgh", a));
    const TextLine token = TextLine::withAttributedString(AttributedString::fromUtf8("\xe2\x80\xa6", a));
    struct {
        // In each case 55 - 10 for the token leaves 45, room for four letters. The token's run
        // takes the range of the text it hides, so the runs still cover [0,8) without a gap; in
        // the middle case two letters stay on each side and the token stands for [2,6).
        TruncationType type;
        std::vector<TextRange> runs;
    } cases[] = {
        {TruncationType::End, {{0, 4}, {4, 4}}},            // "abcd…"
        {TruncationType::Start, {{0, 4}, {4, 4}}},          // "…efgh"
        {TruncationType::Middle, {{0, 2}, {2, 4}, {6, 2}}}, // "ab…gh"
    };
    for (const auto& c : cases) {
        const auto cut = line.truncated(55, c.type, token);
        ASSERT_TRUE(cut);
        EXPECT_DOUBLE_EQ(cut->width(), 50);
        EXPECT_EQ(cut->range(), TextRange(0, 8));
        std::vector<TextRange> ranges;
        for (const auto& run : cut->runs())
            ranges.push_back(run.range());
        EXPECT_EQ(ranges, c.runs) << int(c.type);
    }
    // The token alone is 10 wide, so no truncated line can fit in 5 and the result is empty.
    EXPECT_FALSE(line.truncated(5, TruncationType::End, token));
    // A width exactly equal to the line's counts as fitting.
    EXPECT_DOUBLE_EQ(line.truncated(80, TruncationType::End, token)->width(), 80); // fits: unchanged
}

TEST(AttributedLayout, BadInputNeverFails) {
    const Framesetter empty{AttributedString()};
    EXPECT_EQ(empty.suggestFrameSize({0, 0}, {100, 100}).size, Size());
    EXPECT_TRUE(empty.createFrame({0, 0}, {0, 0, 100, 100}).lines().empty());
    const Framesetter framesetter(paragraph());
    // The range starts at 50, past the ten units of text, and yields a frame without lines; so
    // does a rectangle whose width is not a number.
    EXPECT_TRUE(framesetter.createFrame({50, 7}, {0, 0, 100, 100}).lines().empty());
    EXPECT_TRUE(framesetter.createFrame({0, 0}, {0, 0, std::nan(""), 100}).lines().empty());
    // With a huge but finite width the whole paragraph lands on one line, as it holds no newline.
    EXPECT_EQ(framesetter.createFrame({0, 0}, {0, 0, 1e300, 1e300}).lines().size(), 1u);
    // A delegate with nonsense sizes counts as empty.
    AttributedString odd = AttributedString::placeholder(std::make_shared<FixedRunDelegate>(std::nan(""), -5, kInf));
    EXPECT_EQ(Framesetter(odd).suggestFrameSize({0, 0}, {kInf, kInf}).size, Size());
    // Lone surrogates are drawn as replacement characters and never break the layout.
    const std::u16string broken = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    const Framesetter surrogates(AttributedString(broken, withFont(Font::fixedFont(20))));
    // Each lone surrogate takes up a full letter width: 4 * 10 = 40.
    EXPECT_EQ(surrogates.suggestFrameSize({0, 0}, {kInf, kInf}).size, Size(40, 25));
}

} // namespace
} // namespace gfx
