/*
 * Checks the alert's button layout, its slide into place, the order of delegate, block and
 * dismissal, and how several alerts share one dimming window. Making an alert already puts its
 * panel on that window; show() then moves it in, and from there the alert keeps itself alive until
 * its dismissal ends. An alert dropped before show() removes its panel when it is destroyed. Tests
 * therefore drop their own pointers, advance the clock and look at what is left on the window and
 * which window is key.
 */
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"

#include "tests/KNClasses/Floors/Components/Alert/AlertFixture.h"

#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::AlertTest;

// Two lines of the 18-point message font in the 264-point text width (14 CJK characters a line): 45 high.
const std::string kTwoLineMessage = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八";
// Title (25) and that message (45) with their gaps: the buttons start here.
constexpr double kButtonsTop = 16 + 25 + 10 + 45 + 10;

class KVAlertViewTest : public AlertTest {
protected:
    // A dismissal first settles and then hides, so both durations must pass before the alert lets
    // go of itself.
    void finishDismissal() { advanceBy(KVAlertView::kSettleDuration + KVAlertView::kHideDuration + 0.01); }
};

// Titles are listed in the order they are added, and frames[i] is where the button of titles[i]
// must end up.
struct LayoutCase {
    std::vector<std::string> titles;
    std::vector<gfx::Rect> frames;
};

TEST_F(KVAlertViewTest, ButtonsPairShortTitlesAndGiveTheRestFullRows) {
    // Panel 284 wide: half = 127, full = 264; a pair needs both titles narrower than 117.
    const std::vector<LayoutCase> cases = {
        {{"取消", "确定"}, {{10, kButtonsTop, 127, 44}, {147, kButtonsTop, 127, 44}}},
        {{"取消", "这是一个很长的标题"}, {{10, kButtonsTop, 264, 44}, {10, kButtonsTop + 54, 264, 44}}},
        {{"一", "二", "三"},
         {{10, kButtonsTop, 127, 44}, {147, kButtonsTop, 127, 44}, {10, kButtonsTop + 54, 264, 44}}},
        // A lone button: its title (36) but at least 80, plus 20, centred.
        {{"确定"}, {{92, kButtonsTop, 100, 44}}},
        // Too wide even shrunk for the centred form: the full row.
        {{"十五个字十五个字十五个字十五个"}, {{10, kButtonsTop, 264, 44}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.titles.front() + " ... " + std::to_string(c.titles.size()));
        auto alert = KVAlertView::alertWithTitle("标题", kTwoLineMessage);
        for (const auto& title : c.titles) {
            alert->addButtonWithTitle(title, nullptr);
        }
        alert->show();
        ASSERT_EQ(alert->view()->frame().width(), 284);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const auto button = alert->buttonAtIndex(int(i));
            ASSERT_TRUE(button);
            EXPECT_EQ(button->frame(), c.frames[i]) << "button " << i;
            EXPECT_EQ(button->currentTitle(), c.titles[i]);
        }
        // If the last button is still on the first row there is one row, otherwise two. The
        // heights are then 106 + 54 + 10 = 170 or 224, both above the 150-point minimum, so no
        // stretching disturbs the frames.
        const double rows = c.frames.back().y() == kButtonsTop ? 1 : 2;
        EXPECT_EQ(alert->view()->frame().height(), kButtonsTop + rows * 54 + 10);
        // Taken down without animation, so that the next case starts with no panel of this one in
        // its way.
        alert->dismissWithClickedButtonIndex(0, false);
    }
}

