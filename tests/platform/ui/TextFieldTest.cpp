// Text fields with the keyboard stand-in: changes offered in UTF-16 ranges, the delegate's vetoes, editing
// events and notices, return keys, secure entry, the clear button and the side views, overridden
// rectangles, shrinking, and the edit commands.
#include "platform/ui/TextField.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"
#include "tests/platform/ui/TextInputFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using base::text::Range;
using gfx::Rect;
using ui::Keyboard;
using ui::TextField;

// Records what the field asks and tells; vetoes are set per test.
struct FieldRecorder : ui::TextFieldDelegate {
    // Callbacks that carry no range are listed here by name in call order; typed changes go to
    // `changes`, so a test can compare one list without the other getting in the way.
    std::vector<std::string> calls;
    std::vector<std::pair<Range, std::string>> changes;
    bool allowBegin = true;
    bool allowEnd = true;
    bool allowClear = true;
    bool allowReturn = true;
    // Left empty, the rule accepts what is offered; a test sets it to refuse some changes.
    std::function<bool(Range, std::string_view)> changeRule;

    bool textFieldShouldBeginEditing(TextField&) override {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(TextField&) override { calls.push_back("didBegin"); }
    bool textFieldShouldEndEditing(TextField&) override {
        calls.push_back("shouldEnd");
        return allowEnd;
    }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("didEnd"); }
    bool shouldChangeCharactersInRange(TextField&, Range range, std::string_view replacement) override {
        // The offer is stored before the rule is asked, so refused changes are counted too. The
        // text is copied because a string_view does not own its characters and the record is read
        // after the call has ended.
        changes.emplace_back(range, std::string(replacement));
        return !changeRule || changeRule(range, replacement);
    }
    bool textFieldShouldClear(TextField&) override {
        calls.push_back("shouldClear");
        return allowClear;
    }
    bool textFieldShouldReturn(TextField&) override {
        calls.push_back("shouldReturn");
        return allowReturn;
    }
};

class TextFieldTest : public testsupport::TextInputTest {
protected:
    // Members are initialised in the order they are declared, and makeField adds to the window, so
    // the window has to stay above the field.
    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<TextField> field = makeField({20, 100, 280, 31});
    std::shared_ptr<FieldRecorder> recorder = std::make_shared<FieldRecorder>();

    std::shared_ptr<TextField> makeField(const Rect& frame) {
        auto f = TextField::create(frame);
        window->addSubview(f);
        return f;
    }
    // Puts the field into editing with the delegate attached. The shouldBegin and didBegin calls
    // made on the way are cleared, so a test sees what happens afterwards. A failed ASSERT leaves
    // this helper but not the test that called it.
    void edit(const std::string& text = {}) {
        field->setText(text);
        field->setDelegate(recorder);
        ASSERT_TRUE(field->becomeFirstResponder());
        recorder->calls.clear();
    }
};

