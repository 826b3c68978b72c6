/*
 * Checks the alert that carries a text field: which edits it lets through, how the text reaches
 * the done block, and where the panel sits once the keyboard is up. Showing, focusing and sliding
 * follow each other in time, so tests that type go through showAndFocus() first. Typing goes to
 * the shared keyboard, which passes it to the field with focus. Dismissal is the plain alert's,
 * with the same durations.
 */
#include "KNClasses/Floors/Components/Alert/KVPromptView.h"

#include "tests/KNClasses/Floors/Components/Alert/AlertFixture.h"

#include "platform/ui/Keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class KVPromptViewTest : public testsupport::AlertTest {
protected:
    // The show animations, then the field takes the keyboard and the keyboard slides up.
    void showAndFocus(KVPromptView& prompt) {
        prompt.show();
        // The field takes focus only after this delay, and the keyboard starts to move then. The
        // second step covers the keyboard's animation and the panel's slide above it.
        advanceBy(KVPromptView::kFocusDelay + 0.01);
        advanceBy(ui::Keyboard::kAnimationDuration + KVPromptView::kKeyboardSlideDuration + 0.01);
    }
    void finishDismissal() { advanceBy(KVAlertView::kSettleDuration + KVAlertView::kHideDuration + 0.02); }
};

