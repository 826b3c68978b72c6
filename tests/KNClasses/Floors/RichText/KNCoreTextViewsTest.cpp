// The attributed-string measures, the fixed-text view and the scrolling emoticon text of the photo viewers.

#include "KNClasses/Floors/RichText/KNCoreTextHelper.h"
#include "KNClasses/Floors/RichText/KNCoreTextView.h"
#include "KNClasses/Floors/RichText/KNEmotionTextView.h"
#include "platform/base/Text.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Snapshot.h"
#include "tests/KNClasses/Floors/RichText/RichTextFixture.h"
#include "tests/support/ClientReset.h"

namespace {

using Strings = std::vector<std::string>;

class KNCoreTextViewsTest : public testsupport::RichTextTest {
protected:
    // The text is converted to UTF-16, the units in which attributed strings count, and carries
    // the 16-point font that the measures read.
    static gfx::AttributedString attributed(std::string_view text) {
        gfx::TextAttributes attributes;
        attributes.font = gfx::Font::systemFont(16);
        return gfx::AttributedString(base::text::toUtf16(text), attributes);
    }
};

TEST_F(KNCoreTextViewsTest, LastLineRectCountsTheLinesAboveIt) {
    // No string gives an empty rectangle rather than one line's height.
    EXPECT_EQ(KNCoreTextHelper::attributedStringLastLineRectWithinSize(std::nullopt, {100, 100}), gfx::Rect());
    EXPECT_EQ(KNCoreTextHelper::attributedStringLastLineRectWithinSize(attributed("abc"), {100, 100}),
              gfx::Rect(0, 0, 3 * kLetter, kLine));
    // Twenty letters in 100 wrap after twelve.
    const gfx::Rect last =
        KNCoreTextHelper::attributedStringLastLineRectWithinSize(attributed(std::string(20, 'a')), {100, 100});
    // Twelve letters take 96 of the 100 points, so eight are left: a rectangle 64 wide that starts
    // at y 20, below the first line.
    EXPECT_EQ(last, gfx::Rect(0, kLine, 8 * kLetter, kLine));
}

TEST_F(KNCoreTextViewsTest, SizeWithinLinesMeasuresOnlyTheFirstLines) {
    const auto text = attributed(std::string(20, 'a'));
    EXPECT_EQ(KNCoreTextHelper::attributedStringSizeWithinSizeAndLines(std::nullopt, {100, 100}, 0), gfx::Size());
    EXPECT_EQ(KNCoreTextHelper::attributedStringSizeWithinSizeAndLines(text, {100, 1000}, 0).height, 2 * kLine);
    EXPECT_EQ(KNCoreTextHelper::attributedStringSizeWithinSizeAndLines(text, {100, 1000}, 1).height, kLine);
    // A negative line count acts like zero, as no limit, so both lines are measured: 40 points,
    // against 20 for a limit of one.
    EXPECT_EQ(KNCoreTextHelper::attributedStringSizeWithinSizeAndLines(text, {100, 1000}, -3).height, 2 * kLine);
}

TEST_F(KNCoreTextViewsTest, CoreTextViewStartsItsTextBelowTheTopByTheContentOffset) {
    auto window = showKeyWindow();
    // The y of -16 in the last rectangle moves the text down by 16 points, as a scroll offset
    // would.
    auto view = std::make_shared<KNCoreTextView>(gfx::Rect(0, 0, 270, 90), "同步通讯录", "", 14, 4,
                                                 gfx::Rect(16, -16, 270, 90));
    view->setBackgroundColor(gfx::Color::whiteColor());
    window->addSubview(view);
    const auto image = ui::Snapshot::view(*view, 1);
    // Ink is any pixel that is not opaque white, so the view needs the white background set above.
    // The snapshot has scale 1, which makes a pixel row equal to a point row.
    auto rowHasInk = [&](int y) {
        for (int x = 0; x < 270; ++x) {
            if (image->bitmap()->pixel(x, y) != 0xFFFFFFFF) {
                return true;
            }
        }
        return false;
    };
    // If no row has ink this stays -1 and the lower bound below fails, so a blank view can't pass.
    int firstInk = -1;
    for (int y = 0; y < 90 && firstInk < 0; ++y) {
        if (rowHasInk(y)) {
            firstInk = y;
        }
    }
    EXPECT_GE(firstInk, 16);
    // 14 * 1.25 is 17.5, so the first ink must lie in rows 16 to 33, within one line's height of
    // the offset.
    EXPECT_LT(firstInk, 16 + 14 * 1.25);
    EXPECT_FALSE(rowHasInk(16 + 20)) << "one line of text only";
}

TEST_F(KNCoreTextViewsTest, EmotionTextViewLaysOutForTheScreenAndCopiesTheCodes) {
    auto window = showKeyWindow();
    auto view = KNEmotionTextView::create({0, 100, 320, 60});
    window->addSubview(view);
    view->setTextWithFontInfo(std::string(40, 'a') + "(微笑)", 0, 16, false);
    // Width 0: the screen's 320 less 20; 37 letters fit in 300 and the broken line reaches it.
    const auto& label = view->richText();
    // 37 letters take 296 of the 300 points; the other three and the picture go to a second line,
    // giving a height of 40. The content size adds the 5 points above the label, 45 in all.
    EXPECT_EQ(label->frame(), gfx::Rect(10, 5, 300, kLine + kLine));
    EXPECT_EQ(view->contentSize(), gfx::Size(300, 2 * kLine + 5));
    EXPECT_EQ(view->subviews(), std::vector<ui::ViewPtr>{label});

    // A new size lays the content out again: the label alone.
    view->addSubview(ui::View::create({0, 0, 5, 5}));
    // The changed size triggers a layout that removes the extra child added just before.
    view->setFrame({0, 100, 300, 80});
    view->layoutIfNeeded();
    EXPECT_EQ(view->subviews(), std::vector<ui::ViewPtr>{label});

    // An empty text is ignored and the earlier one stays, so the copy below still has the codes to
    // return.
    view->setTextWithFontInfo("", 100, 16, false);
    EXPECT_EQ(view->text(), std::string(40, 'a') + "(微笑)");

    testsupport::restart<ui::Pasteboard, ui::MenuController>();
    input().down({50, 110});
    // Holding for 0.6 seconds makes this a long press, which brings up the menu.
    input().wait(0.6);
    input().up({50, 110});
    ASSERT_TRUE(ui::MenuController::sharedInstance().chooseAction("copy"));
    EXPECT_EQ(ui::Pasteboard::general().string().value_or(""), std::string(40, 'a') + "(微笑)");
}

// A bracketed code stays whole only when it is closed and has something inside: "[al06]" is one
// piece, while "a[b" and "[]()" fall apart into single characters.
TEST_F(KNCoreTextViewsTest, TextSplitsIntoCodesAndSingleCharacters) {
    struct Case {
        std::string text;
        Strings pieces;
    };
    const std::vector<Case> cases = {
        {"a[al06]b", {"a", "[al06]", "b"}},
        {"(微笑)\n", {"(微笑)", "\n"}},
        {"a[b", {"a", "[", "b"}},
        {"[]()", {"[", "]", "(", ")"}},
    };
    auto view = KNEmotionTextView::create();
    for (const Case& c : cases) {
        view->setText(c.text);
        // The same view serves all the rows, so each parse must replace the pieces of the one
        // before.
        view->parseText();
        EXPECT_EQ(view->subTextArray(), c.pieces) << c.text;
    }
}

} // namespace
