/*
 * Plays injected fingers, shakes and status bar taps into a real window and checks which responder
 * hears of them, in what order and at which coordinates. The recording views append a line for
 * each touch or shake call to one shared journal, which the fixture owns, and most tests compare
 * the whole journal, so an unwanted extra call fails them as surely as a lost one. Time moves only
 * as the injector advances the manual clock, which makes tap counts, drag steps and timers exact.
 */
#include "platform/ui/Touch.h"
#include "platform/base/Timer.h"
#include "platform/ui/Event.h"
#include "tests/platform/ui/UiFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

using gfx::Point;
using gfx::Rect;

// Aims at the running fixture's list. The views write through it without a check, so it must be
// set before the first touch and stay set while touches can still arrive.
std::vector<std::string>* touchJournal = nullptr;

// Gives " f<finger>@x,y" for each touch, in the coordinates of the given view and with fractions
// cut off. The tap count is added from the second tap on, so a second tap at window (12,112) on a
// view whose origin is (0,100) reads " f0@12,12 x2". A null view leaves the point in window
// coordinates. The leading space lets the text follow a phase word directly.
std::string describe(const ui::TouchSet& touches, const ui::View* view) {
    std::string text;
    for (const auto& t : touches) {
        const Point p = t->locationInView(view);
        text += " f" + std::to_string(t->finger()) + "@" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
        if (t->tapCount() > 1) {
            text += " x" + std::to_string(t->tapCount());
        }
    }
    return text;
}

// Writes every call it gets into the journal, under its name.
class TouchRecording : public ui::View {
public:
    TouchRecording(const Rect& frame, std::string name, bool firstResponder = false)
        : View(frame), name_(std::move(name)), firstResponder_(firstResponder) {}
    void touchesBegan(const ui::TouchSet& t, const ui::Event& e) override { log("began", t, e); }
    void touchesMoved(const ui::TouchSet& t, const ui::Event& e) override { log("moved", t, e); }
    void touchesEnded(const ui::TouchSet& t, const ui::Event& e) override { log("ended", t, e); }
    void touchesCancelled(const ui::TouchSet& t, const ui::Event& e) override { log("cancelled", t, e); }
    void motionBegan(ui::EventSubtype, const ui::Event&) override { touchJournal->push_back(name_ + " shake began"); }
    void motionEnded(ui::EventSubtype, const ui::Event&) override { touchJournal->push_back(name_ + " shake ended"); }
    bool canBecomeFirstResponder() const override { return firstResponder_; }
    // Turned off by a test to make the view refuse to hand over first responder.
    bool canResignFirstResponder() const override { return allowResign; }
    bool allowResign = true;

private:
    // " of N" appears only when the event carries more touches than this call delivers: with two
    // fingers down and one of them on this view, the line ends in " of 2".
    void log(const char* phase, const ui::TouchSet& t, const ui::Event& e) {
        touchJournal->push_back(
            name_ + " " + phase + describe(t, this) +
            (e.allTouches().size() != t.size() ? " of " + std::to_string(e.allTouches().size()) : ""));
    }
    std::string name_;
    bool firstResponder_;
};

class Controller : public ui::Responder {
public:
    std::weak_ptr<ui::View> view;
    // Takes the view's place in the climb: the chain goes on at the view's superview, or ends if
    // the view is gone. The weak link keeps the controller from owning its view.
    std::shared_ptr<ui::Responder> nextResponder() const override {
        auto v = view.lock();
        return v ? v->superview() : nullptr;
    }
    void touchesBegan(const ui::TouchSet& t, const ui::Event& e) override {
        touchJournal->push_back("controller began" + describe(t, nullptr));
        // The base call hands the touch on up the chain. Without it the climb would stop here and
        // the view behind would never hear "began".
        Responder::touchesBegan(t, e);
    }
};

// Left and right sit side by side from y = 100 to 200, so window (10,110) is (10,10) in left and
// window (170,110) is (10,10) in right. The recording views do not pass touches on, so root stays
// out of the journal while one of them takes the finger.
class TouchTest : public testsupport::UiTest {
protected:
    std::vector<std::string> calls;
    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<TouchRecording> root = std::make_shared<TouchRecording>(Rect(0, 0, 320, 568), "root");
    std::shared_ptr<TouchRecording> left = std::make_shared<TouchRecording>(Rect(0, 100, 160, 100), "left");
    std::shared_ptr<TouchRecording> right = std::make_shared<TouchRecording>(Rect(160, 100, 160, 100), "right");

    TouchTest() {
        touchJournal = &calls;
        window->addSubview(root);
        root->addSubview(left);
        root->addSubview(right);
    }
    ~TouchTest() override { touchJournal = nullptr; }
};

// The later points are still given in left's coordinates, even outside its 160 points of width:
// window (200,150) reads 200,50.
TEST_F(TouchTest, ATouchStaysWithTheViewItBeganOn) {
    input().down({10, 110});
    input().move({200, 150}); // over the right view now
    input().up();
    EXPECT_THAT(calls, ElementsAre("left began f0@10,10", "left moved f0@200,50", "left ended f0@200,50"));
    EXPECT_EQ(app().activeTouchCount(), 0u);
}