TEST_F(KVAlertViewTest, TextsAreCappedAndShortContentIsStretchedToThePanelHeight) {
    // A message far beyond 200 points is cut there.
    auto tall = KVAlertView::alertWithTitle(std::nullopt, std::string(3000, 'x'));
    // Before show() the message label is the first subview when there is no title. After show()
    // the panel picture lies in front of the list, which is why the title is looked up at index 1
    // further down.
    auto label = std::dynamic_pointer_cast<ui::Label>(tall->view()->subviews().at(0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->frame(), gfx::Rect(10, 16, 264, 200));
    EXPECT_EQ(tall->contentHeight(), 16 + 200 + 10);
    tall->addButtonWithTitle("确定", nullptr);
    tall->show();
    tall->dismissWithClickedButtonIndex(0, false);

    // Title and one button: 16 + 25 + 10 + 54 + 10 = 115, shorter than the 150-point panel. The button moves
    // down by the difference; the title stays.
    auto shortAlert = KVAlertView::alertWithTitle("标题", std::nullopt);
    shortAlert->addButtonWithTitle("确定", nullptr);
    shortAlert->show();
    EXPECT_EQ(shortAlert->view()->frame().height(), 150);
    // The lone button would start at 16 + 25 + 10 = 51. The panel is 150 - 115 = 35 points higher
    // than its content, and the button takes up all of that.
    EXPECT_EQ(shortAlert->buttonAtIndex(0)->frame().y(), 51 + 35);
    auto title = std::dynamic_pointer_cast<ui::Label>(shortAlert->view()->subviews().at(1));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "标题");
    EXPECT_EQ(title->frame().y(), 16);
    // The panel picture lies under everything, over the whole panel.
    EXPECT_EQ(shortAlert->view()->subviews().front()->frame(), shortAlert->view()->bounds());
}

TEST_F(KVAlertViewTest, SlidesDownIntoTheMiddleOverTheDimmedScreen) {
    auto alert = KVAlertView::alertWithTitle("标题", kTwoLineMessage);
    // The window is visible as soon as the alert is made, but fully transparent until show() fades
    // it in.
    EXPECT_FALSE(dimming()->isHidden());
    EXPECT_EQ(dimming()->alpha(), 0);
    alert->addButtonWithTitle("确定", nullptr);
    alert->show();
    const double height = alert->view()->frame().height();
    // Starts just above the screen and heads for the middle + 20.
    EXPECT_EQ(alert->view()->layer()->presentation().frame().maxY(), 0);
    // The view's centre is the target of the first animation, 20 points below the middle of the
    // 568-point screen, while the presentation layer is still above the top edge.
    EXPECT_EQ(alert->view()->center().y, 284 + 20);
    // Time moves one phase at a time: first the slide down to 304, then the way back up to 284.
    advanceBy(KVAlertView::kShowDuration + 0.01);
    advanceBy(KVAlertView::kSettleDuration + 0.01);
    EXPECT_EQ(alert->view()->center().y, 284);
    EXPECT_EQ(alert->view()->frame().height(), height);
    EXPECT_EQ(dimming()->alpha(), 1);
    EXPECT_TRUE(dimming()->isKeyWindow());
    // The fade changes the window's alpha from 0 to 1. The half transparency that remains is in
    // the background colour, so an alpha of 1 does not hide the screen behind.
    EXPECT_EQ(dimming()->backgroundColor(), gfx::Color::white(0, 0.5));
}

// Writes the delegate calls into the same list that the button blocks write to, so one comparison
// checks both the calls and their order. The list is held by reference and must outlive the
// delegate.
struct DelegateLog : KVAlertViewDelegate {
    explicit DelegateLog(std::vector<std::string>& log, bool cancelOp = true) : log(log), cancelOp(cancelOp) {}
    bool commonAlertViewCancel(KVAlertView&) override {
        // False stands for a delegate that does not implement cancel. Nothing is logged, and the
        // alert goes on to ask commonAlertViewDone instead.
        if (!cancelOp) {
            return false;
        }
        log.push_back("cancel");
        return true;
    }
    bool commonAlertViewDone(KVAlertView&) override {
        log.push_back("done");
        return true;
    }
    std::vector<std::string>& log;
    bool cancelOp;
};

