// Line layout of the text, mention and emoticon elements: wrapping, the cut with "...", laying out again.

#include "KNClasses/Floors/RichText/KNNElementAt.h"
#include "KNClasses/Floors/RichText/KNNElementEmotion.h"
#include "KNClasses/Floors/RichText/KNNElementText.h"
#include "platform/base/Text.h"
#include "tests/KNClasses/Floors/RichText/RichTextFixture.h"

namespace {

using Strings = std::vector<std::string>;

// Lays out single elements and compares their line texts and frames with numbers worked out from
// the fixture's fixed metrics. setText takes new text, wraps it and cuts it at a limit, while
// layoutWithParams only wraps again what is there. Both take the parameters by reference, and
// setText writes back whether it cut and which line it reached, so each layout gets a named
// parameter object of its own. Emoticons have no lines; they move as a whole.
class KNNElementsTest : public testsupport::RichTextTest {};

TEST_F(KNNElementsTest, TextThatFitsIsOnePieceAsWideAsItsText) {
    KNNElementText element;
    auto p = params(320, 10, 4);
    // Starts as true so that the false below proves that setText clears it when nothing is cut.
    p.isClipCompleted = true;
    element.setText("abc", p);
    EXPECT_EQ(frames(element), std::vector<gfx::Rect>{gfx::Rect(10, 4, 3 * kLetter, kLine)});
    EXPECT_FALSE(p.isClipCompleted);
    EXPECT_EQ(element.text(), "abc");
    // This is the point (34, 4), where a following element on the same line would start.
    EXPECT_EQ(element.lastLineTopRight(), gfx::Point(10 + 3 * kLetter, 4));
}

TEST_F(KNNElementsTest, WrappedLinesReachTheWholePointLimitAndGoOnAtTheLeft) {
    KNNElementText element;
    auto p = params(100.7);
    element.setText(std::string(20, 'a'), p);
    // 12 letters (96) fit in the limit of 100; the 13th does not.
    EXPECT_EQ(lines(element), (Strings{std::string(12, 'a'), std::string(8, 'a')}));
    // A line that wraps gets a frame up to the limit, 100 and not the 96 of its letters; the last
    // line is only as wide as its text, 64. The fraction of 100.7 is dropped.
    EXPECT_EQ(frames(element), (std::vector<gfx::Rect>{{0, 0, 100, kLine}, {0, kLine + 5, 8 * kLetter, kLine}}));
    EXPECT_EQ(element.right(), 100);
    EXPECT_EQ(element.bottom(), 2 * kLine + 5);
    EXPECT_EQ(element.width(), 100);
}

TEST_F(KNNElementsTest, LastAllowedLineKeepsPaddingAndRoomForTheEllipsis) {
    KNNElementAt element; // a cut mention becomes plain text
    auto p = params(320);
    p.clipType = 1;
    p.clipValue = 1;
    p.lastLinePaddingEnd = 30.9;
    element.setText(std::string(50, 'a'), p);
    // Letters go while x + 8 + 24 stays within 290: x = 0 ... 256, 33 letters.
    EXPECT_EQ(lines(element), Strings{std::string(33, 'a') + "..."});
    // The padding of 30.9 counts as 30, which leaves 320 - 30 = 290. The cut line reaches that
    // limit although its characters take only 33 * 8 + 24 = 288.
    EXPECT_EQ(frames(element), std::vector<gfx::Rect>{gfx::Rect(0, 0, 290, kLine)});
    EXPECT_TRUE(p.isClipCompleted);
    EXPECT_EQ(element.type(), KNNElementBase::kTypeText);
}

TEST_F(KNNElementsTest, LineLimitCutsTheSecondLineAndAFinishedTextReportsItsLine) {
    KNNElementText cut;
    auto p = params(100);
    p.clipType = 1;
    p.clipValue = 2;
    // Set before the text, so the plain type afterwards shows that the cut took the link away.
    cut.setType(KNNElementBase::kTypeLink);
    cut.setText(std::string(40, 'a'), p);
    EXPECT_EQ(lines(cut), (Strings{std::string(12, 'a'), std::string(9, 'a') + "..."}));
    EXPECT_TRUE(p.isClipCompleted);
    EXPECT_EQ(cut.type(), KNNElementBase::kTypeText);

    KNNElementText whole;
    auto q = params(100);
    q.clipType = 1;
    q.clipValue = 5;
    q.isClipCompleted = true;
    whole.setText(std::string(20, 'a'), q);
    EXPECT_FALSE(q.isClipCompleted);
    // 20 letters need two lines of 12 and 8, below the limit of 5. The line reached is handed back
    // in currentLine, so that an element laid out next with the same parameters can count on from
    // it.
    EXPECT_EQ(q.currentLine, 2);
}

TEST_F(KNNElementsTest, HeightLimitMakesTheLineThatLeavesNoRoomForAnotherTheLast) {
    KNNElementText element;
    auto p = params(100);
    // Type 2 reads clipValue as a height instead of a number of lines. The first line goes on
    // because 0 + 20 + 5 + 20 = 45 is below 70.
    p.clipType = 2;
    p.clipValue = 70; // line 2 at y 25: 25 + 20 + 5 + 20 = 70 reaches the limit
    element.setText(std::string(40, 'a'), p);
    EXPECT_EQ(lines(element), (Strings{std::string(12, 'a'), std::string(9, 'a') + "..."}));
}

TEST_F(KNNElementsTest, FirstCharacterThatDoesNotFitTheLastLineLeavesOnlyTheEllipsis) {
    KNNElementText element;
    auto p = params(320, 300);
    p.clipType = 1;
    p.clipValue = 1;
    element.setText("abc", p);
    EXPECT_EQ(lines(element), Strings{"..."});
    // Only 20 points are left at x = 300, while a letter with the ellipsis needs 32. The frame
    // ends at the limit, so it is narrower than the 24 points of "...".
    EXPECT_EQ(frames(element), std::vector<gfx::Rect>{gfx::Rect(300, 0, 20, kLine)});
}

TEST_F(KNNElementsTest, ElementStartingAtTheRightEdgeBeginsWithAnEmptyPiece) {
    KNNElementText element;
    auto p = params(320, 316);
    element.setText("ab", p);
    // 4 points are left and a letter needs 8. The empty piece keeps the element's start on the
    // first line, and the text follows at y = 25.
    EXPECT_EQ(lines(element), (Strings{"", "ab"}));
    EXPECT_EQ(frames(element), (std::vector<gfx::Rect>{{316, 0, 4, kLine}, {0, kLine + 5, 16, kLine}}));
}

TEST_F(KNNElementsTest, CharactersAreNeverSplitAndLineEndsDoNotBreak) {
    KNNElementText emoji;
    auto p = params(20);
    emoji.setText("a😀👨‍👩‍👧", p);
    // 8 + 16 exceeds 20, so each emoji gets a line. The family is several code points joined
    // together, yet it is measured and moved as one character.
    EXPECT_EQ(lines(emoji), (Strings{"a", "😀", "👨‍👩‍👧"}));

    KNNElementText lineEnd;
    auto q = params(320);
    lineEnd.setText("a\nb", q);
    EXPECT_EQ(lines(lineEnd), Strings{"a\nb"});

    // An ill-formed byte is a replacement character, measured and kept shaped like any other; the lines wrap
    // between whole characters of the repaired text.
    KNNElementText repaired;
    auto r = params(2 * kLetter);
    // The literal is split because a hex escape would take the following "cd" as further digits.
    // The byte c3 announces a second byte that "c" cannot be, so only c3 is replaced and "c"
    // survives.
    repaired.setText(std::string("ab\xc3") + "cd", r);
    ASSERT_EQ(lines(repaired), (Strings{"ab", "\uFFFDc", "d"}));
    for (const auto& piece : repaired.textEleArray()) {
        ASSERT_TRUE(piece.shaped);
        // The shaped range counts UTF-16 units, so it has to match the repaired text of the piece
        // and not the bytes passed in.
        EXPECT_EQ(piece.shaped->line.range().length, base::text::utf16Length(piece.text)) << piece.text;
    }
}

TEST_F(KNNElementsTest, HitTestingCountsEdgesButNotTheGapBetweenLines) {
    KNNElementText element;
    auto p = params(100);
    element.setText(std::string(20, 'a'), p);
    // The lines cover x 0 to 100, y 0 to 20 and x 0 to 64, y 25 to 45. The first three points lie
    // on corners, the fourth at y 22 between the lines, and the fifth one point right of the
    // second line.
    EXPECT_TRUE(element.isPointInElement({0, 0}));
    EXPECT_TRUE(element.isPointInElement({100, kLine}));
    EXPECT_TRUE(element.isPointInElement({64, kLine + 5}));
    EXPECT_FALSE(element.isPointInElement({50, kLine + 2}));
    EXPECT_FALSE(element.isPointInElement({65, kLine + 10}));
}

TEST_F(KNNElementsTest, LayingOutAgainRewrapsWithoutCuttingAgain) {
    KNNElementText element;
    auto p = params(100);
    p.clipType = 1;
    p.clipValue = 1;
    element.setText(std::string(40, 'a'), p);
    const std::string cut = element.text();
    ASSERT_EQ(cut, std::string(9, 'a') + "...");

    auto wide = params(50);
    wide.clipType = 1; // not read again
    wide.clipValue = 1;
    element.layoutWithParams(wide);
    EXPECT_EQ(element.text(), cut);
    // 6 letters take 48 of 50 points, and 3 letters with the ellipsis again 48. Had the limit been
    // read, there would be a single line.
    EXPECT_EQ(lines(element), (Strings{std::string(6, 'a'), std::string(3, 'a') + "..."}));
    EXPECT_EQ(frames(element).front(), gfx::Rect(0, 0, 50, kLine));
}

TEST_F(KNNElementsTest, MentionShowsTheNameAndReadsBackWithTheId) {
    KNNElementAt mention;
    auto p = params(320);
    mention.setText("@张三", p);
    mention.setUserId(123);
    EXPECT_EQ(mention.atText(), "@张三");
    EXPECT_EQ(mention.text(), "@张三(123)");
    mention.setUserId(0);
    // The id is appended when the text is read, even when it is 0; a mention that never got a text
    // reads as empty and not as "(0)".
    EXPECT_EQ(mention.text(), "@张三(0)");
    EXPECT_EQ(KNNElementAt().text(), "");
}

TEST_F(KNNElementsTest, EmoticonMovesToTheNextLineOnlyWhenItDoesNotFit) {
    struct Case {
        double originX;
        gfx::Point expected;
    };
    // 310 + 16 passes 320, so the emoticon drops to y = 40 + 25; 304 + 16 is exactly 320 and still
    // fits.
    for (const Case& c : {Case{310, {0, 40 + kLine + 5}}, Case{304, {304, 40}}}) {
        KNNElementEmotion emotion(gfx::Rect(0, 0, 16, 16));
        auto p = params(320, c.originX, 40);
        emotion.layoutWithParams(p);
        EXPECT_EQ(emotion.frame(), gfx::Rect(c.expected, {16, 16})) << c.originX;
    }
}

} // namespace
