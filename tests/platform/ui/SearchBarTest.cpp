// The search bar: what its delegate hears for taps, typing, the search key, the cancel button and text set
// in code; the cancel button shown with a slide and enabled only while editing; and the parts screens
// remove or restyle.
#include "platform/ui/SearchBar.h"
#include "platform/ui/ImageView.h"
#include "tests/platform/ui/TextInputFixture.h"

#include <gtest/gtest.h>

namespace {

using gfx::Rect;
using ui::SearchBar;

// Records the calls a search bar makes on its delegate as short strings in one list, so a test can
// compare the calls and their order together. The fixture puts a bar with a placeholder into a key
// window, and the tests drive it with taps, a keyboard and a clock moved by hand. The recorder
// starts unattached: a test calls setDelegate when it wants to listen, and what happened before
// that is not in the list. allowBegin is the answer given when the bar asks whether editing may
// begin.
struct SearchBarRecorder : ui::SearchBarDelegate {
    std::vector<std::string> calls;
    bool allowBegin = true;
    bool searchBarShouldBeginEditing(SearchBar&) override {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    void searchBarTextDidBeginEditing(SearchBar&) override { calls.push_back("didBegin"); }
    void searchBarTextDidEndEditing(SearchBar&) override { calls.push_back("didEnd"); }
    void textDidChange(SearchBar&, std::string_view text) override { calls.push_back("change:" + std::string(text)); }
    void searchBarSearchButtonClicked(SearchBar&) override { calls.push_back("search"); }
    void searchBarCancelButtonClicked(SearchBar&) override { calls.push_back("cancel"); }
};

class SearchBarTest : public testsupport::TextInputTest {
protected:
    std::shared_ptr<ui::Window> window = showKeyWindow();
    // make() adds the bar to window, so window has to stay declared above this member: members are
    // initialized in order of declaration.
    std::shared_ptr<SearchBar> bar = make();
    std::shared_ptr<SearchBarRecorder> recorder = std::make_shared<SearchBarRecorder>();

    std::shared_ptr<SearchBar> make() {
        // The height of 0 is left to sizeToFit, which makes it 44.
        auto b = SearchBar::create({0, 20, 320, 0});
        b->sizeToFit();
        b->setPlaceholder("搜索好友");
        window->addSubview(b);
        return b;
    }
};

TEST_F(SearchBarTest, DelegateHearsEditingTypingSearchAndCancel) {
    bar->setDelegate(recorder);
    EXPECT_EQ(bar->frame(), Rect(0, 20, 320, 44));
    input().tap({100, 42});
    EXPECT_TRUE(bar->isEditing());
    EXPECT_EQ(keyboard().returnKeyType(), ui::ReturnKeyType::Search);
    EXPECT_FALSE(keyboard().pressReturn()); // the search key wants text
    keyboard().typeText("ab");
    EXPECT_TRUE(keyboard().pressReturn());
    bar->setShowsCancelButton(true);
    window->layoutIfNeeded();
    const Rect cancel = bar->cancelButton()->frame();
    // The button's frame is in the bar's coordinates, so the bar's top of 20 is added to aim the
    // tap.
    input().tap({cancel.midX(), 20 + cancel.midY()});
    bar->setText("set in code");
    bar->setText("set in code"); // the same text again: nothing
    bar->resignFirstResponder();
    // The cancel tap does not end editing by itself: didEnd comes after the change made in code,
    // from resignFirstResponder. The return press on an empty field leaves no entry.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"shouldBegin", "didBegin", "change:a", "change:ab", "search",
                                                         "cancel", "change:set in code", "didEnd"}));
    EXPECT_EQ(bar->text(), "set in code");

    recorder->calls.clear();
    // A refusal stops after the question, so neither didBegin nor didEnd follows.
    recorder->allowBegin = false;
    input().wait(1);
    input().tap({100, 42});
    EXPECT_FALSE(bar->isEditing());
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"shouldBegin"}));
}

