// The send-queue strip: a status-bar window that shows one status at a time with its icon and text, hides
// again 5 s after any status but sending, drops what arrives while force-hidden and hides at once on
// background, termination and stop.

#include "KNClasses/Publishing/KNSendQueueNotifyWindow.h"

#include "KLBaseLibs/KLBundle.h"
#include "KNClasses/Floors/Components/Gif/KVGIFImageView.h"
#include "core/Skin/KCResManager.h"

#include "tests/support/ClientReset.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include "platform/base/Lifecycle.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using Status = KNTextStatusView::Status;

// Feeds queue events to the status-bar strip and steps the fixture's clock to see what is shown
// and for how long. A status call sets the icon, text and count. Sending also launches a plane
// that crosses twice, after which the message folds into a small counting indicator; the other
// statuses start a timer that hides the window and resets the status. The first fixture covers the
// messages, the timer, hiding and taps, and the second builds on it to follow the flight and the
// fold.
class KNSendQueueNotifyWindowTest : public testsupport::RunLoopFixture {
protected:
    // The window member is created before this body runs, so the resource path is set after the
    // window exists but before any status asks for a picture.
    KNSendQueueNotifyWindowTest() { KLBundle::setResourcePath(testsupport::sourcePath("resources")); }
    ~KNSendQueueNotifyWindowTest() override { window.reset(); }

    KNTextStatusView& strip() { return *window->textStatusView(); }
    // The window and the strip inside it are hidden separately, and one hidden flag is enough for
    // nothing to be seen.
    bool shown() { return !window->isHidden() && !strip().isHidden(); }
    // The view a finger at the point would touch.
    std::shared_ptr<ui::View> touched(double x) { return ui::Application::sharedInstance().hitTest(gfx::Point(x, 10)); }

    std::shared_ptr<KNSendQueueNotifyWindow> window =
        KNSendQueueNotifyWindow::create(gfx::Rect(0, 0, gfx::Screen::size().width, KNSendQueueNotifyWindow::kHeight));
};

TEST_F(KNSendQueueNotifyWindowTest, IsAHiddenStripOverTheStatusBar) {
    EXPECT_EQ(window->windowLevel(), ui::kWindowLevelStatusBar);
    EXPECT_EQ(window->frame(), gfx::Rect(0, 0, gfx::Screen::size().width, 20));
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(strip().sendStatus(), Status::kStatusNone);
    // Made plainly, as the launch does, it is the same strip.
    auto plain = std::make_shared<KNSendQueueNotifyWindow>();
    plain->sendError();
    // Construction without arguments has to arrive at the same frame as create with the screen's
    // width and kHeight.
    EXPECT_EQ(plain->frame(), window->frame());
    EXPECT_EQ(plain->textStatusView()->textLabel()->text(), "有内容发送失败，已存入发送队列");
}

