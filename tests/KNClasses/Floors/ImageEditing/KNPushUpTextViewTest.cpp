// The text bar that rides the keyboard: it finds the top-level view once, sits 48 high right on the keyboard
// while it is up, goes down with it, and the confirm button ends the editing.

#include "KNClasses/Floors/ImageEditing/KNPushUpTextView.h"

#include "tests/platform/ui/UiFixture.h"

#include "KLBaseLibs/KLBundle.h"
#include "tests/support/TempDir.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class PushUpTextViewTest : public testsupport::UiTest {
protected:
    PushUpTextViewTest() { KLBundle::setResourcePath(testsupport::sourcePath("resources")); }
};

TEST_F(PushUpTextViewTest, TheBarSitsOnTheKeyboardAndGoesDownWithIt) {
    auto window = showKeyWindow();
    const gfx::Rect screen = window->bounds();
    auto root = ui::View::create(screen);
    window->addSubview(root);
    auto editor = ui::View::create(gfx::Rect(0, 20, screen.width(), screen.height() - 20));
    root->addSubview(editor);
    auto bar = KNPushUpTextView::create(
        gfx::Rect(0, editor->bounds().height(), editor->bounds().width(), KNPushUpTextView::kHeight));
    editor->addSubview(bar);
    EXPECT_FALSE(bar->fullView());

    bar->innerTextField()->setText("凯沃的午后");
    ASSERT_TRUE(bar->becomeFirstResponder());
    advanceBy(ui::Keyboard::kAnimationDuration + 0.05);
    EXPECT_EQ(bar->fullView(), root) << "the ancestor whose parent is the window";
    const gfx::Rect keyboard = ui::Keyboard::sharedInstance().frame();
    const gfx::Rect onScreen = editor->convertRectTo(bar->frame(), nullptr);
    EXPECT_EQ(onScreen.height(), KNPushUpTextView::kHeight);
    EXPECT_EQ(onScreen.maxY(), keyboard.y()) << "right on the keyboard";
    EXPECT_EQ(onScreen.width(), keyboard.width());
    ui::Snapshot::writePng(ui::Snapshot::view(*window), std::filesystem::current_path() / "push_up_text_bar.png");

    // The confirm button ends the editing and the bar goes down with the keyboard.
    bar->confirmButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(bar->innerTextField()->isFirstResponder());
    advanceBy(ui::Keyboard::kAnimationDuration + 0.05);
    EXPECT_GE(editor->convertRectTo(bar->frame(), nullptr).y(), screen.height()) << "out of sight";
    EXPECT_EQ(bar->innerTextField()->text(), "凯沃的午后") << "the text stays for its owner to read";

    // A second keyboard reuses the top-level view.
    ASSERT_TRUE(bar->becomeFirstResponder());
    advanceBy(ui::Keyboard::kAnimationDuration + 0.05);
    EXPECT_EQ(bar->fullView(), root);
    bar->resignFirstResponder();
    advanceBy(ui::Keyboard::kAnimationDuration + 0.05);
}

} // namespace