// The tap lands on the plain view, which handles nothing, so the touch climbs to the controller
// and then to left. The controller overrides only "began", hence no line from it for the end.
TEST_F(TouchTest, UnhandledTouchesClimbTheChainThroughTheController) {
    auto plain = ui::View::create(Rect(10, 10, 50, 50));
    auto controller = std::make_shared<Controller>();
    controller->view = plain;
    plain->setViewController(controller);
    left->addSubview(plain);
    EXPECT_EQ(plain->nextResponder(), controller);
    input().tap({20, 120});
    EXPECT_THAT(calls, ElementsAre("controller began f0@20,120", "left began f0@20,20", "left ended f0@20,20"));
}

TEST_F(TouchTest, FingersOnOneViewNeedMultipleTouch) {
    input().down({10, 110}, 0);
    input().down({20, 120}, 1); // refused: the view takes one finger at a time
    input().up(1);
    input().wait(1); // not a second tap
    left->setMultipleTouchEnabled(true);
    input().down({30, 130}, 2);
    input().move({40, 140}, 2);
    // Both fingers end in one event, so left gets a single call with two touches and no " of 2".
    app().injectTouches({{0, ui::TouchPhase::Ended, {10, 110}}, {2, ui::TouchPhase::Ended, {40, 140}}});
    EXPECT_THAT(calls, ElementsAre("left began f0@10,10", "left began f2@30,30 of 2", "left moved f2@40,40 of 2",
                                   "left ended f0@10,10 f2@40,40"));
}

// The two steps cut each path in half: finger 0 goes from y 110 over 130 to 150, finger 1 from x
// 50 over 70 to 90. Each step is one call holding both fingers.
TEST_F(TouchTest, TwoFingersDragTogetherInSteps) {
    left->setMultipleTouchEnabled(true);
    input().multiDrag({{10, 110}, {50, 110}}, {{10, 150}, {90, 110}}, 0.2, 2);
    EXPECT_THAT(calls, ElementsAre("left began f0@10,10 f1@50,10", "left moved f0@10,30 f1@70,10",
                                   "left moved f0@10,50 f1@90,10", "left ended f0@10,50 f1@90,10"));
}

TEST_F(TouchTest, ADragReportsWhereTheFingerWasBeforeEachMove) {
    struct Tracker : ui::View {
        using View::View;
        std::vector<std::pair<double, double>> steps; // (previous y, y)
        std::vector<double> times;
        void touchesMoved(const ui::TouchSet& t, const ui::Event& e) override {
            // The two values of a pair come from the same touch, so each pair must start where the
            // one before it ended. The view begins at y = 300, so 310 to 370 in three steps gives
            // 10, 30, 50 and 70.
            steps.emplace_back(t[0]->previousLocationInView(this).y, t[0]->locationInView(this).y);
            times.push_back(e.timestamp());
        }
    };
    auto tracker = std::make_shared<Tracker>(Rect(0, 300, 100, 200));
    root->addSubview(tracker);
    const double start = clock().monotonic();
    input().drag({50, 310}, {50, 370}, 0.3, 3);
    EXPECT_EQ(tracker->steps, (std::vector<std::pair<double, double>>{{10, 30}, {30, 50}, {50, 70}}));
    ASSERT_EQ(tracker->times.size(), 3u);
    EXPECT_NEAR(tracker->times[2] - start, 0.3, 1e-9);
}

// One event can start touches on several views. Each view is called with its own touch only, while
// the event still counts both fingers.
TEST_F(TouchTest, FingersOnDifferentViewsAreDeliveredSeparately) {
    app().injectTouches({{0, ui::TouchPhase::Began, {10, 110}}, {1, ui::TouchPhase::Began, {170, 110}}});
    input().move({180, 120}, 1);
    EXPECT_THAT(calls,
                ElementsAre("left began f0@10,10 of 2", "right began f1@10,10 of 2", "right moved f1@20,20 of 2"));
}

// The rule works both ways: a finger on the exclusive view keeps others off the rest of the
// window, and a finger elsewhere keeps the exclusive view from taking one. A refused finger leaves
// no line, not even when it lifts.
TEST_F(TouchTest, AnExclusiveTouchViewShutsOutOtherFingers) {
    right->setExclusiveTouch(true);
    input().down({170, 110}, 0);
    input().down({10, 110}, 1);
    input().up(0);
    input().up(1);
    input().wait(1);
    input().down({10, 110}, 2);
    input().down({170, 110}, 3); // exclusive while another finger is down
    EXPECT_THAT(calls, ElementsAre("right began f0@10,10", "right ended f0@10,10", "left began f2@10,10"));
}