// Ranges are a start and a length in UTF-16 units, while the text itself is UTF-8. In "a😀b" the
// units are a at 0, the emoji at 1 and 2, and b at 3, so a backspace at 3 must offer {1, 2}; a
// range of one unit would leave half a pair behind.
TEST_F(TextFieldTest, ChangesAreOfferedInUtf16RangesAndAnEmojiGoesAsTwoUnits) {
    edit("a😀b");
    field->setSelectedRange({3, 0}); // after the emoji
    EXPECT_TRUE(keyboard().pressBackspace());
    ASSERT_EQ(recorder->changes.size(), 1u);
    EXPECT_EQ(recorder->changes[0].first, (Range{1, 2}));
    EXPECT_EQ(recorder->changes[0].second, "");
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(field->selectedRange(), (Range{1, 0}));

    // A selection that cuts the pair in half is widened to the whole character.
    field->setText("x👍y");
    // Unit 2 is the second half of the thumb, which fills units 1 and 2, so the start moves back
    // by one and the length grows to 2.
    field->setSelectedRange({2, 1});
    EXPECT_EQ(field->selectedRange(), (Range{1, 2}));

    // Typing offers one key per composed character, each at the caret.
    recorder->changes.clear();
    // Text set in code is not offered to the delegate, so the list just cleared is still empty
    // when typing starts.
    field->setText("");
    // Three keys are offered: one unit at 0, one unit at 1, then the family at 2. The family is a
    // single offer although it is built from three emoji and two joiners.
    EXPECT_TRUE(keyboard().typeText("你好👨‍👩‍👧"));
    ASSERT_EQ(recorder->changes.size(), 3u);
    EXPECT_EQ(recorder->changes[0], (std::pair<Range, std::string>{{0, 0}, "你"}));
    EXPECT_EQ(recorder->changes[1], (std::pair<Range, std::string>{{1, 0}, "好"}));
    EXPECT_EQ(recorder->changes[2].first, (Range{2, 0}));
    EXPECT_EQ(field->text(), "你好👨‍👩‍👧");
    // The family is one composed character of eight units: one backspace takes all of it.
    recorder->changes.clear();
    // The caret stands at 10 after the typing. Three pairs make six units and two joiners add two,
    // hence eight units counted back to 2.
    EXPECT_TRUE(keyboard().pressBackspace());
    EXPECT_EQ(recorder->changes[0].first, (Range{2, 8}));
    EXPECT_EQ(field->text(), "你好");

    // A chosen candidate arrives in one change and replaces the selection.
    field->setSelectedRange({0, 2});
    // Cleared so that the comparison below covers the whole list and would show a second offer if
    // the candidate came in pieces.
    recorder->changes.clear();
    EXPECT_TRUE(keyboard().commitText("再见"));
    EXPECT_EQ(recorder->changes, (std::vector<std::pair<Range, std::string>>{{{0, 2}, "再见"}}));
    EXPECT_EQ(field->selectedRange(), (Range{2, 0}));
}

TEST_F(TextFieldTest, RefusedChangesLeaveTextAndCaretAlone) {
    edit("12");
    // Digits only, at most four of them: the rule of a code field.
    recorder->changeRule = [this](Range range, std::string_view s) {
        // An empty replacement has no character outside the digits and passes, so deletions are
        // not blocked by this half of the rule.
        const bool digits = s.find_first_not_of("0123456789") == std::string_view::npos;
        // The size is in bytes and the range in UTF-16 units; they can be mixed here because the
        // field holds nothing but ASCII digits. With "1234" and the caret at 4, typing "5" gives 4
        // - 0 + 1 = 5 and is refused.
        return digits && field->text().size() - range.length + s.size() <= 4;
    };
    // The "3" goes in, the "a" is refused, and the "4" after it is not typed. The result is false
    // even though part of the text was taken.
    EXPECT_FALSE(keyboard().typeText("3a4"));
    EXPECT_EQ(field->text(), "123"); // stopped at the refused key
    EXPECT_TRUE(keyboard().typeText("4"));
    EXPECT_FALSE(keyboard().typeText("5"));
    EXPECT_EQ(field->text(), "1234");
    EXPECT_EQ(field->selectedRange(), (Range{4, 0}));
    // Backspace at the start offers nothing.
    field->setSelectedRange({0, 0});
    // The earlier offers, refused ones included, are still in the list, so the test compares the
    // count before and after.
    const size_t asked = recorder->changes.size();
    EXPECT_FALSE(keyboard().pressBackspace());
    EXPECT_EQ(recorder->changes.size(), asked);
}

