// Text views: the delegate's questions and reports in order, the return key as a change, UTF-16 selections,
// the notices a placeholder label listens to, content that grows and scrolls to the caret, and taps that
// place the caret.
#include "platform/ui/TextView.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/ui/Label.h"
#include "tests/platform/ui/TextInputFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using base::text::Range;
using gfx::Rect;
using ui::TextView;

struct TextViewRecorder : ui::TextViewDelegate {
    std::vector<std::string> calls;
    std::vector<std::pair<Range, std::string>> changes;
    std::function<bool(Range, std::string_view)> changeRule;
    std::vector<Range> selections;
    TextView* view = nullptr;

    bool textViewShouldBeginEditing(TextView&) override {
        calls.push_back("shouldBegin");
        return true;
    }
    void textViewDidBeginEditing(TextView&) override { calls.push_back("didBegin"); }
    bool textViewShouldEndEditing(TextView&) override {
        calls.push_back("shouldEnd");
        return true;
    }
    void textViewDidEndEditing(TextView&) override { calls.push_back("didEnd"); }
    bool shouldChangeTextInRange(TextView&, Range range, std::string_view text) override {
        calls.push_back("shouldChange");
        changes.emplace_back(range, std::string(text));
        return !changeRule || changeRule(range, text);
    }
    void textViewDidChange(TextView&) override { calls.push_back("didChange"); }
    void textViewDidChangeSelection(TextView& textView) override {
        calls.push_back("selection");
        selections.push_back(textView.selectedRange());
    }
};

class TextViewTest : public testsupport::TextInputTest {
protected:
    gfx::FontRegistry::FixedFaceScope fixed; // 12-point font: 6 points a Latin letter, lines of 15
    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<TextView> view = makeView();
    std::shared_ptr<TextViewRecorder> recorder = std::make_shared<TextViewRecorder>();

    std::shared_ptr<TextView> makeView() {
        auto v = TextView::create({10, 60, 116, 61}); // 100 points for text, three lines and the insets
        window->addSubview(v);
        return v;
    }
};

TEST_F(TextViewTest, ReturnIsOfferedAsALineBreakAndReportsComeInOrder) {
    record({ui::kTextViewTextDidBeginEditingNotification, ui::kTextViewTextDidChangeNotification,
            ui::kTextViewTextDidEndEditingNotification});
    view->setDelegate(recorder);
    ASSERT_TRUE(view->becomeFirstResponder());
    keyboard().typeText("a");
    EXPECT_TRUE(keyboard().pressReturn());
    EXPECT_EQ(view->text(), "a\n");
    EXPECT_EQ(recorder->changes.back(), (std::pair<Range, std::string>{{1, 0}, "\n"}));
    // The send rule of the chat bar: a return sends and is refused, so no line break is typed.
    int sent = 0;
    recorder->changeRule = [&](Range, std::string_view text) {
        if (text == "\n") {
            ++sent;
            return false;
        }
        return true;
    };
    keyboard().pressReturn();
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(view->text(), "a\n");
    view->resignFirstResponder();

    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"shouldBegin", "didBegin", "shouldChange", "selection",
                                                         "didChange", "shouldChange", "selection", "didChange",
                                                         "shouldChange", "shouldEnd", "didEnd"}));
    EXPECT_EQ(notices,
              (std::vector<std::string>{"TextViewTextDidBeginEditingNotification", "TextViewTextDidChangeNotification",
                                        "TextViewTextDidChangeNotification", "TextViewTextDidEndEditingNotification"}));
}

TEST_F(TextViewTest, SelectionsAreUtf16AndReportedWhenTheyMove) {
    view->setText("a😀b");
    view->setDelegate(recorder);
    ASSERT_TRUE(view->becomeFirstResponder());
    view->setSelectedRange({3, 0});
    view->setSelectedRange({3, 0}); // no move, no report
    EXPECT_EQ(recorder->selections, (std::vector<Range>{{3, 0}}));
    keyboard().pressBackspace();
    EXPECT_EQ(recorder->changes.back().first, (Range{1, 2}));
    EXPECT_EQ(view->text(), "ab");
    EXPECT_EQ(view->selectedRange(), (Range{1, 0}));
    // Code that sets the text asks and tells nobody.
    recorder->calls.clear();
    view->setText("plain");
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(view->selectedRange(), (Range{5, 0}));
}

