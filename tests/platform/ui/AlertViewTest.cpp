// Alerts and action sheets: button indices, the delegate calls by index in order when a finger taps a button,
// dismissal by code, layouts, the text-input style, stacking on the alert window, the dimming and the key
// window, and the sheet's slide.
#include "platform/ui/AlertView.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertWindow.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TimingFunction.h"
#include "tests/platform/ui/UiFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using gfx::Rect;
using testing::ElementsAre;
using ui::ActionSheet;
using ui::AlertView;

// Serves as delegate for alerts and sheets alike and writes each call down as text. Sheet calls
// carry the prefix "sheet ", so one list shows both the order of the calls and which kind of view
// made them.
class AlertRecorder : public ui::AlertViewDelegate, public ui::ActionSheetDelegate {
public:
    std::vector<std::string> calls;
    std::string inputSeen;

    void alertViewClickedButtonAtIndex(AlertView& alert, int index) override {
        calls.push_back("clicked " + std::to_string(index));
        // Read during the click, while the alert still has its field. An alert without a text
        // field returns null here and leaves the string empty.
        inputSeen = alert.textFieldAtIndex(0) ? alert.textFieldAtIndex(0)->text() : "";
    }
    void willPresentAlertView(AlertView&) override { calls.push_back("willPresent"); }
    void didPresentAlertView(AlertView&) override { calls.push_back("didPresent"); }
    void alertViewWillDismissWithButtonIndex(AlertView&, int index) override {
        calls.push_back("willDismiss " + std::to_string(index));
    }
    void alertViewDidDismissWithButtonIndex(AlertView&, int index) override {
        calls.push_back("didDismiss " + std::to_string(index));
    }

    void actionSheetClickedButtonAtIndex(ActionSheet&, int index) override {
        calls.push_back("sheet clicked " + std::to_string(index));
    }
    void willPresentActionSheet(ActionSheet&) override { calls.push_back("sheet willPresent"); }
    void didPresentActionSheet(ActionSheet&) override { calls.push_back("sheet didPresent"); }
    void actionSheetWillDismissWithButtonIndex(ActionSheet&, int index) override {
        calls.push_back("sheet willDismiss " + std::to_string(index));
    }
    void actionSheetDidDismissWithButtonIndex(ActionSheet&, int index) override {
        calls.push_back("sheet didDismiss " + std::to_string(index));
    }
};

class AlertViewTest : public testsupport::UiTest {
protected:
    // Made key before each test body, so a test can check that the key role returns to it once the
    // alerts are gone.
    std::shared_ptr<ui::Window> mainWindow = showKeyWindow();
    // The test holds the owning reference; an alert does not keep its delegate alive.
    std::shared_ptr<AlertRecorder> recorder = std::make_shared<AlertRecorder>();

    // Moves the clock by half a second, enough for the show and dismiss animations of these tests,
    // then drains the run loop so that the closing delegate calls have been made.
    void settle(double seconds = 0.5) {
        advanceBy(seconds);
        runUntilIdle();
    }
    // Converts to a space shared by all views, so buttons can be compared whatever their
    // superviews are.
    static Rect onScreen(const ui::ViewPtr& view) { return view->convertRectTo(view->bounds(), nullptr); }
};

TEST_F(AlertViewTest, TappingAButtonByTitleReportsItsIndexAndDismisses) {
    // The cancel button takes index 0 and the others follow in order: "好的" is 1 and "再试" is 2.
    // Index 3 is past the end and gives an empty title until the added button takes it.
    auto alert = AlertView::create("设置结果", "设置已生效", recorder, "取消", {"好的", "再试"});
    alert->setTag(7);
    EXPECT_EQ(alert->numberOfButtons(), 3);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(2), "再试");
    EXPECT_EQ(alert->buttonTitleAtIndex(3), "");
    EXPECT_EQ(alert->addButtonWithTitle("更多"), 3);
    alert->show();
    // willPresent is called inside show(), while didPresent waits for the animation to end, hence
    // the settle() before the longer list.
    EXPECT_THAT(recorder->calls, ElementsAre("willPresent"));
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(AlertView::visibleAlerts()[0]->tag(), 7);
    // The alert window is above the client's, key while it shows, and dims the screen.
    const auto alertWindow = ui::AlertWindow::window();
    ASSERT_TRUE(alertWindow);
    EXPECT_EQ(alertWindow->windowLevel(), ui::kWindowLevelAlert);
    EXPECT_EQ(app().keyWindow(), alertWindow);
    settle();
    EXPECT_THAT(recorder->calls, ElementsAre("willPresent", "didPresent"));
    EXPECT_EQ(app().hitTest({5, 300}).get(), alertWindow->subviews().front().get()) << "the dimming takes touches";

    // An unknown title is refused and leaves no trace: the list checked after the next tap has no
    // entry for it.
    EXPECT_FALSE(alert->tapButtonWithTitle("没有"));
    ASSERT_TRUE(alert->tapButtonWithTitle("再试"));
    // The click and willDismiss arrive within the tap, and the alert already counts as not
    // visible. Only didDismiss waits for the animation.
    EXPECT_THAT(recorder->calls, ElementsAre("willPresent", "didPresent", "clicked 2", "willDismiss 2"));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    settle();
    EXPECT_THAT(recorder->calls,
                ElementsAre("willPresent", "didPresent", "clicked 2", "willDismiss 2", "didDismiss 2"));
    EXPECT_EQ(ui::AlertWindow::window(), nullptr);
    EXPECT_EQ(app().keyWindow(), mainWindow) << "the key role goes back";
}