TEST_F(TextFieldTest, EditingEventsAndNoticesComeInThePlatformOrder) {
    record({ui::kTextFieldTextDidBeginEditingNotification, ui::kTextFieldTextDidChangeNotification,
            ui::kTextFieldTextDidEndEditingNotification, ui::kKeyboardWillShowNotification,
            ui::kKeyboardWillHideNotification});
    std::vector<std::string> events;
    // Both registrations match a typed change, and they run in the order they were added. That is
    // why "event" comes before "changed" in the list checked at the end.
    field->addTarget(this, ui::ControlEventAllEditingEvents, [&](ui::Control&) { events.push_back("event"); });
    field->addTarget(
        this, ui::ControlEventEditingChanged, [&](ui::Control&) { events.push_back("changed"); }, "changed");
    field->setDelegate(recorder);

    // The field covers x 20 to 300 and y 100 to 131 in the window, so this point is inside it.
    // Editing starts from the touch here, not from a call to becomeFirstResponder.
    input().tap({100, 115});
    EXPECT_TRUE(field->isEditing());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"shouldBegin", "didBegin"}));
    keyboard().typeText("a");
    // Neither list below has an entry for this line: the single change notice and the single event
    // and changed pair come from the typed "a".
    field->setText("set in code tells nobody");
    EXPECT_TRUE(field->resignFirstResponder());

    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"shouldBegin", "didBegin", "shouldEnd", "didEnd"}));
    // The field's own notice comes before the keyboard's at both ends: begin before show, and end
    // before hide.
    EXPECT_EQ(notices,
              (std::vector<std::string>{"TextFieldTextDidBeginEditingNotification", "KeyboardWillShowNotification",
                                        "TextFieldTextDidChangeNotification", "TextFieldTextDidEndEditingNotification",
                                        "KeyboardWillHideNotification"}));
    // Begin, changed (both actions), end.
    EXPECT_EQ(events, (std::vector<std::string>{"event", "event", "changed", "event"}));
}

// A refusal stops the field from becoming first responder but not the control's touch handling, so
// touch down and touch up inside each fire once. With no field taking input, the keyboard reports
// typing as failed and the text stays empty.
TEST_F(TextFieldTest, ShouldBeginNoKeepsTheKeyboardDownButTheTouchStillActs) {
    recorder->allowBegin = false;
    field->setDelegate(recorder);
    record({ui::kKeyboardWillShowNotification, ui::kTextFieldTextDidBeginEditingNotification});
    int touchDowns = 0;
    int taps = 0;
    field->addTarget(this, ui::ControlEventTouchDown, [&](ui::Control&) { ++touchDowns; });
    field->addTarget(
        this, ui::ControlEventTouchUpInside, [&](ui::Control&) { ++taps; }, "tap");

    input().tap({100, 115});
    EXPECT_EQ(touchDowns, 1);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(keyboard().isVisible());
    EXPECT_TRUE(notices.empty());
    EXPECT_FALSE(keyboard().typeText("x"));
    EXPECT_EQ(field->text(), "");
}

TEST_F(TextFieldTest, ShouldEndNoKeepsEditing) {
    edit("a");
    // Set after edit, so the field is already editing when the refusal takes effect.
    recorder->allowEnd = false;
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isEditing());
    auto other = makeField({20, 200, 280, 31});
    // Focus can move only if the field that holds it lets go. The first field's delegate says no,
    // so the second is refused although it has no delegate of its own.
    EXPECT_FALSE(other->becomeFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    // Leaving the window ends editing whatever the delegate says.
    field->removeFromSuperview();
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(keyboard().isVisible());
}

TEST_F(TextFieldTest, TapOnAnEditingFieldMovesTheCaret) {
    // The positions below depend on known letter widths, so the scope has to live until the end of
    // the test.
    gfx::FontRegistry::FixedFaceScope fixed;
    field->setFont(gfx::Font::systemFont(20)); // 10 points a Latin letter
    edit("abcdef");
    // The text starts at x 20 in the window; 43 is nearest the boundary after "ab" (x 40).
    input().tap({43, 110});
    EXPECT_EQ(field->selectedRange(), (Range{2, 0}));
    // The caret rectangle is in the field's own coordinates: two letters of 10 points give 20,
    // which is x 40 in the window.
    EXPECT_EQ(field->caretRectForPosition(2).x(), 20.0);
    // This is 270 points into the field, far past the 60 points of text, so the caret stops at the
    // end of the text.
    input().tap({290, 110});
    EXPECT_EQ(field->selectedRange(), (Range{6, 0}));
}

