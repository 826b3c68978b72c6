// The tool bar: items laid out with flexible and fixed spaces and custom views, system titles, taps that run
// enabled items only, and the state of shared items read again at layout.
#include "platform/ui/Toolbar.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/ui/Label.h"
#include "tests/platform/ui/UiFixture.h"

#include <gtest/gtest.h>

namespace {

using gfx::Rect;
using ui::BarButtonItem;
using ui::Toolbar;

class ToolbarTest : public testsupport::UiTest {
protected:
    gfx::FontRegistry::FixedFaceScope fixed; // bold 12: 12 points a Chinese character
    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<Toolbar> bar = make();
    std::vector<std::string> taps;

    std::shared_ptr<Toolbar> make() {
        auto t = Toolbar::create({0, 308, 320, 10});
        t->setBarStyle(ui::BarStyle::BlackTranslucent);
        t->sizeToFit();
        window->addSubview(t);
        return t;
    }
    ui::BarButtonItemPtr button(const std::string& title) {
        return std::make_shared<BarButtonItem>(title, BarButtonItem::Style::Bordered,
                                               [this, title](BarButtonItem&) { taps.push_back(title); });
    }
    Rect frameOf(const ui::BarButtonItemPtr& item) {
        window->layoutIfNeeded();
        return bar->viewForItem(item)->frame();
    }
};

TEST_F(ToolbarTest, CancelAndDoneAtTheEdgesAroundAFlexibleSpace) {
    EXPECT_EQ(bar->frame(), Rect(0, 308, 320, 44));
    auto cancel = button("取消");
    auto done = button("完成");
    bar->setItems({cancel, Toolbar::flexibleSpaceItem(), done});
    // Two characters of 12 points and 10 on each side: 44 wide, 30 high, centred in the bar.
    EXPECT_EQ(frameOf(cancel), Rect(6, 7, 44, 30));
    EXPECT_EQ(frameOf(done), Rect(320 - 6 - 44, 7, 44, 30));
    input().tap({300, 330});
    input().wait(1);
    input().tap({20, 330});
    EXPECT_EQ(taps, (std::vector<std::string>{"完成", "取消"}));
}

TEST_F(ToolbarTest, SystemItemsFixedSpacesAndCustomViews) {
    int done = 0;
    auto system = std::make_shared<BarButtonItem>(BarButtonItem::SystemItem::Done, [&](BarButtonItem&) { ++done; });
    EXPECT_EQ(Toolbar::titleForItem(*system), "完成");
    auto label = ui::Label::create({0, 0, 160, 44});
    auto title = std::make_shared<BarButtonItem>(label);
    auto first = button("a");
    bar->setItems({first, Toolbar::fixedSpaceItem(20), title, Toolbar::flexibleSpaceItem(), system});
    EXPECT_EQ(frameOf(first), Rect(6, 7, 30, 30)); // never narrower than it is high
    EXPECT_EQ(frameOf(title), Rect(6 + 30 + 20, 0, 160, 44));
    EXPECT_EQ(bar->viewForItem(title), label);
    EXPECT_EQ(frameOf(system).maxX(), 314.0);
    EXPECT_EQ(bar->viewForItem(bar->items()[1]), nullptr); // spaces have no view
    input().tap({frameOf(system).midX() + 0, 330});
    EXPECT_EQ(done, 1);
}

TEST_F(ToolbarTest, DisabledItemsDoNothingAndItemChangesShowAfterLayout) {
    auto send = button("发送");
    auto other = button("另一个");
    bar->setItems({send, other});
    // Neighbours without a space keep a gap.
    EXPECT_EQ(frameOf(other).x(), frameOf(send).maxX() + Toolbar::kItemGap);
    send->setEnabled(false);
    bar->setNeedsLayout();
    window->layoutIfNeeded();
    auto view = std::static_pointer_cast<ui::Button>(bar->viewForItem(send));
    EXPECT_FALSE(view->isEnabled());
    input().tap({frameOf(send).midX(), 330});
    EXPECT_TRUE(taps.empty());
    send->setEnabled(true);
    send->setTitle("再发");
    bar->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(view->currentTitle(), "再发");
    input().wait(1);
    input().tap({frameOf(send).midX(), 330});
    EXPECT_EQ(taps, (std::vector<std::string>{"发送"})); // the action it was made with
}

} // namespace