TEST_F(AlertViewTest, DismissingByCodeReportsNoClickAndAGoneDelegateIsNoProblem) {
    auto alert = AlertView::create("标题", "", recorder, std::nullopt, {"确定"});
    // Without a cancel title the index is -1, and the first other button moves up to 0.
    EXPECT_EQ(alert->cancelButtonIndex(), -1);
    alert->show();
    settle();
    recorder->calls.clear();
    // Without animation both dismiss calls come before this returns, so no settle() is needed.
    // There is no "clicked" entry because no button was tapped.
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_THAT(recorder->calls, ElementsAre("willDismiss 0", "didDismiss 0"));
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(recorder->calls.size(), 2u) << "once only";

    // The temporary argument is the only owner of this delegate, so it dies with the statement.
    // The later tap must still be accepted and the alert must still go.
    auto orphan = AlertView::create("标题", "内容", std::make_shared<AlertRecorder>(), "取消");
    orphan->show(); // its delegate is gone already
    settle();
    EXPECT_TRUE(orphan->tapButtonAtIndex(0));
    settle();
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

TEST_F(AlertViewTest, TwoButtonsSitSideBySideWithCancelLeftAndMoreStandInAColumn) {
    auto pair = AlertView::create("标题", "消息", {}, "取消", {"修改"});
    pair->show();
    settle();
    const Rect cancel = onScreen(pair->buttonAtIndex(0)), other = onScreen(pair->buttonAtIndex(1));
    EXPECT_EQ(cancel.y(), other.y());
    EXPECT_LT(cancel.x(), other.x());
    EXPECT_EQ(cancel.width(), other.width());
    EXPECT_NEAR(pair->frame().midX(), 160, 0.5);
    // Takes the first alert away at once, so that the next one is laid out and shown alone.
    pair->dismissWithClickedButtonIndex(0, false);

    auto column = AlertView::create("标题", "消息", {}, "取消", {"一", "二"});
    column->show();
    settle();
    // Position and index differ in a column: the buttons stand as 1, 2, 0 from top to bottom,
    // since cancel keeps index 0 but goes last.
    const Rect one = onScreen(column->buttonAtIndex(1)), two = onScreen(column->buttonAtIndex(2)),
               last = onScreen(column->buttonAtIndex(0));
    EXPECT_EQ(one.x(), two.x());
    EXPECT_LT(one.y(), two.y());
    EXPECT_LT(two.y(), last.y()) << "the cancel button at the bottom";
    EXPECT_EQ(one.width(), last.width());
}

TEST_F(AlertViewTest, PlainTextInputTakesTheKeyboardAndHandsTheTextToTheDelegate) {
    auto alert = AlertView::create("自定义设置", "当前设置:\nhttp://a", recorder, "取消", {"修改"});
    EXPECT_EQ(alert->textFieldAtIndex(0), nullptr);
    // The text field exists only once a style with input is set, so the style has to come before
    // textFieldAtIndex.
    alert->setAlertViewStyle(AlertView::Style::PlainTextInput);
    const auto field = alert->textFieldAtIndex(0);
    ASSERT_TRUE(field);
    EXPECT_EQ(alert->textFieldAtIndex(1), nullptr);
    field->setText("http://b"); // what was typed last time
    alert->show();
    settle();
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(ui::Keyboard::sharedInstance().isVisible());
    EXPECT_TRUE(ui::Keyboard::sharedInstance().typeText("/c"));
    ASSERT_TRUE(alert->tapButtonWithTitle("修改"));
    EXPECT_EQ(recorder->inputSeen, "http://b/c");
    // Checked before settle(): the field gives up the keyboard at the tap, not at the end of the
    // animation.
    EXPECT_FALSE(field->isFirstResponder()) << "the keyboard goes with the alert";
    settle();

    // Never shown, because setting the style is enough to create the field.
    auto secure = AlertView::create("密码", "", {}, "取消", {"确定"});
    secure->setAlertViewStyle(AlertView::Style::SecureTextInput);
    EXPECT_TRUE(secure->textFieldAtIndex(0)->isSecureTextEntry());
}

TEST_F(AlertViewTest, ANewerAlertCoversTheOlderOneUntilItGoes) {
    auto first = AlertView::create("一", "", {}, "好");
    auto second = AlertView::create("二", "", {}, "好");
    first->show();
    settle();
    second->show();
    settle();
    // The list runs from the oldest to the newest and still includes the covered alert.
    EXPECT_EQ(AlertView::visibleAlerts(), (std::vector<std::shared_ptr<AlertView>>{first, second}));
    EXPECT_TRUE(first->isHidden());
    EXPECT_FALSE(first->tapButtonAtIndex(0)) << "a covered alert shows no button";
    // Dismissing the newer alert uncovers the older one, which accepts a tap again from then on.
    second->tapButtonAtIndex(0);
    settle();
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(ui::AlertWindow::window()) << "the window stays while one alert is left";
    first->tapButtonAtIndex(0);
    settle();
    EXPECT_FALSE(ui::AlertWindow::window());
}

TEST_F(AlertViewTest, ActionSheetOrdersItsButtonsAndSlidesUpFromTheBottom) {
    // Sheets number their buttons unlike alerts: destructive first, then the others, cancel last.
    // Here "重试" is 0 and cancel is 1; in the second sheet "删除" is 0, the two others are 1 and 2,
    // and cancel is 3.
    auto sheet =
        ActionSheet::create("信息尚未发送，请按“重试”来重新发送此信息。", recorder, "取消", std::nullopt, {"重试"});
    sheet->setActionSheetStyle(ActionSheet::Style::BlackTranslucent);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "重试");
    EXPECT_EQ(sheet->cancelButtonIndex(), 1);
    EXPECT_EQ(sheet->destructiveButtonIndex(), -1);
    auto withDestructive = ActionSheet::create("", {}, "取消", "删除", {"复制", "转发"});
    EXPECT_EQ(withDestructive->destructiveButtonIndex(), 0);
    EXPECT_EQ(withDestructive->firstOtherButtonIndex(), 1);
    EXPECT_EQ(withDestructive->cancelButtonIndex(), 3);

    sheet->showInView(mainWindow);
    const double height = sheet->frame().height();
    EXPECT_EQ(sheet->frame().y(), 568 - height) << "the model is where it goes";
    const auto ease = ui::TimingFunction::easeOut();
    for (double t : {0.0, 0.1, 0.2}) {
        SCOPED_TRACE(t);
        // The eased share of the slide done at time t. At t = 0 it is 0 and the top edge lies at
        // 568, just off the screen; at 1 the edge would be at 568 - height, its resting place.
        const double p = ease.evaluate(t / ActionSheet::kAnimationDuration);
        EXPECT_NEAR(sheet->layer()->presentation().frame().y(), 568 - height * p, 1e-6);
        advanceBy(0.1);
    }
    settle();
    EXPECT_EQ(ActionSheet::visibleSheets().size(), 1u);
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    // The cancel button stands at the bottom, below the others.
    EXPECT_GT(onScreen(sheet->buttonAtIndex(1)).y(), onScreen(sheet->buttonAtIndex(0)).y());

    ASSERT_TRUE(sheet->tapButtonWithTitle("重试"));
    // Halfway through the dismissal the shown frame must already lie below the resting place.
    advanceBy(ActionSheet::kAnimationDuration / 2);
    EXPECT_GT(sheet->layer()->presentation().frame().y(), 568 - height) << "sliding down";
    settle();
    EXPECT_THAT(recorder->calls, ElementsAre("sheet willPresent", "sheet didPresent", "sheet clicked 0",
                                             "sheet willDismiss 0", "sheet didDismiss 0"));
    EXPECT_TRUE(ActionSheet::visibleSheets().empty());
}