TEST_F(TextFieldTest, ReturnKeyAsksTheDelegateAndEndsOnExitOnlyForListeners) {
    field->setReturnKeyType(ui::ReturnKeyType::Send);
    field->setEnablesReturnKeyAutomatically(true);
    edit();
    EXPECT_EQ(keyboard().returnKeyType(), ui::ReturnKeyType::Send);
    EXPECT_EQ(Keyboard::returnKeyTitle(keyboard().returnKeyType()), "发送");
    // Enabled only with text.
    EXPECT_FALSE(keyboard().isReturnKeyEnabled());
    // A disabled return key reports false and does not reach the delegate, as the empty call list
    // shows.
    EXPECT_FALSE(keyboard().pressReturn());
    EXPECT_TRUE(recorder->calls.empty());
    keyboard().typeText("hi");
    EXPECT_TRUE(keyboard().isReturnKeyEnabled());
    EXPECT_TRUE(keyboard().pressReturn());
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"shouldReturn"}));
    EXPECT_TRUE(field->isEditing()); // nobody listens for end-on-exit
    EXPECT_EQ(field->text(), "hi");  // a field takes no line break

    int exits = 0;
    field->addTarget(this, ui::ControlEventEditingDidEndOnExit, [&](ui::Control&) { ++exits; });
    // With a listener in place the delegate can still refuse. The press counts as handled and
    // returns true, but no exit event is sent and editing goes on.
    recorder->allowReturn = false;
    EXPECT_TRUE(keyboard().pressReturn());
    EXPECT_EQ(exits, 0);
    recorder->allowReturn = true;
    // Consent and a listener together end the editing. The same press without a listener, earlier
    // in the test, left the field editing.
    EXPECT_TRUE(keyboard().pressReturn());
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(field->isEditing());
}

TEST_F(TextFieldTest, KeyboardTypesAndReturnKeysAreRecordedPerField) {
    struct Case {
        ui::KeyboardType keyboard;
        ui::ReturnKeyType returnKey;
        const char* title;
        // The expected result of pressReturn. The number pad row still has a return key type and a
        // title, which are recorded even though the key is absent.
        bool hasReturnKey;
    };
    const Case cases[] = {
        {ui::KeyboardType::Default, ui::ReturnKeyType::Next, "下一项", true},
        {ui::KeyboardType::ASCIICapable, ui::ReturnKeyType::Go, "前往", true},
        {ui::KeyboardType::EmailAddress, ui::ReturnKeyType::Done, "完成", true},
        {ui::KeyboardType::URL, ui::ReturnKeyType::Search, "搜索", true},
        {ui::KeyboardType::NumberPad, ui::ReturnKeyType::Done, "完成", false},
    };
    for (const Case& c : cases) {
        auto f = makeField({20, 300, 200, 31});
        f->setKeyboardType(c.keyboard);
        f->setReturnKeyType(c.returnKey);
        ASSERT_TRUE(f->becomeFirstResponder());
        EXPECT_EQ(keyboard().keyboardType(), c.keyboard);
        EXPECT_EQ(keyboard().returnKeyType(), c.returnKey);
        EXPECT_EQ(Keyboard::returnKeyTitle(c.returnKey), c.title);
        // A number pad has no return key at all.
        EXPECT_EQ(keyboard().pressReturn(), c.hasReturnKey);
        // Taking the field out of the window ends its editing, so the next row starts with a new
        // field in the same place.
        f->removeFromSuperview();
    }
}

TEST_F(TextFieldTest, SecureEntryDrawsOneDotPerCharacterAndCannotBeCopied) {
    gfx::FontRegistry::FixedFaceScope fixed;
    field->setSecureTextEntry(true);
    // Four characters in five UTF-16 units and seven bytes. The reference below has four dots, so
    // counting units or bytes would draw too many and the pictures would differ.
    field->setText("p😀ss");
    // The reference field has the same frame as the secure one, and the two are swapped in the
    // window so that just one is there for its snapshot.
    auto plain = makeField({20, 100, 280, 31});
    field->removeFromSuperview();
    plain->setText("●●●●");
    const auto dots = ui::Snapshot::view(*plain);
    window->addSubview(field);
    plain->removeFromSuperview();
    const auto secure = ui::Snapshot::view(*field);
    ASSERT_TRUE(dots && secure);
    EXPECT_EQ(secure->pixelBytes(gfx::PixelLayout::BgraPremultiplied),
              dots->pixelBytes(gfx::PixelLayout::BgraPremultiplied));

    edit("p😀ss");
    field->setSecureTextEntry(true);
    // Covers the whole text: 1 + 2 + 1 + 1 units. With something selected, the refusal to copy or
    // cut comes from secure entry and not from an empty selection.
    field->setSelectedRange({0, 5});
    EXPECT_FALSE(field->canPerformAction("copy", nullptr));
    EXPECT_FALSE(field->canPerformAction("cut", nullptr));
    // Pasting into a secure field is allowed whenever the pasteboard has text, so the expected
    // value is read from the pasteboard.
    EXPECT_TRUE(field->canPerformAction("paste", nullptr) == ui::Pasteboard::general().containsString());
    // The typed text itself is kept as it is.
    EXPECT_EQ(field->text(), "p😀ss");
}

