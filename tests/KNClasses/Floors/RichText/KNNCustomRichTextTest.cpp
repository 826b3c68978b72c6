// Rich texts: parsed once and laid out again for other widths, composed with hand-made elements, and the
// range-text and icon elements such compositions use.

#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/RichText/KNNElementAt.h"
#include "KNClasses/Floors/RichText/KNNElementIcon.h"
#include "KNClasses/Floors/RichText/KNNElementRangeText.h"
#include "KNClasses/Floors/RichText/KNNElementText.h"
#include "tests/KNClasses/Floors/RichText/RichTextFixture.h"

namespace {

using Strings = std::vector<std::string>;

class KNNCustomRichTextTest : public testsupport::RichTextTest {
protected:
    // The skin entry of the whisper mark: 14 points, so a letter is 7 wide and a line 17.5 high.
    static constexpr std::string_view kWhisperKey = "_newsFeedWhisper";
};

TEST_F(KNNCustomRichTextTest, NewRichTextIsEmptyAndStaysSoWhenLaidOutAgain) {
    KNNCustomRichText rich;
    rich.layoutWithWidth(100);
    EXPECT_EQ(rich.frame(), gfx::Rect());
    EXPECT_FALSE(rich.richData());
    EXPECT_EQ(rich.richText(), "");
    EXPECT_EQ(rich.lastLineTopRight(), gfx::Point());
    EXPECT_EQ(rich.lastElementFrame(), gfx::Rect());
    EXPECT_FALSE(rich.getLastLineElementsArray());
}

TEST_F(KNNCustomRichTextTest, FrameCoversTheElementsFromTheLeftEdgeOfTheView) {
    KNNCustomRichText rich;
    rich.moveTo({5, 6});
    rich.setOriginalPnt({30, 0});
    rich.setRichText("ab(微笑)", 320);
    // 30 + 2 letters + a 16-point emoticon; lines are 20 high.
    EXPECT_EQ(rich.frame(), gfx::Rect(5, 6, 30 + 2 * kLetter + 16, kLine));
    EXPECT_EQ(rich.richText(), "ab(微笑)");

    rich.setRichText(std::string(50, 'a'), 320);
    EXPECT_EQ(rich.richData()->size(), 1u);
    EXPECT_EQ(rich.frame().origin, gfx::Point(5, 6));
    EXPECT_EQ(rich.frame().size, gfx::Size(320, 2 * kLine));

    rich.setRichText("", 320); // no elements: nothing of the old size stays
    EXPECT_EQ(rich.frame().size, gfx::Size());
    EXPECT_EQ(rich.frame().origin, gfx::Point(5, 6));
}

TEST_F(KNNCustomRichTextTest, LayingOutForAnotherWidthKeepsTheElementsAndTheirCut) {
    KNNCustomRichText rich;
    rich.setLineSpace(5);
    rich.setClipType(1);
    rich.setClipValue(1);
    rich.setRichText("@张三(9)看" + std::string(40, 'a'), 200);
    ASSERT_EQ(rich.richData()->size(), 2u);
    const KNNElementPtr mention = rich.richData()->at(0);
    const std::string cut = rich.richText();

    rich.layoutWithWidth(60);
    ASSERT_EQ(rich.richData()->size(), 2u);
    EXPECT_EQ(rich.richData()->at(0), mention);
    EXPECT_EQ(rich.richText(), cut);
    // The mention (40 wide) ends where the text goes on; the text wraps at 60 and is never cut again.
    EXPECT_EQ(rich.richData()->at(1)->origin(), gfx::Point(40, 0));
    EXPECT_GT(rich.frame().height(), 3 * kLine);
    EXPECT_EQ(rich.frame().width(), 60);

    const gfx::Rect before = rich.frame();
    rich.layoutWithWidth(0);
    rich.layoutWithWidth(-5);
    EXPECT_EQ(rich.frame(), before);
}

TEST_F(KNNCustomRichTextTest, UnparsedTextsKeepMarkupAsCharactersOfOneTitle) {
    KNNCustomRichText rich;
    rich.setTitleText("@张三(1)(微笑)http://a.cn", 320, 7);
    ASSERT_EQ(rich.richData()->size(), 1u);
    const auto& title = dynamic_cast<const KNNElementText&>(*rich.richData()->front());
    EXPECT_EQ(title.type(), KNNElementBase::kTypeTitle);
    EXPECT_EQ(title.actionType(), 7);
    EXPECT_EQ(title.text(), "@张三(1)(微笑)http://a.cn");

    rich.setTextWithoutParsing("x", 320);
    ASSERT_EQ(rich.richData()->size(), 1u);
    EXPECT_EQ(dynamic_cast<const KNNElementText&>(*rich.richData()->front()).actionType(), 0);
}

TEST_F(KNNCustomRichTextTest, SettingsReachTheParameters) {
    KNNCustomRichText rich;
    rich.setFontName("Helvetica");
    rich.setFontSize(13);
    rich.setLastLinePadding(30);
    rich.setParseType(6);
    rich.setSkipType(1);
    const KNNLayoutParams p = rich.textParams(250);
    EXPECT_EQ(p.fontName, "Helvetica");
    EXPECT_FALSE(p.fontKey);
    EXPECT_EQ(p.fontSize, 13);
    EXPECT_EQ(p.lastLinePaddingEnd, 30);
    EXPECT_EQ(p.type, 6);
    EXPECT_EQ(p.skipType, 1);
    EXPECT_EQ(p.clipValue, KNNLayoutParams::kNoClip);
    EXPECT_EQ(p.currentLine, 1);
    EXPECT_EQ(p.width, 250);
}

// A comment line: a bold name laid out first, the comment parsed behind it, the name put in front.
TEST_F(KNNCustomRichTextTest, CommentComposedBehindANameMovesItsLastLineDown) {
    auto name = std::make_shared<KNNElementAt>();
    name->setType(KNNElementBase::kTypeName);
    name->setUserId(5);
    auto nameParams = params(100);
    name->setText("张三: ", nameParams); // 32 + 16 = 48 wide

    KNNCustomRichText rich;
    rich.setLineSpace(5);
    rich.setOriginalPnt(name->lastLineTopRight());
    rich.setRichText(std::string(10, 'a') + "(微笑)", 100);
    rich.insertRichElement(name, 0);
    ASSERT_EQ(rich.richData()->size(), 3u);
    EXPECT_EQ(rich.richData()->front(), name);
    EXPECT_EQ(rich.richText(), "张三: (5)" + std::string(10, 'a') + "(微笑)");

    // 6 letters fit behind the name; 4 more and the emoticon make the second line.
    const auto lastLine = rich.getLastLineElementsArray();
    ASSERT_TRUE(lastLine);
    ASSERT_EQ(lastLine->size(), 1u); // the text began on the first line, so it ends the walk
    EXPECT_EQ(lastLine->front(), rich.richData()->back());

    const double height = rich.height();
    rich.setLastLineAdd(0);
    EXPECT_EQ(rich.height(), height);
    rich.setLastLineAdd(4);
    EXPECT_EQ(rich.richData()->back()->origin(), gfx::Point(4 * kLetter, kLine + 5 + 4));
    // The emoticon (16 high) still ends above the text's line bottom: the height grows by the distance only.
    EXPECT_EQ(rich.height(), height + 4);
}

TEST_F(KNNCustomRichTextTest, InsertingBeyondTheEndAppends) {
    KNNCustomRichText rich;
    auto first = std::make_shared<KNNElementIcon>(gfx::Rect(0, 0, 12, 12));
    auto second = std::make_shared<KNNElementIcon>(gfx::Rect(12, 0, 12, 12));
    auto third = std::make_shared<KNNElementIcon>(gfx::Rect(24, 0, 12, 12));
    rich.insertRichElement(nullptr, 0);
    EXPECT_FALSE(rich.richData());
    rich.insertRichElement(second, 3);
    rich.insertRichElement(third, 1);
    rich.insertRichElement(first, 0);
    EXPECT_EQ(*rich.richData(), (KNNElementArray{first, second, third}));
    EXPECT_EQ(rich.frame().size, gfx::Size(36, 12));
    EXPECT_EQ(rich.richText(), ""); // icons have no text
}

TEST_F(KNNCustomRichTextTest, RangeTextWrapsInTheSkinFontOfItsKey) {
    KNNElementRangeText range;
    EXPECT_EQ(range.type(), KNNElementBase::kTypeRangeText);
    EXPECT_EQ(range.actionType(), 0);
    EXPECT_FALSE(range.boldFont());

    auto p = params(60, 20, 0);
    p.fontKey = std::string(kWhisperKey);
    range.setText("悄悄话abcd", p);
    EXPECT_EQ(range.textFontKey(), std::string(kWhisperKey));
    // 14-point characters from x = 20 in a width of 60: two fit, the third starts the next line.
    EXPECT_EQ(lines(range), (Strings{"悄悄", "话abcd"}));
    EXPECT_EQ(frames(range), (std::vector<gfx::Rect>{{20, 0, 40, 17.5}, {0, 17.5 + 5, 14 + 4 * 7, 17.5}}));
    EXPECT_EQ(range.text(), "悄悄话abcd");

    range.move({5, 7});
    EXPECT_EQ(frames(range), (std::vector<gfx::Rect>{{25, 7, 40, 17.5}, {5, 29.5, 42, 17.5}}));

    auto again = params(320); // no key now: the system font, and the key is forgotten
    range.layoutWithParams(again);
    EXPECT_EQ(lines(range), Strings{"悄悄话abcd"});
    EXPECT_EQ(frames(range), std::vector<gfx::Rect>{gfx::Rect(0, 0, 3 * kWide + 4 * kLetter, kLine)});
    EXPECT_FALSE(range.textFontKey());
}

TEST_F(KNNCustomRichTextTest, IconMovesToTheNextLineOnlyWhenItDoesNotFit) {
    struct Case {
        double originX;
        gfx::Point expected;
    };
    for (const Case& c : {Case{310, {0, 10 + kLine + 5}}, Case{308, {308, 10}}}) {
        KNNElementIcon icon(gfx::Rect(0, 0, 12, 12));
        EXPECT_EQ(icon.type(), KNNElementBase::kTypeIcon);
        auto p = params(320, c.originX, 10);
        icon.layoutWithParams(p);
        EXPECT_EQ(icon.frame(), gfx::Rect(c.expected, {12, 12})) << c.originX;
    }
}

} // namespace