TEST_F(KNSendQueueNotifyWindowTest, EachStatusShowsItsIconAndText) {
    struct Case {
        const char* name;
        std::function<void(KNSendQueueNotifyWindow&)> call;
        int status;
        double iconX;
        gfx::Rect label;
        const char* text;
    };
    // The label starts 25 points right of the icon in each row, for example 78 and 103: 20 for the
    // icon and 5 between. Some rows share their text and layout, so only the status number tells a
    // failure from a network failure, or sending from the automatic resend.
    const Case cases[] = {
        {"sending", [](auto& w) { w.sendExcute(3); }, 1, 78, {103, 0, 150, 20}, "正在发送，点击可查看进度"},
        {"sent", [](auto& w) { w.sendSuccess(); }, 2, 126, {151, 0, 100, 20}, "发布成功"},
        {"failed", [](auto& w) { w.sendError(); }, 3, 70, {95, 0, 285, 20}, "有内容发送失败，已存入发送队列"},
        {"network", [](auto& w) { w.sendNetworkError(); }, 4, 70, {95, 0, 285, 20}, "有内容发送失败，已存入发送队列"},
        {"automatic", [](auto& w) { w.sendAuto(2); }, 5, 78, {103, 0, 150, 20}, "正在发送，点击可查看进度"},
        {"has more", [](auto& w) { w.sendQueueHasMore(4); }, 6, 70, {95, 0, 285, 20}, "发送队列有内容，点击查看"},
        {"failed unsaved", [](auto& w) { w.sendErrorWithoutShowSave(); }, 7, 100, {125, 0, 285, 20}, "有内容发送失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns the strip to no status, so each row starts from a hidden window and owes nothing
        // to the row before.
        window->sendStop();
        c.call(*window);
        EXPECT_EQ(strip().sendStatus(), c.status);
        EXPECT_TRUE(shown());
        EXPECT_EQ(strip().textLabel()->text(), c.text);
        EXPECT_EQ(strip().textLabel()->frame(), c.label);
        EXPECT_EQ(strip().statusImage()->frame(), gfx::Rect(c.iconX, 0, 20, 20));
        ASSERT_NE(strip().statusImage()->image(), nullptr) << "the skin has no picture for this status";
        EXPECT_EQ(strip().statusImage()->image()->size(), gfx::Size(20, 20));
        EXPECT_EQ(strip().statusView()->frame(), gfx::Rect(0, 0, gfx::Screen::size().width, 20));
        // Checked right after the call: sending, too, begins with the full message, and the
        // indicator comes only after the flights.
        EXPECT_TRUE(strip().uploadView()->isHidden());
    }
}

TEST_F(KNSendQueueNotifyWindowTest, CountsOfSendingAndTheAutomaticResend) {
    // Numbers up to 99 are written out and 100 becomes "99+". The second call repeats the status
    // that is already shown, yet the count must follow.
    window->sendExcute(100);
    EXPECT_EQ(strip().countText()->text(), "99+");
    window->sendExcute(99);
    EXPECT_EQ(strip().countText()->text(), "99");
    // An automatic resend of a single post shows no number, and the "99" left from sending has to
    // be cleared.
    window->sendAuto(1);
    EXPECT_EQ(strip().countText()->text(), "");
    window->sendAuto(3);
    EXPECT_EQ(strip().countText()->text(), "3");
}

TEST_F(KNSendQueueNotifyWindowTest, SendingStaysAndOtherStatusesHideFiveSecondsAfterTheLast) {
    window->sendExcute(1);
    // Twelve times the hide delay, to show that no timer runs while sending.
    advanceBy(60);
    EXPECT_TRUE(shown());
    EXPECT_FALSE(window->isHideTimerRunning());

    window->sendSuccess();
    advanceBy(3);
    window->sendSuccess(); // the same status again: nothing changes but the timer starts over
    // Now 7.9 s after the first message but 4.9 s after the second: a timer that had not been
    // started over would have hidden the strip at 5 s. The next 0.1 s completes the delay.
    advanceBy(4.9);
    EXPECT_TRUE(shown());
    advanceBy(0.1);
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(strip().sendStatus(), Status::kStatusNone);

    // Sending stops a hide timer started before it: the strip stays while the post goes out.
    window->sendSuccess();
    // Leaves 3 s on the timer, which would run out during the 30 s below if sending did not stop
    // it.
    advanceBy(2);
    window->sendExcute(2);
    EXPECT_EQ(strip().sendStatus(), Status::kStatusSending);
    EXPECT_FALSE(window->isHideTimerRunning());
    advanceBy(30);
    EXPECT_TRUE(shown());
}

TEST_F(KNSendQueueNotifyWindowTest, ForceHiddenDropsWhatArrivesMeanwhile) {
    window->sendExcute(5);
    window->setForceHidden(true);
    EXPECT_TRUE(window->forceHidden());
    EXPECT_TRUE(window->isHidden());
    window->sendError();
    window->sendExcute(7);
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(strip().sendStatus(), Status::kStatusNone);
    // The count from before is still there, so the 7 was dropped and not stored for later.
    EXPECT_EQ(strip().countText()->text(), "5");

    window->setForceHidden(false);
    // Lifting the block brings nothing back; the strip reappears only with the next status.
    EXPECT_TRUE(window->isHidden());
    window->sendSuccess();
    EXPECT_TRUE(shown());
}

TEST_F(KNSendQueueNotifyWindowTest, BackgroundTerminationAndStopHideAtOnce) {
    // The last two hides do not touch the window: it has to learn of them from the application's
    // lifecycle.
    const std::pair<const char*, std::function<void()>> hides[] = {
        {"stop", [this] { window->sendStop(); }},
        {"background", [] { base::Lifecycle::sharedInstance().transitionTo(base::ApplicationState::Background); }},
        {"terminate", [] { base::Lifecycle::sharedInstance().terminate(); }},
    };
    for (const auto& [name, hide] : hides) {
        SCOPED_TRACE(name);
        testsupport::restart<base::Lifecycle>(); // the last round terminated it
        base::Lifecycle::sharedInstance().transitionTo(base::ApplicationState::Active);
        // An error starts the hide timer, so the check that no timer runs afterwards means
        // something.
        window->sendError();
        ASSERT_TRUE(shown());
        hide();
        EXPECT_TRUE(window->isHidden());
        EXPECT_EQ(strip().sendStatus(), Status::kStatusNone);
        EXPECT_FALSE(window->isHideTimerRunning());
    }
}

TEST_F(KNSendQueueNotifyWindowTest, TheWholeStripTakesTapsButTheSentMessage) {
    int taps = 0;
    strip().setTapAction([&taps] { ++taps; });
    window->sendExcute(2);
    // The point lies far left of the icon, which starts at 78, so the tap area is wider than the
    // message.
    EXPECT_EQ(touched(10), strip().clickToSetting());
    strip().clickToSetting()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(taps, 1);
    // The picture is written for looking at; nothing compares it.
    ui::Snapshot::writePng(ui::Snapshot::window(*window), std::filesystem::current_path() / "send_queue_strip.png");

    window->sendSuccess();
    // The point is inside the label of the sent message, which begins at 151, and still must not
    // reach the button.
    EXPECT_NE(touched(160), strip().clickToSetting());
}

} // namespace