TEST_F(TextFieldTest, ClearButtonFollowsItsModeAndAsksBeforeClearing) {
    struct Case {
        ui::TextFieldViewMode mode;
        bool editing;
        bool withText;
        bool shown;
    };
    const Case cases[] = {
        {ui::TextFieldViewMode::Never, true, true, false},
        {ui::TextFieldViewMode::WhileEditing, true, true, true},
        {ui::TextFieldViewMode::WhileEditing, false, true, false},
        {ui::TextFieldViewMode::WhileEditing, true, false, false},
        {ui::TextFieldViewMode::UnlessEditing, false, true, true},
        {ui::TextFieldViewMode::UnlessEditing, true, true, false},
        {ui::TextFieldViewMode::Always, false, true, true},
        {ui::TextFieldViewMode::Always, false, false, false},
    };
    // The rows share one field and run before a delegate is attached, so no veto can keep it from
    // entering or leaving the editing state a row asks for.
    for (const Case& c : cases) {
        field->setClearButtonMode(c.mode);
        field->setText(c.withText ? "abc" : "");
        if (c.editing) {
            field->becomeFirstResponder();
        } else {
            field->resignFirstResponder();
        }
        EXPECT_EQ(field->isClearButtonShown(), c.shown) << int(c.mode) << c.editing << c.withText;
    }

    // While editing: the tap asks, then empties the field and says so.
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    edit("abc");
    record({ui::kTextFieldTextDidChangeNotification});
    const gfx::Rect clear = field->clearButtonRectForBounds(field->bounds());
    // The button is 19 points square, 5 points in from the right edge: x is 280 - 5 - 19 = 256. It
    // is centred in the height of 31, so y is (31 - 19) / 2 = 6.
    EXPECT_EQ(clear, gfx::Rect(280 - 5 - 19, 6, 19, 19));
    // The text stops before the clear button.
    EXPECT_EQ(field->textRectForBounds(field->bounds()).maxX(), clear.minX());
    // The rectangle is in the field's coordinates and the tap in the window's, so the field's
    // origin of (20, 100) is added: (265.5, 15.5) becomes (285.5, 115.5).
    const gfx::Point tapAt{20 + clear.midX(), 100 + clear.midY()};
    recorder->allowClear = false;
    input().tap(tapAt);
    EXPECT_EQ(field->text(), "abc");
    recorder->allowClear = true;
    input().wait(1);
    input().tap(tapAt);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"shouldClear", "shouldClear"}));
    // The delegate was asked twice, but the refused tap changed nothing and posted nothing.
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_TRUE(recorder->changes.empty()); // clearing is not a typed change
    EXPECT_TRUE(field->isEditing());
}

TEST_F(TextFieldTest, LeftViewTakesItsRoomWhenItsModeShowsIt) {
    auto label = ui::Label::create({0, 0, 91, 44});
    auto wide = makeField({8, 200, 304, 44});
    wide->setLeftView(label);
    EXPECT_FALSE(wide->isLeftViewShown()); // the mode is Never until set
    wide->setLeftViewMode(ui::TextFieldViewMode::Always);
    // Showing the view changes the layout, so it is brought up to date before the label's frame is
    // read.
    wide->layoutIfNeeded();
    EXPECT_TRUE(wide->isLeftViewShown());
    EXPECT_EQ(label->frame(), gfx::Rect(0, 0, 91, 44));
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(wide->textRectForBounds(wide->bounds()).minX(), 91.0);
    wide->setLeftViewMode(ui::TextFieldViewMode::UnlessEditing);
    ASSERT_TRUE(wide->becomeFirstResponder());
    wide->layoutIfNeeded();
    EXPECT_TRUE(label->isHidden());
    // The hidden label gives its room back: the text starts at 0 while editing, not at 91.
    EXPECT_EQ(wide->editingRectForBounds(wide->bounds()).minX(), 0.0);
    // A tap on the label (which takes no touches) reaches the field.
    wide->resignFirstResponder();
    // Window x 50 is 42 points into the field, within the label's width of 91.
    input().tap({50, 222});
    EXPECT_TRUE(wide->isEditing());
}