TEST_F(AlertViewTest, AlertAndSheetDimTheScreenBehindThem) {
    auto alert = AlertView::create("网络不给力", "请稍后再试", {}, "取消", {"重试"});
    alert->show();
    settle();
    auto shot = ui::Snapshot::screen(1);
    ASSERT_TRUE(shot);
    // Left in the test's build folder for a person to look at.
    EXPECT_TRUE(ui::Snapshot::writePng(shot, "alert_two_buttons.png"));
    // Takes the low byte of the pixel, a single colour channel, which is enough for neutral greys.
    // The image is captured by reference, so after the second snapshot the same lambda reads the
    // new one.
    const auto gray = [&](int x, int y) { return int(shot->bitmap()->pixel(x, y) & 0xFF); };
    // The point lies near the left edge, clear of the alert. White is 255, of which the dimming
    // leaves the share 1 - kDimmingAlpha; the tolerance of 2 allows for rounding.
    EXPECT_NEAR(gray(5, 300), 255 * (1 - ui::AlertWindow::kDimmingAlpha), 2) << "white, dimmed";
    // Removed without animation so that its dimming cannot add to that of the sheet measured next.
    alert->dismissWithClickedButtonIndex(0, false);

    auto sheet = ActionSheet::create("更多操作", {}, "取消", std::nullopt, {"复制链接", "用浏览器打开"});
    sheet->setActionSheetStyle(ActionSheet::Style::BlackTranslucent);
    sheet->showInView(mainWindow);
    settle();
    shot = ui::Snapshot::screen(1);
    EXPECT_TRUE(ui::Snapshot::writePng(shot, "action_sheet.png"));
    EXPECT_NEAR(gray(5, 100), 255 * (1 - ui::AlertWindow::kDimmingAlpha), 2);
    // Row 567 is the last of the 568, so it lies within the sheet.
    EXPECT_LT(gray(5, 567), 60) << "the black translucent sheet at the bottom";
}

} // namespace