TEST_F(TextViewTest, PlaceholderLabelFollowsTheNoticesOfItsOwnView) {
    // The grey placeholder of the client's text view: shown while empty, switched on the view's own notices.
    auto placeholder = ui::Label::create({0, 0, 116, 34});
    placeholder->setText("  说点什么");
    view->addSubview(placeholder);
    auto other = makeView();
    auto update = [&](const base::Notification&) { placeholder->setHidden(view->hasText()); };
    auto begin = base::NotificationCenter::defaultCenter().addObserver(ui::kTextViewTextDidBeginEditingNotification,
                                                                       view, update);
    auto change =
        base::NotificationCenter::defaultCenter().addObserver(ui::kTextViewTextDidChangeNotification, view, update);
    ASSERT_TRUE(other->becomeFirstResponder());
    keyboard().typeText("x");
    EXPECT_FALSE(placeholder->isHidden());
    ASSERT_TRUE(view->becomeFirstResponder());
    keyboard().typeText("你");
    EXPECT_TRUE(placeholder->isHidden());
    keyboard().pressBackspace();
    EXPECT_FALSE(placeholder->isHidden());
}

TEST_F(TextViewTest, ContentGrowsWithTheTextAndScrollsToTheCaret) {
    EXPECT_EQ(view->contentSize(), gfx::Size(116, 31)); // one empty line and the insets
    ASSERT_TRUE(view->becomeFirstResponder());
    // 20 letters of 6 points: 16 to a line of 100 points, so two lines.
    keyboard().typeText("abcdefghijklmnopqrst");
    EXPECT_EQ(view->lines().size(), 2u);
    EXPECT_EQ(view->lines()[1].range().location, 16u);
    EXPECT_EQ(view->contentSize().height, 2 * 15 + 16);
    EXPECT_EQ(view->contentOffset().y, 0.0);
    for (int i = 0; i < 3; ++i) {
        keyboard().pressReturn();
    }
    keyboard().typeText("end");
    EXPECT_EQ(view->contentSize().height, 5 * 15 + 16);
    const Rect caret = view->caretRectForPosition(view->selectedRange().location);
    EXPECT_EQ(caret, Rect(8 + 18, 8 + 4 * 15, 2, 15));
    // The caret's line is inside the visible part.
    EXPECT_GT(view->contentOffset().y, 0.0);
    EXPECT_LE(caret.maxY(), view->contentOffset().y + 61);
    EXPECT_GE(caret.minY(), view->contentOffset().y);
    // sizeThatFits gives the height a growing view needs for the same text.
    EXPECT_EQ(view->sizeThatFits({116, 0}).height, 5 * 15 + 16);
}

TEST_F(TextViewTest, TapsBeginEditingAndPlaceTheCaret) {
    view->setText("hello\nworld");
    view->setDelegate(recorder);
    // The second line, after "wo": x = 10 + 8 + 12, y = 60 + 8 + 15 + 5.
    input().tap({30, 88});
    EXPECT_TRUE(view->isEditing());
    EXPECT_EQ(view->selectedRange(), (Range{8, 0}));
    // Past the end of the first line: before its line break, not after it.
    input().wait(1);
    input().tap({110, 72});
    EXPECT_EQ(view->selectedRange(), (Range{5, 0}));
}

TEST_F(TextViewTest, ReadOnlyViewsRecordDetectorsAndTakeNoKeyboard) {
    view->setDataDetectorTypes(ui::DataDetectorTypeAddress);
    EXPECT_EQ(view->dataDetectorTypes(), unsigned(ui::DataDetectorTypeAddress));
    ASSERT_TRUE(view->becomeFirstResponder());
    view->setEditable(false);
    EXPECT_FALSE(view->isEditing());
    EXPECT_FALSE(keyboard().isVisible());
    EXPECT_FALSE(view->becomeFirstResponder());
    EXPECT_FALSE(keyboard().typeText("x"));
}

} // namespace
