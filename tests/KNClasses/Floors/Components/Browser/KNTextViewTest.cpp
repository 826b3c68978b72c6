// The text view with a placeholder: shown with two leading blanks while empty, following the text only when
// editing begins and when the user changes it.

#include "KNClasses/Floors/Components/Browser/KNTextView.h"

#include "tests/platform/ui/UiFixture.h"

#include "platform/ui/Keyboard.h"

#include <gtest/gtest.h>

namespace {

class KNTextViewTest : public testsupport::UiTest {
protected:
    KNTextViewTest() {
        window = showKeyWindow();
        textView = KNTextView::create({10, 80, 300, 100});
        window->addSubview(textView);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<KNTextView> textView;
};

TEST_F(KNTextViewTest, PlaceholderAcrossTheTopWithTwoLeadingBlanksInTheViewsFont) {
    textView->setPlaceHolder("介绍一下这个群");
    const auto& label = textView->placeHolderLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->superview(), textView);
    EXPECT_EQ(label->text(), "  介绍一下这个群");
    EXPECT_EQ(textView->placeHolder(), "介绍一下这个群");
    EXPECT_EQ(label->frame(), gfx::Rect(0, 0, 300, 34));
    EXPECT_EQ(label->font(), textView->font());
    EXPECT_FALSE(label->isHidden());
}

TEST_F(KNTextViewTest, PlaceholderFollowsTheUsersEditsAndIgnoresTextSetInCode) {
    const auto& label = textView->placeHolderLabel();
    textView->setText("set in code");
    EXPECT_FALSE(label->isHidden());

    // Beginning to edit brings it up to date.
    ASSERT_TRUE(textView->becomeFirstResponder());
    EXPECT_TRUE(label->isHidden());

    ui::Keyboard& keyboard = ui::Keyboard::sharedInstance();
    textView->setText("");
    EXPECT_TRUE(label->isHidden());
    ASSERT_TRUE(keyboard.typeText("a"));
    EXPECT_TRUE(label->isHidden());
    ASSERT_TRUE(keyboard.pressBackspace());
    EXPECT_FALSE(label->isHidden());

    // Another text view's notices do not reach this one.
    auto other = KNTextView::create({10, 200, 300, 100});
    window->addSubview(other);
    textView->setText("x");
    ASSERT_TRUE(other->becomeFirstResponder());
    ASSERT_TRUE(keyboard.typeText("b"));
    EXPECT_FALSE(label->isHidden());
    EXPECT_TRUE(other->placeHolderLabel()->isHidden());
}

} // namespace