TEST_F(KVPromptViewTest, TypingFilterKeepsLengthAndCharacterLimits) {
    struct Case {
        const char* name;
        int maxLength;
        std::optional<std::string> allowed;
        std::string text;
        base::text::Range range;
        std::string replacement;
        bool accepted;
    };
    // The range is a start and a length, and the limit applies to the length after the edit.
    // Replacing two of six characters by one gives 6 - 2 + 1 = 5, which fits. The emoji takes two
    // UTF-16 units, so 1 + 2 = 3 exceeds 2. An edit is accepted or refused as a whole: one
    // stranger in a paste rejects all of it.
    const std::vector<Case> cases = {
        {"seventh character", 6, std::nullopt, "123456", {6, 0}, "7", false},
        {"two selected replaced by one", 6, std::nullopt, "123456", {1, 2}, "x", true},
        {"eight pasted into empty", 6, std::nullopt, "", {0, 0}, "12345678", false},
        {"sixth character", 6, std::nullopt, "12345", {5, 0}, "6", true},
        {"counted in UTF-16 units", 2, std::nullopt, "a", {1, 0}, "😀", false},
        {"zero is no limit", 0, std::nullopt, "", {0, 0}, std::string(100, 'x'), true},
        {"negative is no limit", -3, std::nullopt, "", {0, 0}, std::string(100, 'x'), true},
        {"letter among digits", 0, "0123456789", "12", {2, 0}, "a", false},
        {"deleting", 0, "0123456789", "12", {1, 1}, "", true},
        {"digits pasted", 0, "0123456789", "", {0, 0}, "2024", true},
        {"paste with one stranger", 0, "0123456789", "", {0, 0}, "20a4", false},
        {"both limits", 3, "0123456789", "12", {2, 0}, "34", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto prompt = KVPromptView::promptWithTitle("t", "m", nullptr);
        prompt->setMaxLength(c.maxLength);
        if (c.allowed) {
            prompt->setAllowableCharacters(*c.allowed);
        }
        prompt->textField()->setText(c.text);
        // The filter is asked directly, without showing the prompt. It answers from the field's
        // current text, so that has to be set first.
        EXPECT_EQ(prompt->shouldChangeCharactersInRange(*prompt->textField(), c.range, c.replacement), c.accepted);
    }
}

TEST_F(KVPromptViewTest, TheFieldFiltersTypingOnceALimitIsSet) {
    auto prompt = KVPromptView::promptWithTitle("t", "m", nullptr, "请输入密码");
    EXPECT_FALSE(prompt->textField()->delegate()) << "no done block: the prompt does not filter";
    // Setting a limit makes the prompt the delegate of its own field; without that the limit would
    // have no effect on typing.
    prompt->setMaxLength(6);
    EXPECT_EQ(prompt->textField()->delegate().get(), static_cast<ui::TextFieldDelegate*>(prompt.get()));
    showAndFocus(*prompt);
    ASSERT_TRUE(prompt->textField()->isFirstResponder());
    // The characters arrive one by one, so the first six stay and the seventh is refused. The same
    // text as a single paste would be refused entirely.
    ui::Keyboard::sharedInstance().typeText("1234567");
    EXPECT_EQ(prompt->textField()->text(), "123456");
    EXPECT_EQ(prompt->textField()->placeholder(), "请输入密码");
    prompt->dismissWithClickedButtonIndex(0, false);
}

TEST_F(KVPromptViewTest, ConfirmingByButtonOrReturnKeyHandsOverTheText) {
    for (const bool byReturnKey : {false, true}) {
        SCOPED_TRACE(byReturnKey);
        std::vector<std::string> received;
        std::weak_ptr<KVPromptView> weak;
        {
            auto prompt = KVPromptView::promptWithTitle("标题", "消息", [&](KVPromptView& p, const std::string& text) {
                // The weak pointer is assigned only after the prompt is made. That is early
                // enough, because the block does not run before the user confirms.
                EXPECT_EQ(&p, weak.lock().get());
                received.push_back(text);
            });
            weak = prompt;
            // The prompt has a 取消 button at index 0, yet this flag is false, so the flag does not
            // tell whether such a button exists.
            EXPECT_FALSE(prompt->hasCancelButton());
            EXPECT_EQ(prompt->blocks().at(0).title, "取消");
            EXPECT_EQ(prompt->blocks().at(1).title, "确定");
            showAndFocus(*prompt);
        }
        ASSERT_FALSE(weak.expired());
        ui::Keyboard::sharedInstance().typeText("密码abc");
        if (byReturnKey) {
            // Return confirms like the button at index 1, with the same text and the same
            // dismissal.
            ui::Keyboard::sharedInstance().pressReturn();
        } else {
            // The temporary from lock() lives until the end of the statement, so the prompt stays
            // alive during the tap without being held afterwards.
            tap(*weak.lock()->buttonAtIndex(1));
        }
        EXPECT_EQ(received, std::vector<std::string>{"密码abc"});
        finishDismissal();
        EXPECT_TRUE(weak.expired());
        EXPECT_TRUE(dimming()->isHidden());
    }
}

TEST_F(KVPromptViewTest, PasswordPromptsHideTheTextAndCancelRunsItsBlock) {
    bool cancelled = false;
    bool done = false;
    // The last argument selects the overload: a block here runs on cancel, while a string, as
    // further down, becomes the placeholder.
    auto prompt = KVPromptView::passwordWithTitle(
        "相册密码", "请输入密码", [&](KVPromptView&, const std::string&) { done = true; }, [&] { cancelled = true; });
    EXPECT_TRUE(prompt->textField()->isSecureTextEntry());
    EXPECT_EQ(prompt->textField()->keyboardType(), ui::KeyboardType::EmailAddress);
    showAndFocus(*prompt);
    EXPECT_EQ(ui::Keyboard::sharedInstance().keyboardType(), ui::KeyboardType::EmailAddress);
    tap(*prompt->buttonAtIndex(0));
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(done);

    auto plain = KVPromptView::passwordWithTitle("t", "m", nullptr, "占位");
    EXPECT_TRUE(plain->textField()->isSecureTextEntry());
    EXPECT_EQ(plain->textField()->placeholder(), "占位");
    plain->dismissWithClickedButtonIndex(0, false);
}

TEST_F(KVPromptViewTest, SitsHighAndSlidesAboveTheKeyboardButNeverOffTheTop) {
    // Short: top edge 80 points down, well above the keyboard (568 - 216 = 352).
    auto shortPrompt = KVPromptView::promptWithTitle("t", "m", nullptr);
    // The field starts at 84, below the title, one message line of 23 and their gaps, and is 284 -
    // 2 * 12 = 260 wide.
    EXPECT_EQ(shortPrompt->textField()->frame(), gfx::Rect(12, 16 + 25 + 10 + 23 + 10, 260, 31));
    showAndFocus(*shortPrompt);
    EXPECT_DOUBLE_EQ(shortPrompt->view()->frame().y(), 80);
    shortPrompt->dismissWithClickedButtonIndex(0, false);
    advanceBy(1);

    // A tall one (the message is cut at 200) would end below the keyboard's top: it moves up, but not past 0.
    auto medium = KVPromptView::promptWithTitle("t", std::string(160, 'x'), nullptr);
    showAndFocus(*medium);
    const gfx::Rect frame = medium->view()->frame();
    // Confirms that this prompt would really reach below the keyboard's top if it stayed at 80;
    // otherwise the next check would prove nothing.
    EXPECT_GT(80 + frame.height(), 352);
    // The panel's bottom edge comes to rest on the top of the keyboard: a panel 300 high would sit
    // at 52.
    EXPECT_DOUBLE_EQ(frame.y(), std::max(0.0, 352 - frame.height()));
    EXPECT_GT(frame.y(), 0);
    medium->dismissWithClickedButtonIndex(0, false);
    advanceBy(1);

    auto tall = KVPromptView::promptWithTitle("t", std::string(3000, 'x'), nullptr);
    showAndFocus(*tall);
    EXPECT_GT(tall->view()->frame().height(), 352);
    // Higher than the 352 points above the keyboard, so the formula would give a negative y. The
    // top edge is held at 0 and the lower part goes behind the keyboard.
    EXPECT_EQ(tall->view()->frame().y(), 0);
    tall->dismissWithClickedButtonIndex(0, false);
}

} // namespace
