// The mark control (which only its owner marks) and the check button (which flips itself, then tells its
// delegate), with the box images of each style and of the current skin.
#include "KNClasses/Floors/Components/Widgets/CheckButton.h"
#include "KNClasses/Floors/Components/Widgets/KNMarkControl.h"

#include "tests/KNClasses/Floors/Components/Widgets/WidgetsFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gfx::Rect;

class CheckControlsTest : public testsupport::WidgetsTest {};

// Runs the same control with no target and then with one that toggles it, so the difference
// between the two taps comes from the handler alone.
TEST_F(CheckControlsTest, MarkControlIsMarkedOnlyByItsOwner) {
    auto control = KNMarkControl::create({0, 0, 200, 30}, "全选");
    window->addSubview(control);
    EXPECT_EQ(control->markLabel()->frame(), Rect(24, 2, 176, 21));
    EXPECT_EQ(control->markLabel()->text(), "全选");

    // Nothing is registered for the touch yet, so this tap has no one to set the mark and the
    // control must stay unmarked.
    input().tap(middleOf(*control));
    EXPECT_FALSE(control->isMarked());

    int taps = 0;
    // The handler does the marking itself, and the counter shows that one tap calls it exactly
    // once; a second call would toggle the mark back off.
    control->addTarget(this, ui::ControlEventTouchUpInside, [&](ui::Control&) {
        ++taps;
        control->setIsMarked(!control->isMarked());
    });
    // A touch on the caption reaches the covering button too.
    input().tap(middleOf(*control->markLabel()));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(control->isMarked());
    EXPECT_TRUE(control->markBtn()->isSelected());
    EXPECT_EQ(control->markBtn()->currentImage(), skin()->imageForKey("userguide_recommend_bigmark"));
    // The comparison above would also pass if both pictures were null, so this check rules out a
    // missing resource.
    ASSERT_TRUE(control->markBtn()->currentImage());
}

class Recorder : public CheckButtonDelegate {
public:
    // Keeps the state as it was during the callback, because a later tap changes the button and
    // asking it afterwards would hide the order of flip and call. The pointer serves only to
    // compare identity.
    struct Call {
        CheckButton* button;
        bool checkedThen;
    };
    std::vector<Call> calls;
    void checkButtonClicked(CheckButton& button) override { calls.push_back({&button, button.isChecked()}); }
};

TEST_F(CheckControlsTest, CheckButtonFlipsThenTellsItsDelegateWhichButtonItWas) {
    auto delegate = std::make_shared<Recorder>();
    auto terms = CheckButton::create({0, 0, 200, 20});
    auto contacts = CheckButton::create({0, 40, 200, 20});
    // Both buttons share one delegate, so the button passed to the callback is all that tells them
    // apart.
    for (const auto& button : {terms, contacts}) {
        button->setDelegate(delegate);
        window->addSubview(button);
    }
    // The icon spans x 10 to 30, the label starts 8 further on at 38 and takes the rest of the
    // width: 200 - 38 = 162.
    EXPECT_EQ(terms->label()->frame(), Rect(38, 0, 162, 20));
    EXPECT_EQ(terms->icon()->frame(), Rect(10, 0, 20, 20));

    // The second button is tapped first, so a delegate handed the wrong button is noticed. The
    // calls expected are contacts checked, terms checked, terms unchecked.
    input().tap(middleOf(*contacts));
    input().tap(middleOf(*terms));
    input().tap(middleOf(*terms));
    ASSERT_EQ(delegate->calls.size(), 3u);
    EXPECT_EQ(delegate->calls[0].button, contacts.get());
    EXPECT_TRUE(delegate->calls[0].checkedThen);
    EXPECT_EQ(delegate->calls[1].button, terms.get());
    EXPECT_TRUE(delegate->calls[1].checkedThen);
    EXPECT_FALSE(delegate->calls[2].checkedThen);
    EXPECT_TRUE(contacts->isChecked());
}

TEST_F(CheckControlsTest, CheckButtonImagesFollowTheStyle) {
    auto button = CheckButton::create({0, 0, 200, 20});
    struct Step {
        int32_t style;
        bool checked;
        const char* key;
    };
    // One button goes through all the steps in order, so each also shows that nothing remains of
    // the style before it. Style 5 is expected to give the same pair of pictures as style 2.
    const std::vector<Step> steps = {
        {0, false, "userguide_select_bg"},
        {1, true, "userguide_select"},
        {2, true, "radio"},
        {2, false, "unradio"},
        {5, false, "unradio"},
        {5, true, "radio"},
    };
    for (const auto& step : steps) {
        button->setStyle(step.style);
        button->setChecked(step.checked);
        ASSERT_TRUE(button->icon()->image()) << step.key;
        EXPECT_EQ(button->icon()->image(), skin()->imageForKey(step.key)) << step.key;
    }
}

TEST_F(CheckControlsTest, CheckButtonTakesTheBoxOfTheCurrentSkin) {
    auto button = CheckButton::create({0, 0, 200, 20});
    window->addSubview(button);
    // Picked up before the skin changes, so that the last check can tell the night picture from
    // this one under the same key.
    const auto light = skin()->imageForKey("userguide_select");
    skin()->changeSkinWithType(KCResManager::kSkinTypeNight);
    // The skin's change delay has to pass before the tap, which then checks the button and makes
    // it choose the checked picture from the new skin.
    advanceBy(KCResManager::kSkinChangeDelay);
    input().tap(middleOf(*button));
    ASSERT_TRUE(button->icon()->image());
    EXPECT_EQ(button->icon()->image(), skin()->imageForKey("userguide_select"));
    EXPECT_NE(button->icon()->image(), light);
}

} // namespace
