// The keyboard stand-in: its notices with frames, duration and curve on the manual clock, its window above
// the application, hand-over between inputs, and what dismisses it.
#include "platform/ui/Keyboard.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/TextField.h"
#include "tests/platform/ui/TextInputFixture.h"

#include <gtest/gtest.h>

namespace {

using gfx::Rect;
using ui::Keyboard;

// A responder that is not a text input (a label that offers Copy, say).
class PlainResponder : public ui::View {
public:
    using View::View;
    // The override makes a bare view accept first responder, so focus can move to something the
    // keyboard does not serve.
    bool canBecomeFirstResponder() const override { return true; }
};

// Each test starts with a key window holding two fields, neither of them being edited. The window
// must stay declared before the fields: members are initialised in order, and field() adds to the
// window.
class KeyboardTest : public testsupport::TextInputTest {
protected:
    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<ui::TextField> first = field({20, 100, 280, 31});
    std::shared_ptr<ui::TextField> second = field({20, 150, 280, 31});

    std::shared_ptr<ui::TextField> field(const Rect& frame) {
        auto f = ui::TextField::create(frame);
        window->addSubview(f);
        return f;
    }
};

TEST_F(KeyboardTest, WillShowCarriesA216PointFrameAndDidShowFollowsTheSlide) {
    // Only the notices named here are listed, in the order they arrive, with their user info in
    // infos.
    record({ui::kKeyboardWillShowNotification, ui::kKeyboardDidShowNotification, ui::kKeyboardWillHideNotification,
            ui::kKeyboardDidHideNotification});
    ASSERT_TRUE(first->becomeFirstResponder());
    ASSERT_EQ(notices, (std::vector<std::string>{"KeyboardWillShowNotification"}));
    const base::Value& info = infos[0];
    // The panel starts just below the 568-point screen and ends at 568 - 216 = 352. Its centre is
    // then at 352 + 108 = 460.
    EXPECT_EQ(Keyboard::rectForKey(info, ui::kKeyboardFrameBeginUserInfoKey), Rect(0, 568, 320, 216));
    EXPECT_EQ(Keyboard::rectForKey(info, ui::kKeyboardFrameEndUserInfoKey), Rect(0, 352, 320, 216));
    EXPECT_EQ(Keyboard::rectForKey(info, ui::kKeyboardBoundsUserInfoKey), Rect(0, 0, 320, 216));
    EXPECT_EQ(Keyboard::pointForKey(info, ui::kKeyboardCenterEndUserInfoKey), gfx::Point(160, 460));
    EXPECT_EQ(info[ui::kKeyboardAnimationDurationUserInfoKey].asDouble(), 0.25);
    EXPECT_EQ(info[ui::kKeyboardAnimationCurveUserInfoKey].asInt64(), int(ui::AnimationCurve::EaseInOut));
    // Visibility and frame give the final state at once, while the panel is still sliding.
    EXPECT_TRUE(keyboard().isVisible());
    EXPECT_EQ(keyboard().frame(), Rect(0, 352, 320, 216));

    // The slide lasts 0.25 seconds: at 0.2 the second notice is not due yet, at 0.3 it has been
    // posted.
    advanceBy(0.2);
    EXPECT_EQ(notices.size(), 1u);
    advanceBy(0.1);
    EXPECT_EQ(notices.back(), "KeyboardDidShowNotification");

    // Typed text reaches the field through the keyboard.
    EXPECT_TRUE(keyboard().typeText("你好"));
    EXPECT_EQ(first->text(), "你好");

    // Both lists are emptied together, so that infos[0] below belongs to the hide notice.
    notices.clear();
    infos.clear();
    first->resignFirstResponder();
    ASSERT_EQ(notices, (std::vector<std::string>{"KeyboardWillHideNotification"}));
    EXPECT_EQ(Keyboard::rectForKey(infos[0], ui::kKeyboardFrameEndUserInfoKey), Rect(0, 568, 320, 216));
    // The state changes as soon as hiding begins, but the window goes only once the slide is over,
    // as the last check shows.
    EXPECT_FALSE(keyboard().isVisible());
    EXPECT_EQ(keyboard().frame(), Rect());
    advanceBy(0.3);
    EXPECT_EQ(notices.back(), "KeyboardDidHideNotification");
    EXPECT_EQ(keyboard().window(), nullptr);
}

TEST_F(KeyboardTest, PanelSlidesUpInItsOwnWindowAboveTheApplication) {
    ASSERT_TRUE(first->becomeFirstResponder());
    auto kbWindow = keyboard().window();
    ASSERT_NE(kbWindow, nullptr);
    EXPECT_GT(kbWindow->windowLevel(), ui::kWindowLevelAlert);
    // The keyboard's window must not become key, or the application's window would lose that role
    // while its field is being edited.
    EXPECT_FALSE(kbWindow->isKeyWindow());
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(kbWindow->frame(), Rect(0, 352, 320, 216));
    // Halfway through the slide the panel is on its way up.
    advanceBy(0.125);
    // The window already has its final frame and the panel moves inside it, from y 216 to 0. The
    // presentation layer gives the position in flight; the strict bounds hold whatever the curve.
    const double y = kbWindow->subviews().front()->layer()->presentation().frame().y();
    EXPECT_GT(y, 0.0);
    EXPECT_LT(y, 216.0);
    advanceBy(0.2);
    // A touch on the keyboard stays there; the field under it in the window below does not get it.
    auto below = field({20, 400, 280, 31});
    input().tap({100, 410});
    EXPECT_FALSE(below->isFirstResponder());
    EXPECT_TRUE(first->isFirstResponder());
}

TEST_F(KeyboardTest, MovingBetweenInputsKeepsItUpAndRecordsTheNewTraits) {
    record({ui::kKeyboardWillShowNotification, ui::kKeyboardWillHideNotification});
    // The traits are set before the second field takes over, so the keyboard must pick them up
    // during the hand-over.
    second->setKeyboardType(ui::KeyboardType::NumberPad);
    second->setReturnKeyType(ui::ReturnKeyType::Done);
    ASSERT_TRUE(first->becomeFirstResponder());
    advanceBy(0.3);
    ASSERT_TRUE(second->becomeFirstResponder());
    EXPECT_FALSE(first->isEditing());
    // Still the single notice from the first field: the hand-over neither hides the keyboard nor
    // shows it again.
    EXPECT_EQ(notices, (std::vector<std::string>{"KeyboardWillShowNotification"}));
    EXPECT_EQ(keyboard().keyboardType(), ui::KeyboardType::NumberPad);
    EXPECT_EQ(keyboard().returnKeyType(), ui::ReturnKeyType::Done);
    EXPECT_TRUE(keyboard().typeText("42"));
    EXPECT_EQ(second->text(), "42");
    EXPECT_EQ(first->text(), "");

    // A first responder that is not a text input dismisses it.
    auto plain = std::make_shared<PlainResponder>(Rect(0, 0, 10, 10));
    window->addSubview(plain);
    ASSERT_TRUE(plain->becomeFirstResponder());
    EXPECT_EQ(notices.back(), "KeyboardWillHideNotification");
    EXPECT_FALSE(keyboard().isVisible());
    // With no input attached, the keys report false.
    EXPECT_FALSE(keyboard().typeText("x"));
    EXPECT_FALSE(keyboard().pressBackspace());
}

TEST_F(KeyboardTest, AnOvertakenSlidePostsNoDidNotice) {
    record({ui::kKeyboardWillShowNotification, ui::kKeyboardDidShowNotification, ui::kKeyboardWillHideNotification,
            ui::kKeyboardDidHideNotification});
    ASSERT_TRUE(first->becomeFirstResponder());
    // Each slide needs 0.25 seconds and is cut off after 0.1, so neither the first show nor the
    // hide completes. Only the last show runs its full time and posts its second notice.
    advanceBy(0.1);
    first->resignFirstResponder();
    advanceBy(0.1);
    ASSERT_TRUE(first->becomeFirstResponder());
    advanceBy(1);
    EXPECT_EQ(notices, (std::vector<std::string>{"KeyboardWillShowNotification", "KeyboardWillHideNotification",
                                                 "KeyboardWillShowNotification", "KeyboardDidShowNotification"}));
    EXPECT_TRUE(keyboard().isVisible());
    // The overtaken hide must not take the window away after the keyboard has come up again.
    ASSERT_NE(keyboard().window(), nullptr);
    EXPECT_FALSE(keyboard().window()->isHidden());
}

TEST_F(KeyboardTest, AFieldDroppedWhileEditingTakesTheKeyboardWithIt) {
    ASSERT_TRUE(first->becomeFirstResponder());
    // Taking the field out of its window ends the editing too, with no explicit resign.
    first->removeFromSuperview();
    EXPECT_FALSE(keyboard().isVisible());
    ASSERT_TRUE(second->becomeFirstResponder());
    EXPECT_TRUE(keyboard().isVisible());
    // The window and the field go while the field is first responder.
    first.reset();
    second.reset();
    window.reset();
    EXPECT_FALSE(keyboard().isVisible());
}

TEST_F(KeyboardTest, KeysTappedOnThePanelTypeDeleteShiftAndReturn) {
    // Counts presses of the return key and refuses each one.
    struct Returns : ui::TextFieldDelegate {
        bool textFieldShouldReturn(ui::TextField&) override {
            ++count;
            return false;
        }
        int count = 0;
    };
    const auto returns = std::make_shared<Returns>();
    first->setDelegate(returns);
    first->setReturnKeyType(ui::ReturnKeyType::Send);
    // With this set, the return key does nothing while the field is empty, which the first tap on
    // it checks.
    first->setEnablesReturnKeyAutomatically(true);
    ASSERT_TRUE(first->becomeFirstResponder());
    // The slide has to finish first, as the key positions below hold only for the panel at rest.
    advanceBy(0.3);
    // The panel's keys on a 320-point screen: rows of 32-point pitch from y 364, 418 and 472; the bottom row
    // at 526 with the return key on the right.
    const gfx::Point h{192, 437}, i{240, 383}, shift{20, 491}, backspace{296, 491}, mode{20, 545}, space{150, 545},
        enter{277, 545}, one{19, 383};
    input().tap(enter);
    EXPECT_EQ(returns->count, 0) << "no send with an empty field";
    // The text grows as "hi", "hi ", then "hi H" through shift; the next letter is deleted again,
    // and the mode key leads to the 1, giving "hi H1".
    for (const gfx::Point& key : {h, i, space, shift, h, i, backspace, mode, one}) {
        input().tap(key);
        advanceBy(0.5);
    }
    EXPECT_EQ(first->text(), "hi H1");
    EXPECT_EQ(Keyboard::returnKeyTitle(keyboard().returnKeyType()), "发送");
    // The field now has text, so the same key reaches the delegate, and the text stays as it was.
    input().tap(enter);
    EXPECT_EQ(returns->count, 1);
    EXPECT_EQ(first->text(), "hi H1");
}

} // namespace