// Moves the text in from the edges, as the client's own fields do, and marks its placeholder.
class InsetField : public TextField {
public:
    using TextField::TextField;
    // For the 100 by 35 field used below this gives {15, 8, 70, 25}, the rectangle that the caret
    // checks are worked out from.
    gfx::Rect textRectForBounds(const gfx::Rect& b) const override {
        return {b.x() + 15, b.y() + 8, b.width() - 30, b.height() - 10};
    }
    // The same rectangle as for resting text, so the text does not jump when editing begins.
    gfx::Rect editingRectForBounds(const gfx::Rect& b) const override { return textRectForBounds(b); }
    gfx::Rect placeholderRectForBounds(const gfx::Rect& b) const override {
        return {b.x() + 10, b.y() + 12, b.width() - 10, b.height() - 12};
    }
    void drawPlaceholderInRect(gfx::Context& context, const gfx::Rect& rect) override {
        // Records the rectangle the field passes in while drawing, then lets the base class draw,
        // so the override watches without changing the picture.
        placeholderRects.push_back(rect);
        TextField::drawPlaceholderInRect(context, rect);
    }
    std::vector<gfx::Rect> placeholderRects;
};

TEST_F(TextFieldTest, OverriddenRectanglesPlaceTextCaretAndPlaceholder) {
    gfx::FontRegistry::FixedFaceScope fixed;
    // Built directly because makeField creates a plain TextField, whose rectangles are not
    // overridden.
    auto inset = std::make_shared<InsetField>(Rect(10, 300, 100, 35));
    window->addSubview(inset);
    inset->setFont(gfx::Font::systemFont(16)); // 8 points a Latin letter, lines of 20
    inset->setPlaceholder("这是谁?");
    // The picture is not used; the snapshot is taken to make the field draw its placeholder once.
    ui::Snapshot::view(*inset);
    ASSERT_EQ(inset->placeholderRects.size(), 1u);
    EXPECT_EQ(inset->placeholderRects[0], Rect(10, 12, 90, 23));

    ASSERT_TRUE(inset->becomeFirstResponder());
    keyboard().typeText("ab");
    // The caret is 2 points wide and as tall as a line. Position 0 is at the left edge of the text
    // rectangle, and position 2 is two letters of 8 points further, 15 + 16 = 31.
    EXPECT_EQ(inset->caretRectForPosition(0), Rect(15, 8, 2, 20));
    EXPECT_EQ(inset->caretRectForPosition(2), Rect(31, 8, 2, 20));
    // Centred vertically, the line sits in the middle of the 25-point text rectangle.
    inset->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    EXPECT_EQ(inset->caretRectForPosition(2).y(), 8 + 2.5);
    // A text longer than the rectangle scrolls so that the caret stays inside it.
    keyboard().typeText("cdefghijklmnop");
    // Sixteen letters need 128 points and the rectangle has 70, so an unscrolled caret would be at
    // x 143. The limits checked are the rectangle's edges, 15 and 15 + 70 = 85.
    const Rect caret = inset->caretRectForPosition(16);
    EXPECT_LE(caret.maxX(), 85.0);
    EXPECT_GE(caret.minX(), 15.0);
}

TEST_F(TextFieldTest, ShrinksInWholePointsDownToTheMinimum) {
    gfx::FontRegistry::FixedFaceScope fixed;
    field->setFrame({20, 100, 100, 31});
    field->setFont(gfx::Font::systemFont(20));
    field->setAdjustsFontSizeToFitWidth(true);
    field->setMinimumFontSize(10);
    // A letter is half the point size wide. At 19 points the text needs 104.5 of the 100
    // available, so 18 is the largest whole size that fits.
    field->setText("abcdefghijk"); // 11 letters: 110 points at 20, 99 at 18
    EXPECT_EQ(field->fontForDrawing().pointSize(), 18.0);
    field->setText(std::string(40, 'x')); // would need 5 points
    EXPECT_EQ(field->fontForDrawing().pointSize(), 10.0);
    // The size is worked out from the font that was set, not from the last shrunken one, so short
    // text gets the full 20 points back.
    field->setText("ab");
    EXPECT_EQ(field->fontForDrawing().pointSize(), 20.0);
}