TEST_F(KVAlertViewTest, PressesTellTheDelegateThenRunTheBlockThenDismiss) {
    struct Case {
        const char* name;
        bool cancelButton;
        bool delegateHasCancel;
        int buttons; // "取消"? + "确定" + extras
        int pressed;
        std::vector<std::string> expected;
    };
    // With a cancel button, index 0 means cancel and index 1 means done; without one, index 0
    // means done. Any other index runs its block without telling the delegate. For "delegate
    // without cancel, first" the cancel call returns false, so done is logged and then block0.
    const std::vector<Case> cases = {
        {"no cancel button, first", false, true, 1, 0, {"done", "block0"}},
        {"cancel button, first", true, true, 2, 0, {"cancel", "block0"}},
        {"cancel button, second", true, true, 2, 1, {"done", "block1"}},
        {"delegate without cancel, first", true, false, 2, 0, {"done", "block0"}},
        {"third button", true, true, 3, 2, {"block2"}},
        {"no cancel button, second", false, true, 2, 1, {"block1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        auto delegate = std::make_shared<DelegateLog>(log, c.delegateHasCancel);
        std::weak_ptr<KVAlertView> weak;
        {
            auto alert = KVAlertView::alertWithTitle("标题", std::nullopt);
            alert->setDelegate(delegate);
            alert->setHasCancelButton(c.cancelButton);
            for (int i = 0; i < c.buttons; ++i) {
                // The log is captured by reference, but i by value, so each block keeps the index
                // it was made with.
                alert->addButtonWithTitle("按钮", [&log, i] { log.push_back("block" + std::to_string(i)); });
            }
            alert->show();
            weak = alert;
        }
        advanceBy(0.6);
        auto alert = weak.lock();
        ASSERT_TRUE(alert) << "a shown alert keeps itself alive";
        auto button = alert->buttonAtIndex(c.pressed);
        // The button is kept and the alert is not. The expiry check below then depends on the
        // alert's own reference alone.
        alert.reset();
        // The delegate and the block run within the tap itself, so the log is complete before any
        // of the dismissal's time has passed.
        tap(*button);
        EXPECT_EQ(log, c.expected);
        // A second press while the panel slides away changes nothing.
        tap(*button);
        EXPECT_EQ(log, c.expected);
        finishDismissal();
        EXPECT_TRUE(weak.expired()) << "the alert lets go of itself once gone";
        EXPECT_TRUE(dimming()->isHidden());
        EXPECT_TRUE(mainWindow->isKeyWindow());
    }
}

TEST_F(KVAlertViewTest, ClassOperationsBuildTheirButtons) {
    std::vector<std::string> log;
    auto delegate = std::make_shared<DelegateLog>(log);
    struct Expect {
        std::shared_ptr<KVAlertView> alert;
        bool hasCancel;
        std::vector<std::pair<std::string, std::string>> buttons; // title, colour
        bool delegateSet;
    };
    // A false flag, a missing cancel title or a null cancel block leaves the cancel button out. A
    // null done block does not: the done button is still there, as the last entry shows. Cancel
    // comes first in black and done follows in red. The vector owns its alerts, so all eight
    // panels are on the window together when they are counted at the end.
    const std::vector<Expect> cases = {
        {KVAlertView::alertViewWith("t", "m", delegate, true), true, {{"取消", "black"}, {"确定", "red"}}, true},
        {KVAlertView::alertViewWith("t", "m", delegate, false), false, {{"确定", "red"}}, true},
        {KVAlertView::alertViewWith(
             "t", "m", [] {}, [] {}),
         true,
         {{"取消", "black"}, {"确定", "red"}},
         false},
        {KVAlertView::alertViewWith(
             "t", "m", [] {}, nullptr),
         false,
         {{"确定", "red"}},
         false},
        {KVAlertView::alertViewWith("t", "m", delegate, "好", std::string("不")),
         true,
         {{"不", "black"}, {"好", "red"}},
         true},
        {KVAlertView::alertViewWith("t", "m", delegate, "好", std::nullopt), false, {{"好", "red"}}, true},
        // A cancel title without a cancel block adds no cancel button.
        {KVAlertView::alertViewWith(
             "t", "m", "好", [] {}, "不", nullptr),
         false,
         {{"好", "red"}},
         false},
        {KVAlertView::alertViewWith("t", "m", "好", nullptr, "不", [] {}),
         true,
         {{"不", "black"}, {"好", "red"}},
         false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        EXPECT_EQ(c.alert->hasCancelButton(), c.hasCancel);
        EXPECT_EQ(c.alert->delegate() != nullptr, c.delegateSet);
        std::vector<std::pair<std::string, std::string>> buttons;
        // The blocks list has one entry per button in display order and is filled as buttons are
        // added, so it can be read without showing the alert.
        for (const auto& triple : c.alert->blocks()) {
            buttons.emplace_back(triple.title, triple.color);
        }
        EXPECT_EQ(buttons, c.buttons);
    }
    // Each was put on the window when made; dropping them unshown takes their panels off again.
    EXPECT_EQ(dimming()->subviews().size(), cases.size());
}

TEST_F(KVAlertViewTest, BlocksOfTheClassOperationsRun) {
    std::vector<std::string> log;
    // The done block is passed before the cancel block, but the buttons stand the other way round:
    // cancel at 0, done at 1.
    auto alert = KVAlertView::alertViewWith(
        "t", "m", [&] { log.push_back("done"); }, [&] { log.push_back("cancel"); });
    alert->show();
    advanceBy(0.6);
    tap(*alert->buttonAtIndex(1));
    EXPECT_EQ(log, std::vector<std::string>{"done"});
}

TEST_F(KVAlertViewTest, DismissalOutsideTheButtonsDoesNothing) {
    bool ran = false;
    auto alert = KVAlertView::alertWithTitle("t", std::nullopt);
    alert->addButtonWithTitle("确定", [&] { ran = true; });
    alert->show();
    advanceBy(0.6);
    // With one button the valid index is 0, so these are one below, one past the end and far past
    // it. None may run a block or take the panel down.
    for (int index : {-1, 1, 5}) {
        alert->dismissWithClickedButtonIndex(index, false);
        EXPECT_TRUE(alert->view());
        EXPECT_EQ(alert->blocks().size(), 1u);
    }
    EXPECT_FALSE(ran);
    // A valid index passed in code runs the button's block just as a press does.
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(alert->view());
    // The blocks are dropped with the view, which also releases whatever they captured.
    EXPECT_TRUE(alert->blocks().empty());
    EXPECT_TRUE(dimming()->isHidden());
}

TEST_F(KVAlertViewTest, AnUnshownAlertThatGoesAwayFreesTheScreen) {
    {
        // Nothing but this pointer owns the alert before show(), so leaving the scope destroys it.
        // The panel must then go, the window must hide and the main window must become key again.
        auto alert = KVAlertView::alertWithTitle("t", "m");
        EXPECT_FALSE(dimming()->isHidden());
    }
    EXPECT_TRUE(dimming()->subviews().empty());
    EXPECT_TRUE(dimming()->isHidden());
    EXPECT_TRUE(mainWindow->isKeyWindow());
}

TEST_F(KVAlertViewTest, StackedAlertsTakeTouchesTopFirstAndTheDimmingFadesWithTheLast) {
    int firstPresses = 0;
    auto first = KVAlertView::alertWithTitle("一", std::nullopt);
    first->addButtonWithTitle("确定", [&] { ++firstPresses; });
    first->show();
    advanceBy(0.6);
    auto second = KVAlertView::alertWithTitle("二", std::nullopt);
    second->addButtonWithTitle("确定", nullptr);
    second->show();
    advanceBy(0.6);
    // Showing a second alert switches off touches on the panel below it, so only the top one can
    // be pressed.
    EXPECT_FALSE(first->view()->isUserInteractionEnabled());

    // Dismissing the top one keeps the dimming (it is not the last) and gives the touches back.
    second->dismissWithClickedButtonIndex(0, true);
    advanceBy(KVAlertView::kSettleDuration + 0.01);
    // Sampled halfway through the slide, because a fade that had started by mistake would show
    // here.
    advanceBy(KVAlertView::kHideDuration / 2);
    EXPECT_EQ(dimming()->alpha(), 1);
    // The remaining half of the slide plus a spare half. The window must stay visible because the
    // first alert still needs it.
    advanceBy(KVAlertView::kHideDuration);
    EXPECT_FALSE(dimming()->isHidden());
    EXPECT_TRUE(first->view()->isUserInteractionEnabled());
    tap(*first->buttonAtIndex(0));
    EXPECT_EQ(firstPresses, 1);

    // The last one fades the dimming during its slide and hides the window at the end.
    advanceBy(KVAlertView::kSettleDuration + 0.01);
    EXPECT_EQ(dimming()->alpha(), 0);
    // Touches are refused from the start of the slide, although the window is hidden only when the
    // slide ends.
    EXPECT_FALSE(dimming()->isUserInteractionEnabled());
    advanceBy(KVAlertView::kHideDuration);
    EXPECT_TRUE(dimming()->isHidden());
    EXPECT_TRUE(mainWindow->isKeyWindow());
}

} // namespace