TEST_F(SearchBarTest, CancelButtonSlidesInAndIsUsableOnlyWhileEditing) {
    const Rect fieldBefore = bar->searchField()->frame();
    // Centred in the 320 by 44 bar: 320 - 2 * 6 = 308 wide, and (44 - 31) / 2 = 6.5 from the top.
    EXPECT_EQ(fieldBefore, Rect(6, 6.5, 308, 31));
    EXPECT_TRUE(bar->cancelButton()->isHidden());
    ASSERT_TRUE(bar->becomeFirstResponder());
    bar->setShowsCancelButton(true, true);
    EXPECT_FALSE(bar->cancelButton()->isHidden());
    EXPECT_TRUE(bar->cancelButton()->isEnabled());
    // frame() gives the final place as soon as the slide starts; the steps between are seen in the
    // layer's presentation.
    const Rect fieldAfter = bar->searchField()->frame();
    EXPECT_LT(fieldAfter.width(), fieldBefore.width());
    EXPECT_EQ(fieldAfter.maxX() + SearchBar::kMargin, bar->cancelButton()->frame().minX());
    // Mid-slide the field is between its two widths.
    advanceBy(SearchBar::kAnimationDuration / 2);
    const double width = bar->searchField()->layer()->presentation().bounds.width();
    EXPECT_GT(width, fieldAfter.width());
    EXPECT_LT(width, fieldBefore.width());
    advanceBy(SearchBar::kAnimationDuration);
    // Without the keyboard the button is disabled; a screen may enable it again.
    bar->resignFirstResponder();
    EXPECT_FALSE(bar->cancelButton()->isEnabled());
    bar->cancelButton()->setEnabled(true);
    // Attached after editing has ended, so the list holds the tap alone. A lone "cancel" also
    // shows that the tap did not start editing again.
    bar->setDelegate(recorder);
    const Rect cancel = bar->cancelButton()->frame();
    input().tap({cancel.midX(), 20 + cancel.midY()});
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"cancel"}));
    bar->setShowsCancelButton(false, true);
    advanceBy(1);
    EXPECT_TRUE(bar->cancelButton()->isHidden());
    EXPECT_EQ(bar->searchField()->frame(), fieldBefore);
}

TEST_F(SearchBarTest, PartsAreSubviewsScreensRemoveAndRestyle) {
    // The background goes, the field gets the screen's picture, border and icon, the first button is cancel.
    auto background = bar->backgroundView();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(bar->subviews().front(), background);
    background->removeFromSuperview();
    // The local pointer still holds the view, so the null comes from its leaving the bar, not from
    // its destruction.
    EXPECT_EQ(bar->backgroundView(), nullptr);
    bar->setBackgroundColor(gfx::Color::rgb255(234, 236, 237));

    std::shared_ptr<ui::TextField> field;
    std::shared_ptr<ui::Button> firstButton;
    // Takes the first text field and the first button by type. A button placed ahead of the cancel
    // button would be picked instead. The cancel button is found although it was never shown here.
    for (const auto& sub : bar->subviews()) {
        if (!field) {
            field = std::dynamic_pointer_cast<ui::TextField>(sub);
        }
        if (!firstButton) {
            firstButton = std::dynamic_pointer_cast<ui::Button>(sub);
        }
    }
    EXPECT_EQ(field, bar->searchField());
    EXPECT_EQ(firstButton, bar->cancelButton());
    auto icon = ui::ImageView::create(gfx::Rect{0, 0, 20, 20});
    field->setBorderStyle(ui::TextBorderStyle::None);
    field->setLeftView(icon);
    EXPECT_TRUE(field->isLeftViewShown());
    EXPECT_EQ(field->placeholder(), "搜索好友");
    // The field still relays to the bar.
    bar->setDelegate(recorder);
    // Editing starts on the field itself, not through the bar, and the typed text still reaches
    // the bar's delegate.
    ASSERT_TRUE(field->becomeFirstResponder());
    keyboard().typeText("x");
    EXPECT_EQ(recorder->calls.back(), "change:x");
}

} // namespace
