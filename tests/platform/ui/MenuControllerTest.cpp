// The edit menu: what it offers is asked of the first responder, its notices on the clock, choosing an entry
// (in code and by a tap), dismissal by a touch elsewhere that still reaches the view under it, and where the
// bubble goes.
#include "platform/ui/MenuController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/platform/ui/TextInputFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using gfx::Rect;
using ui::MenuController;
using ui::MenuItem;

// A label whose text can be copied, and a message row with the client's own entries.
class CopyableLabel : public ui::Label, public ui::MenuActionTarget {
public:
    using Label::Label;
    std::set<std::string, std::less<>> allowed{"copy"};
    std::vector<std::string> performed;

    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(std::string_view action, const ui::Responder*) const override {
        return allowed.contains(action);
    }
    bool performMenuAction(std::string_view action) override {
        performed.emplace_back(action);
        if (action == "copy") {
            ui::Pasteboard::general().setString(text());
        }
        return true;
    }
};

class MenuControllerTest : public testsupport::TextInputTest {
protected:
    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<CopyableLabel> label = makeLabel({40, 300, 120, 20});
    MenuController& menu = MenuController::sharedInstance();

    std::shared_ptr<CopyableLabel> makeLabel(const Rect& frame) {
        auto l = std::make_shared<CopyableLabel>(frame);
        l->setText("群号 12345");
        l->setUserInteractionEnabled(true);
        window->addSubview(l);
        return l;
    }
    void showFor(const std::shared_ptr<CopyableLabel>& l, bool animated = true) {
        ASSERT_TRUE(l->becomeFirstResponder());
        menu.setTargetRect(l->frame(), window);
        menu.setMenuVisible(true, animated);
    }
};

TEST_F(MenuControllerTest, OffersWhatTheFirstResponderCanDoAndCopies) {
    record({ui::kMenuControllerWillShowMenuNotification, ui::kMenuControllerDidShowMenuNotification,
            ui::kMenuControllerWillHideMenuNotification, ui::kMenuControllerDidHideMenuNotification});
    showFor(label);
    EXPECT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.visibleItems(), (std::vector<MenuItem>{{"拷贝", "copy"}}));
    EXPECT_EQ(notices, (std::vector<std::string>{"MenuControllerWillShowMenuNotification"}));
    advanceBy(MenuController::kAnimationDuration + 0.01);
    EXPECT_EQ(notices.back(), "MenuControllerDidShowMenuNotification");

    // A tap on the entry copies the whole text; the menu says it goes, then goes.
    const Rect frame = menu.menuFrame();
    input().tap({frame.midX(), frame.y() + 18});
    EXPECT_EQ(label->performed, (std::vector<std::string>{"copy"}));
    EXPECT_EQ(ui::Pasteboard::general().string(), "群号 12345");
    EXPECT_FALSE(menu.isMenuVisible());
    advanceBy(0.2);
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "MenuControllerWillShowMenuNotification", "MenuControllerDidShowMenuNotification",
                           "MenuControllerWillHideMenuNotification", "MenuControllerDidHideMenuNotification"}));
    EXPECT_EQ(menu.menuFrame(), Rect());
}

TEST_F(MenuControllerTest, ClientItemsShowOnlyWhenTheResponderAdmitsThem) {
    menu.setMenuItems({{"删除", "deleteItem"}, {"复制", "copyItem"}, {"转发", "forwardItem"}});
    label->allowed = {"copyItem", "forwardItem"};
    showFor(label, false);
    EXPECT_EQ(menu.visibleItems(), (std::vector<MenuItem>{{"复制", "copyItem"}, {"转发", "forwardItem"}}));
    EXPECT_TRUE(menu.chooseAction("forwardItem"));
    EXPECT_EQ(label->performed, (std::vector<std::string>{"forwardItem"}));
    EXPECT_FALSE(menu.chooseAction("forwardItem")); // hidden now

    // A row that admits nothing gets no menu and no notices.
    label->allowed.clear();
    record({ui::kMenuControllerWillShowMenuNotification});
    menu.setMenuVisible(true, true);
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_TRUE(notices.empty());
}

TEST_F(MenuControllerTest, ATouchElsewhereHidesItAndStillReachesTheViewBelow) {
    int taps = 0;
    auto button = ui::Button::create({200, 100, 80, 40});
    button->addTarget(this, ui::ControlEventTouchUpInside, [&](ui::Control&) { ++taps; });
    window->addSubview(button);
    showFor(label);
    advanceBy(0.2);
    record({ui::kMenuControllerWillHideMenuNotification});
    input().tap({240, 120});
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(label->performed.empty());
}

TEST_F(MenuControllerTest, BubbleSitsAboveTheTargetOrBelowItNearTheTop) {
    showFor(label, false);
    const Rect above = menu.menuFrame();
    EXPECT_EQ(above.maxY(), 300.0); // its arrow touches the target's top
    EXPECT_NEAR(above.midX(), 100.0, 0.5);
    menu.setMenuVisible(false);

    auto top = makeLabel({250, 30, 70, 20}); // near the status bar and the right edge
    showFor(top, false);
    const Rect below = menu.menuFrame();
    EXPECT_EQ(below.y(), 50.0);
    EXPECT_LE(below.maxX(), 316.0);
}

} // namespace