TEST_F(TextFieldTest, EditCommandsUseThePasteboardAndTheChangeRule) {
    edit("hello");
    EXPECT_FALSE(field->canPerformAction("copy", nullptr)); // nothing selected
    EXPECT_TRUE(field->canPerformAction("selectAll", nullptr));
    EXPECT_FALSE(field->canPerformAction("paste", nullptr)); // empty pasteboard
    EXPECT_TRUE(field->performMenuAction("selectAll"));
    EXPECT_EQ(field->selectedRange(), (Range{0, 5}));
    EXPECT_TRUE(field->performMenuAction("copy"));
    EXPECT_EQ(ui::Pasteboard::general().string(), "hello");
    field->setSelectedRange({5, 0});
    EXPECT_TRUE(field->canPerformAction("paste", nullptr));
    // Set after the copy and used for both commands below: it refuses the five-letter paste, but
    // lets the cut through because a cut offers an empty replacement.
    recorder->changeRule = [](Range, std::string_view s) { return s.size() <= 3; };
    field->performMenuAction("paste");
    EXPECT_EQ(field->text(), "hello"); // the rule refused the paste
    EXPECT_EQ(recorder->changes.back(), (std::pair<Range, std::string>{{5, 0}, "hello"}));
    // Selects "ell", units 1 to 3 of "hello"; the cut puts it on the pasteboard and leaves "ho".
    field->setSelectedRange({1, 3});
    field->performMenuAction("cut");
    EXPECT_EQ(field->text(), "ho");
    EXPECT_EQ(ui::Pasteboard::general().string(), "ell");
    // Not editing: nothing to offer; other actions go up the chain.
    field->resignFirstResponder();
    // The pasteboard still holds "ell", so the refusal comes from the field not editing and not
    // from a lack of text.
    EXPECT_FALSE(field->canPerformAction("paste", nullptr));
    EXPECT_FALSE(field->canPerformAction("forwardItem", nullptr));
}

// The desktop's clipboard as another program sees it.
struct DesktopClipboard : ui::SystemClipboard {
    // A test writes here directly to act as the other program. That does not pass through setText,
    // so `writes` counts what the pasteboard itself sent out.
    std::optional<std::string> held;
    int writes = 0;
    std::optional<std::string> text() override { return held; }
    void setText(const std::string& text) override {
        held = text;
        ++writes;
    }
};

TEST_F(TextFieldTest, CopyAndPasteGoThroughTheDesktopsClipboard) {
    auto desktop = std::make_shared<DesktopClipboard>();
    desktop->held = "from a browser";
    auto& pasteboard = ui::Pasteboard::general();
    pasteboard.setSystemClipboard(desktop);

    edit("ab");
    field->setSelectedRange({2, 0});
    field->performMenuAction("paste");
    EXPECT_EQ(field->text(), "abfrom a browser");

    field->setSelectedRange({0, 2});
    field->performMenuAction("copy");
    EXPECT_EQ(desktop->held, "ab");
    // Taken after the copy, so the difference checked below covers just the picture and the other
    // program's text.
    const uint64_t count = pasteboard.changeCount();

    // A picture copied in the client stays while the desktop's text does not change...
    pasteboard.setImage(nullptr);
    EXPECT_FALSE(pasteboard.containsString());
    // ...and another program's new text replaces it.
    desktop->held = "an editor's line";
    EXPECT_EQ(pasteboard.string(), "an editor's line");
    // One step for the image and one for taking over the desktop's new text, which is noticed when
    // the pasteboard is read.
    EXPECT_EQ(pasteboard.changeCount(), count + 2);
    // The one write is the copy of "ab". Setting the image and taking in the other program's text
    // sent nothing back to the desktop.
    EXPECT_EQ(desktop->writes, 1);
    pasteboard.setSystemClipboard(nullptr);
}

} // namespace