// The second tap is 0.1 seconds later and 2 points off on each axis, so it counts as 2. The third
// is soon enough but 88 points away, and the fourth is in place but a second late, so both start
// again at 1.
TEST_F(TouchTest, QuickTapsAtOnePlaceCountUp) {
    input().tap({10, 110});
    input().wait(0.1);
    input().tap({12, 112});
    input().wait(0.1);
    input().tap({100, 150}); // too far away
    input().wait(1);
    input().tap({100, 150}); // too late
    EXPECT_THAT(calls, ElementsAre("left began f0@10,10", "left ended f0@10,10", "left began f0@12,12 x2",
                                   "left ended f0@12,12 x2", "left began f0@100,50", "left ended f0@100,50",
                                   "left began f0@100,50", "left ended f0@100,50"));
}

TEST_F(TouchTest, TimersRunWhileAFingerIsHeld) {
    base::Timer longPress;
    auto pressing = std::make_shared<TouchRecording>(Rect(0, 300, 100, 100), "pressing");
    root->addSubview(pressing);
    input().down({10, 310});
    longPress.start(0.5, false, [&] { calls.push_back("long press"); });
    // Passes the timer's 0.5 seconds while the finger is still down, so its line must fall between
    // "began" and "ended".
    input().wait(0.6);
    input().up();
    EXPECT_THAT(calls, ElementsAre("pressing began f0@10,10", "long press", "pressing ended f0@10,10"));
}

TEST_F(TouchTest, TouchesAreCancelledWhenTheApplicationResignsOrTheWindowHides) {
    // The fixture starts the application Inactive, so it is launched before it is asked to resign.
    app().launch(nullptr);
    input().down({10, 110});
    app().resignActive();
    app().becomeActive();
    input().down({170, 110});
    window->setHidden(true);
    input().up(); // the finger was forgotten
    EXPECT_THAT(calls, ElementsAre("left began f0@10,10", "left cancelled f0@10,10", "right began f0@10,10",
                                   "right cancelled f0@10,10"));
}

// The finger that was already down still gets its end, so its view is not left waiting. The one
// that came down during the pause stays unknown, and its lift is dropped too.
TEST_F(TouchTest, IgnoredInteractionDropsNewFingersOnly) {
    input().down({10, 110}, 0);
    app().beginIgnoringInteractionEvents();
    input().down({170, 110}, 1);
    input().up(0);
    input().up(1);
    app().endIgnoringInteractionEvents();
    EXPECT_THAT(calls, ElementsAre("left began f0@10,10", "left ended f0@10,10"));
}

// Two things are needed to become first responder: being in a window, which field lacks at first,
// and being willing, which left is not. One injected shake brings both the began and the ended
// call.
TEST_F(TouchTest, ShakesGoToTheFirstResponderOrTheKeyWindow) {
    auto field = std::make_shared<TouchRecording>(Rect(0, 0, 10, 10), "field", true);
    EXPECT_FALSE(field->becomeFirstResponder()) << "not in a window";
    left->addSubview(field);
    EXPECT_FALSE(left->becomeFirstResponder()) << "cannot";
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(app().firstResponder(), field);
    app().injectShake();
    field->resignFirstResponder();
    window->setHidden(false);
    app().injectShake(); // nobody is first responder: the window, which passes it nowhere
    EXPECT_THAT(calls, ElementsAre("field shake began", "field shake ended"));
}

// Taking over asks the present holder to resign first. If it refuses, the newcomer gets false and
// nothing changes.
TEST_F(TouchTest, FirstResponderChangesHandsOnlyWhenTheHolderLetsGo) {
    auto a = std::make_shared<TouchRecording>(Rect(0, 0, 10, 10), "a", true);
    auto b = std::make_shared<TouchRecording>(Rect(0, 0, 10, 10), "b", true);
    left->addSubview(a);
    left->addSubview(b);
    ASSERT_TRUE(a->becomeFirstResponder());
    a->allowResign = false;
    EXPECT_FALSE(b->becomeFirstResponder());
    EXPECT_TRUE(a->isFirstResponder());
    a->allowResign = true;
    EXPECT_TRUE(b->becomeFirstResponder());
    EXPECT_FALSE(a->isFirstResponder());
    b->removeFromSuperview(); // leaving the window lets go
    EXPECT_EQ(app().firstResponder(), nullptr);
}

class ScrollToTop : public ui::View {
public:
    using View::View;
    int taps = 0;
    bool isScrollToTopCandidate() const override { return true; }
    void scrollToTopFromStatusBar() override { ++taps; }
};

// A candidate counts only while it is in the window and not hidden. The list therefore scrolls on
// the first tap and the third, and on the second, with two in view, neither does.
TEST_F(TouchTest, AStatusBarTapReachesTheOnlyCandidate) {
    auto list = std::make_shared<ScrollToTop>(Rect(0, 0, 100, 100));
    auto other = std::make_shared<ScrollToTop>(Rect(0, 0, 100, 100));
    root->addSubview(list);
    app().injectStatusBarTap();
    EXPECT_EQ(list->taps, 1);
    root->addSubview(other);
    app().injectStatusBarTap(); // two candidates: nobody scrolls
    other->setHidden(true);
    app().injectStatusBarTap();
    EXPECT_EQ(list->taps, 2);
    EXPECT_EQ(other->taps, 0);
}

} // namespace