namespace {

class SendQueueStripPlaneTest : public KNSendQueueNotifyWindowTest {
protected:
    KNAnimateStatusView& plane() { return *strip().animateView(); }
    // The presentation layer gives the position at this moment of the animation, whereas the model
    // layer does not follow the flight.
    gfx::Point planeShownAt() { return plane().flyImageView()->layer()->presentation().position; }
    // True only at the end of both animations: the message area is folded and transparent, the
    // indicator is opaque, and the button has shrunk to the indicator's frame.
    bool folded() {
        return strip().statusView()->frame() == KNTextStatusView::kFoldedStatusFrame &&
               strip().statusView()->alpha() == 0 && !strip().uploadView()->isHidden() &&
               strip().uploadView()->alpha() == 1 &&
               strip().clickToSetting()->frame() == KNTextStatusView::kUploadViewFrame;
    }
    // The opposite state: message area at full width and opaque, indicator hidden, button over the
    // whole strip.
    void expectFullMessage() {
        EXPECT_EQ(strip().statusView()->frame(), gfx::Rect(0, 0, gfx::Screen::size().width, 20));
        EXPECT_EQ(strip().statusView()->alpha(), 1);
        EXPECT_TRUE(strip().uploadView()->isHidden());
        EXPECT_EQ(strip().clickToSetting()->frame(), strip().statusView()->frame());
    }
};

TEST_F(SendQueueStripPlaneTest, ThePlaneCrossesTwiceThenTheStripFoldsIntoTheCountingIndicator) {
    window->sendExcute(3);
    ASSERT_FALSE(plane().isHidden());
    // Counts the flights started, so it is 1 as soon as sending begins.
    EXPECT_EQ(plane().repeatCount(), 1u);
    ASSERT_NE(plane().flyImageView()->image(), nullptr);
    EXPECT_EQ(plane().flyImageView()->image()->size(), gfx::Size(139, 20));
    EXPECT_EQ(planeShownAt(), KNAnimateStatusView::kFlyStart);
    // Times from the start of sending: 0.6 s is in mid-flight, the second flight starts at 1.0 s,
    // both are over at 2.0 s, and fold and fade are done at 2.6 s.
    advanceBy(0.6);
    EXPECT_GT(planeShownAt().x, KNAnimateStatusView::kFlyStart.x);
    EXPECT_LT(planeShownAt().x, KNAnimateStatusView::kFlyEnd.x);
    ui::Snapshot::writePng(ui::Snapshot::window(*window),
                           std::filesystem::current_path() / "send_queue_strip_plane.png");

    // The second flight starts from the left again before the first has landed.
    advanceBy(0.4);
    EXPECT_EQ(plane().repeatCount(), 2u);
    // The position is read just as the second flight begins, hence the tolerance of one point.
    EXPECT_NEAR(planeShownAt().x, KNAnimateStatusView::kFlyStart.x, 1);
    // A new number while sending: the indicator counts on, the plane is not started over.
    advanceBy(0.5);
    window->sendExcute(4);
    EXPECT_EQ(plane().repeatCount(), 2u);
    EXPECT_EQ(strip().countText()->text(), "4");

    advanceBy(0.5);
    EXPECT_TRUE(plane().isHidden());
    EXPECT_FALSE(plane().isFlying());
    EXPECT_FALSE(folded()) << "the message area folds over 0.3 s, then the indicator fades in over 0.3 s";
    advanceBy(0.6);
    ASSERT_TRUE(folded());
    EXPECT_EQ(touched(300), strip().clickToSetting());
    // The folded strip must leave the rest of the status bar free, so the same button is hit at
    // 300 but not at 100.
    EXPECT_NE(touched(100), strip().clickToSetting()) << "only the indicator takes taps";
    ASSERT_TRUE(strip().uploadingImage());
    EXPECT_EQ(strip().uploadingImage()->frame(), gfx::Rect(10, 0, 20, 20));
    EXPECT_EQ(strip().uploadingImage()->superview(), strip().uploadView());
    ASSERT_TRUE(runUntil([this] { return strip().uploadingImage()->isAnimating(); }));
    EXPECT_EQ(strip().uploadingImage()->animationImages().size(), 8u);
    ui::Snapshot::writePng(ui::Snapshot::window(*window),
                           std::filesystem::current_path() / "send_queue_strip_indicator.png");

    // Sending stays folded; any other status brings the whole message back.
    advanceBy(30);
    EXPECT_TRUE(folded());
    window->sendError();
    // No time passes after the error, so the full message has to be back at once and not through
    // an animation.
    expectFullMessage();
    EXPECT_FALSE(strip().uploadingImage()->isAnimating());
    EXPECT_EQ(touched(100), strip().clickToSetting());
}

TEST_F(SendQueueStripPlaneTest, AStatusWhileTheMessageFoldsKeepsItsWholeMessage) {
    window->sendExcute(2);
    advanceBy(2.1); // the flights have ended and the message area is folding
    window->sendError();
    // Runs past the 2.6 s at which the indicator would have opened, yet stays short of the 5 s
    // after which the error hides.
    advanceBy(1);
    EXPECT_EQ(strip().textLabel()->text(), "有内容发送失败，已存入发送队列");
    expectFullMessage();

    // Sending again at once: the fold of the earlier flights does not open the indicator under the new plane.
    window->sendExcute(2);
    // Again inside the fold, which lasts from 2.0 to 2.3 s.
    advanceBy(2.1);
    window->sendError();
    window->sendExcute(3);
    // The abandoned fold would now have reached its end and shown the indicator, while the new
    // plane is only 0.5 s into its first flight.
    advanceBy(0.5);
    EXPECT_TRUE(strip().uploadView()->isHidden());
    EXPECT_FALSE(plane().isHidden());
    expectFullMessage();
}

TEST_F(SendQueueStripPlaneTest, OnlySendingFliesThePlane) {
    window->sendAuto(2);
    EXPECT_TRUE(plane().isHidden());
    // Longer than flights and fold together, but shorter than the hide delay, so the strip is
    // still on its message.
    advanceBy(3);
    EXPECT_TRUE(strip().uploadView()->isHidden());
    // A new sending status after another starts the flights from the first.
    window->sendExcute(1);
    // The second flight is under way here, so a count of 1 after the next start proves that it was
    // reset.
    advanceBy(1.5);
    window->sendError();
    EXPECT_TRUE(plane().isHidden());
    EXPECT_FALSE(plane().isFlying());
    window->sendExcute(1);
    EXPECT_EQ(plane().repeatCount(), 1u);
    EXPECT_TRUE(plane().isFlying());
}

} // namespace
