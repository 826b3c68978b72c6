/*
 * Drives simulated fingers over a small tree of views and checks which recognisers act, in what
 * order, and what the views under them still hear. Probe views and recogniser actions write into
 * one shared log, so a single expected list fixes the order of both. Fingers are placed in screen
 * points, while most locations are read in the test view, whose origin lies at screen (0, 100).
 * Time passes through the input helper's waits and drags, so the limits on taps and presses can be
 * tested from both sides. A recogniser goes back to the possible state after its gesture, which
 * lets one test run several gestures and clear the log between them.
 */
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Event.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "tests/platform/ui/UiFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using gfx::Point;
using gfx::Rect;
using ui::GestureRecognizerState;

// There is no default label, so a compiler can warn when a state is added without a name; the
// final return covers a value outside the enumerators.
const char* stateName(GestureRecognizerState s) {
    switch (s) {
    case GestureRecognizerState::Possible:
        return "possible";
    case GestureRecognizerState::Began:
        return "began";
    case GestureRecognizerState::Changed:
        return "changed";
    case GestureRecognizerState::Ended:
        return "ended";
    case GestureRecognizerState::Cancelled:
        return "cancelled";
    case GestureRecognizerState::Failed:
        return "failed";
    }
    return "?";
}

// A view that writes the touch calls it gets into a shared log.
class Probe : public ui::View {
public:
    // The log is held by reference and must outlive the view; the name is the view's own copy.
    Probe(const Rect& frame, std::string name, std::vector<std::string>& log)
        : View(frame), name_(std::move(name)), log_(log) {}
    // One call writes one entry, however many touches are in the set, so two fingers cancelled
    // together show up as a single "cancelled".
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { log_.push_back(name_ + " began"); }
    void touchesMoved(const ui::TouchSet&, const ui::Event&) override { log_.push_back(name_ + " moved"); }
    void touchesEnded(const ui::TouchSet&, const ui::Event&) override { log_.push_back(name_ + " ended"); }
    void touchesCancelled(const ui::TouchSet&, const ui::Event&) override { log_.push_back(name_ + " cancelled"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// Answers the recogniser's questions from plain flags, so a test can flip an answer between two
// gestures. By default a recogniser may begin and receive touches but may not share them with
// another.
class Delegate : public ui::GestureRecognizerDelegate {
public:
    bool begin = true;
    bool receive = true;
    bool together = false;
    bool shouldBegin(ui::GestureRecognizer&) override { return begin; }
    bool shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch&) override { return receive; }
    bool shouldRecognizeSimultaneously(ui::GestureRecognizer&, ui::GestureRecognizer&) override { return together; }
};

class GestureTest : public testsupport::UiTest {
protected:
    // Must stay declared before the view: members are built in order, and the probe takes a
    // reference to this log.
    std::vector<std::string> log;
    std::shared_ptr<ui::Window> window = showKeyWindow();
    // Screen (0, 100) is this view's (0, 0).
    std::shared_ptr<Probe> view = std::make_shared<Probe>(Rect(0, 100, 320, 300), "view", log);

    GestureTest() { window->addSubview(view); }

    // Adds `r` to `to` with an action that logs "<name> <state>".
    template <class R> std::shared_ptr<R> attach(std::shared_ptr<R> r, const std::string& name, const ui::ViewPtr& to) {
        // The state is read when the action runs, so a gesture leaves one entry for each report.
        // The fixture serves as the owner key of the action.
        r->addTarget(this,
                     [this, name](ui::GestureRecognizer& g) { log.push_back(name + " " + stateName(g.state())); });
        to->addGestureRecognizer(r);
        return r;
    }
    // Shorthand for the common case of a recogniser on the fixture's own view.
    template <class R> std::shared_ptr<R> attach(std::shared_ptr<R> r, const std::string& name) {
        return attach(std::move(r), name, view);
    }
};

// ===== Taps

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail) {
    // Both recognisers sit on the same view, and the single tap may act only after the double tap
    // has given up. That makes one tap wait out the interval in which a second could come.
    auto single = attach(ui::TapGestureRecognizer::create(), "single");
    auto twice = ui::TapGestureRecognizer::create();
    twice->setNumberOfTapsRequired(2);
    attach(twice, "double");
    single->requireGestureRecognizerToFail(twice);

    input().tap({50, 200});
    // The lift is held from the view while the double tap may still come.
    EXPECT_THAT(log, ElementsAre("view began"));
    EXPECT_EQ(single->state(), GestureRecognizerState::Possible);
    // The two waits straddle the limit, 0.01 s short of it and then 0.01 s past it, so the action
    // is tied to the interval itself.
    input().wait(ui::TapGestureRecognizer::kMaximumTapInterval - 0.01);
    EXPECT_THAT(log, ElementsAre("view began"));
    input().wait(0.02);
    // The view lets go of the finger before the action runs.
    EXPECT_THAT(log, ElementsAre("view began", "view cancelled", "single ended"));
    // Its place is where the finger lifted, in any view.
    EXPECT_EQ(single->locationInView(view), Point(50, 100));
    // With no view given the location stays in window coordinates, 100 points lower than in the
    // view.
    EXPECT_EQ(single->locationInView(nullptr), Point(50, 200));
    EXPECT_EQ(single->state(), GestureRecognizerState::Possible); // reset for the next gesture

    log.clear();
    input().doubleTap({50, 200});
    EXPECT_THAT(log, ElementsAre("view began", "view began", "view cancelled", "double ended"));
    // The extra second shows that the single tap has failed for good and does not fire late behind
    // the double tap.
    input().wait(1);
    EXPECT_THAT(log, ElementsAre("view began", "view began", "view cancelled", "double ended"));
}

TEST_F(GestureTest, TapFailsOnMovementTooManyFingersOrASlowSecondTap) {
    auto tap = attach(ui::TapGestureRecognizer::create(), "tap");
    auto twice = ui::TapGestureRecognizer::create();
    twice->setNumberOfTapsRequired(2);
    attach(twice, "double");
    view->setMultipleTouchEnabled(true);

    // One point beyond the allowed movement makes both taps fail, so the view gets its moves and
    // its lift as if no recogniser were there.
    input().drag({50, 200}, {50 + ui::TapGestureRecognizer::kAllowableMovement + 1, 200}, 0.1, 2);
    input().wait(1);
    EXPECT_THAT(log, ElementsAre("view began", "view moved", "view moved", "view ended"));

    log.clear();
    // Both recognisers ask for one finger, so the second finger down makes them fail and both
    // lifts reach the view.
    input().down({50, 200}, 0);
    input().down({100, 200}, 1);
    input().up(0);
    input().up(1);
    input().wait(1);
    EXPECT_THAT(log, ElementsAre("view began", "view began", "view ended", "view ended"));

    // The second tap comes too late: the double tap failed in between and let the first lift through.
    view->removeGestureRecognizer(tap);
    log.clear();
    input().tap({50, 200});
    input().wait(ui::TapGestureRecognizer::kMaximumTapInterval + 0.05);
    EXPECT_THAT(log, ElementsAre("view began", "view ended"));
    // This tap starts a new count rather than completing the old one, so it too fails when no
    // further tap follows.
    input().tap({50, 200});
    input().wait(1);
    EXPECT_THAT(log, ElementsAre("view began", "view ended", "view began", "view ended"));
}

TEST_F(GestureTest, TwoFingerTap) {
    auto tap = ui::TapGestureRecognizer::create();
    tap->setNumberOfTouchesRequired(2);
    attach(tap, "tap");
    view->setMultipleTouchEnabled(true);
    input().down({50, 200}, 0);
    input().down({150, 200}, 1);
    EXPECT_EQ(tap->numberOfTouches(), 2u);
    // Index 1 is the second finger: screen (150, 200) less the view's origin (0, 100).
    EXPECT_EQ(tap->locationOfTouch(1, view.get()), Point(150, 100));
    // One lift of two is not yet a tap. It is also held back from the view, which is why no "view
    // ended" appears in the log.
    input().up(0);
    EXPECT_EQ(tap->state(), GestureRecognizerState::Possible);
    input().up(1);
    EXPECT_THAT(log, ElementsAre("view began", "view began", "view cancelled", "tap ended"));
}

// ===== Long press

TEST_F(GestureTest, LongPressBeginsAfterHalfASecondOnTheClock) {
    auto press = attach(ui::LongPressGestureRecognizer::create(), "press");
    EXPECT_DOUBLE_EQ(press->minimumPressDuration(), 0.5);

    input().down({50, 200});
    // 0.49 s and then 0.51 s bracket the default of half a second; the press begins from the
    // passing of time, with no movement of the finger.
    input().wait(0.49);
    EXPECT_EQ(press->state(), GestureRecognizerState::Possible);
    input().wait(0.02);
    EXPECT_EQ(press->state(), GestureRecognizerState::Began);
    // Once the press has begun, the allowable movement no longer makes it fail: a move of some 60
    // points is reported as a change.
    input().move({60, 260});
    input().up({60, 260});
    EXPECT_THAT(log, ElementsAre("view began", "view cancelled", "press began", "press changed", "press ended"));
    EXPECT_EQ(press->state(), GestureRecognizerState::Possible);

    // Lifted early, or moved beyond the allowable movement: it fails, the view keeps its touch.
    log.clear();
    // A hold of 0.3 s is shorter than the 0.5 s needed. The second finger is held long enough but
    // has already moved one point too far.
    input().tap({50, 200}, 0.3);
    input().down({50, 200});
    input().move({50, 200 + press->allowableMovement() + 1});
    input().wait(1);
    input().up();
    EXPECT_THAT(log, ElementsAre("view began", "view ended", "view began", "view moved", "view ended"));
}

TEST_F(GestureTest, LongPressTimerRunsWhileTheLoopTracks) {
    auto press = attach(ui::LongPressGestureRecognizer::create(), "press");
    press->setMinimumPressDuration(1.0);
    input().down({50, 200});
    // The loop is in tracking mode for the whole wait, so a press timer bound to the default mode
    // alone would not fire and the state would stay possible.
    base::RunLoop::main().setMode(base::RunLoopMode::Tracking);
    input().wait(1.01);
    base::RunLoop::main().setMode(base::RunLoopMode::Default);
    EXPECT_EQ(press->state(), GestureRecognizerState::Began);
    // The press has already begun, so losing the finger is reported as cancelled rather than
    // ending in silence.
    input().cancel();
    EXPECT_THAT(log, ElementsAre("view began", "view cancelled", "press began", "press cancelled"));
}

// ===== Pan

TEST_F(GestureTest, PanTranslationAndVelocity) {
    std::vector<Point> translations;
    std::vector<Point> velocities;
    auto pan = ui::PanGestureRecognizer::create([&](ui::PanGestureRecognizer& p) {
        translations.push_back(p.translationInView(view));
        velocities.push_back(p.velocityInView(view));
        log.push_back(std::string("pan ") + stateName(p.state()));
    });
    view->addGestureRecognizer(pan);

    // 60 points right and 30 down in 0.5 s, 10 steps: 120 x 60 points per second. Past 10 points at the second
    // step, with the movement so far.
    input().drag({50, 200}, {110, 230}, 0.5, 10);
    EXPECT_THAT(log, ElementsAre("view began", "view moved", "view cancelled", "pan began", "pan changed",
                                 "pan changed", "pan changed", "pan changed", "pan changed", "pan changed",
                                 "pan changed", "pan changed", "pan ended"));
    // Each step moves (6, 3), about 6.7 points, so the pan begins at the second step with (12, 6).
    // Began, eight changes for the steps left, and the end make ten calls.
    ASSERT_EQ(translations.size(), 10u);
    EXPECT_NEAR(translations.front().x, 12, 1e-9);
    EXPECT_NEAR(translations.front().y, 6, 1e-9);
    EXPECT_NEAR(translations.back().x, 60, 1e-9);
    EXPECT_NEAR(translations.back().y, 30, 1e-9);
    EXPECT_NEAR(velocities.back().x, 120, 1e-6);
    EXPECT_NEAR(velocities.back().y, 60, 1e-6);

    // Fingers that hold still before lifting leave no velocity.
    velocities.clear();
    // The last argument keeps the finger down for 0.3 s after the final step, long enough for the
    // earlier movement to drop out of the velocity.
    input().drag({50, 200}, {150, 200}, 0.2, 4, 0.3);
    EXPECT_NEAR(velocities.back().x, 0, 1e-9);
}

TEST_F(GestureTest, PanTranslationInAnotherViewAndReset) {
    auto inner = std::make_shared<Probe>(Rect(100, 50, 100, 100), "inner", log);
    inner->setTransform(gfx::AffineTransform::makeScale(2, 2));
    view->addSubview(inner);
    std::vector<Point> steps;
    std::vector<Point> innerSteps;
    Point velocity;
    // Both translations are read before the reset, as setting the translation in one view clears
    // it for the other too. The velocity is asked for without a view, so the scale of the inner
    // view does not enter into it.
    auto pan = ui::PanGestureRecognizer::create([&](ui::PanGestureRecognizer& p) {
        steps.push_back(p.translationInView(view));
        innerSteps.push_back(p.translationInView(inner));
        velocity = p.velocityInView(nullptr);
        p.setTranslation({0, 0}, view);
    });
    view->addGestureRecognizer(pan);

    // 20 points every 0.05 s: 400 points per second.
    input().down({50, 200});
    // Four moves, to 70, 90, 110 and 130, and then the lift give five calls; the lift adds no
    // movement, hence the last (0, 0).
    for (int x = 70; x <= 130; x += 20) {
        input().wait(0.05);
        input().move({double(x), 200});
    }
    input().up();
    // Each call carries the movement since the one before, and the velocity does not notice the resets.
    EXPECT_THAT(steps, ElementsAre(Point(20, 0), Point(20, 0), Point(20, 0), Point(20, 0), Point(0, 0)));
    // Half as far in a view drawn twice as large.
    EXPECT_EQ(innerSteps.front(), Point(10, 0));
    EXPECT_NEAR(velocity.x, 400, 1e-6);
    EXPECT_NEAR(velocity.y, 0, 1e-9);
}

TEST_F(GestureTest, PanIgnoresFingersBeyondItsMaximum) {
    auto pan = attach(ui::PanGestureRecognizer::create(), "pan");
    pan->setMaximumNumberOfTouches(1);
    view->setMultipleTouchEnabled(true);
    input().down({50, 200}, 0);
    input().down({200, 200}, 1);
    EXPECT_EQ(pan->numberOfTouches(), 1u);
    // The second finger is over the maximum, so the pan takes no notice of its 80 points and the
    // view gets them as an ordinary move.
    input().move({200, 280}, 1);
    EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);
    input().move({80, 200}, 0);
    EXPECT_EQ(pan->state(), GestureRecognizerState::Began);
    EXPECT_EQ(pan->translationInView(view), Point(30, 0));
    // Only the pan's own finger was cancelled in the view. The other still belongs to the view,
    // which gets its lift as "view ended" while the pan goes on.
    input().up(1);
    EXPECT_EQ(pan->state(), GestureRecognizerState::Began);
    input().up(0);
    EXPECT_THAT(log, ElementsAre("view began", "view began", "view moved", "view cancelled", "pan began", "view ended",
                                 "pan ended"));
}

TEST_F(GestureTest, TwoFingerPanFollowsTheCentroid) {
    auto pan = attach(ui::PanGestureRecognizer::create(), "pan");
    pan->setMinimumNumberOfTouches(2);
    view->setMultipleTouchEnabled(true);
    // The drag is 100 points long, far beyond what starts a pan, so it is the number of fingers
    // that holds this one back.
    input().drag({50, 200}, {150, 200}, 0.2, 4); // one finger is not enough
    EXPECT_THAT(log, testing::Not(testing::Contains("pan began")));

    log.clear();
    input().down({50, 200}, 0);
    input().down({150, 200}, 1);
    // One finger moves 30, so the centroid goes from y 200 to 215: 15 points, enough to begin. Its
    // x is (50 + 150) / 2 = 100, which makes (100, 115) in the view.
    input().move({50, 230}, 0); // the centroid moves half as far
    EXPECT_EQ(pan->state(), GestureRecognizerState::Began);
    EXPECT_EQ(pan->translationInView(view), Point(0, 15));
    EXPECT_EQ(pan->locationInView(view), Point(100, 115));
    input().move({150, 230}, 1);
    EXPECT_EQ(pan->translationInView(view), Point(0, 30));
    input().up(1); // fewer than the minimum
    EXPECT_THAT(log,
                ElementsAre("view began", "view began", "view cancelled", "pan began", "pan changed", "pan ended"));
    // The pan ended with the first lift; this takes the last finger off the screen before the test
    // closes.
    input().up(0);
}

// ===== Between recognisers

TEST_F(GestureTest, OnePanWinsUnlessTheyMayRecogniseTogether) {
    auto inner = std::make_shared<Probe>(Rect(0, 0, 200, 200), "inner", log);
    view->addSubview(inner);
    auto innerPan = attach(ui::PanGestureRecognizer::create(), "inner pan", inner);
    auto outerPan = attach(ui::PanGestureRecognizer::create(), "outer pan", view);

    // Two steps of 20 points each: the first is already past the threshold, so the inner view
    // hears no move before it is cancelled.
    input().drag({50, 150}, {50, 190}, 0.2, 2);
    // The nearer recogniser goes first and wins the finger.
    EXPECT_THAT(
        log, ElementsAre("inner began", "inner cancelled", "inner pan began", "inner pan changed", "inner pan ended"));

    log.clear();
    // The delegate is set on the outer pan alone, so the consent of one side is enough for both to
    // recognise. The inner pan still reports first at each stage.
    auto delegate = std::make_shared<Delegate>();
    delegate->together = true;
    outerPan->setDelegate(delegate);
    input().drag({50, 150}, {50, 190}, 0.2, 2);
    EXPECT_THAT(log, ElementsAre("inner began", "inner cancelled", "inner pan began", "outer pan began",
                                 "inner pan changed", "outer pan changed", "inner pan ended", "outer pan ended"));
}

TEST_F(GestureTest, LongPressAndPanOnOneFinger) {
    // Neither has a delegate that lets them share, so whichever recognises first shuts out the
    // other.
    auto press = attach(ui::LongPressGestureRecognizer::create(), "press");
    auto pan = attach(ui::PanGestureRecognizer::create(), "pan");
    // A quick drag is a pan and the press fails...
    input().drag({50, 200}, {50, 260}, 0.2, 2);
    EXPECT_THAT(log, ElementsAre("view began", "view cancelled", "pan began", "pan changed", "pan ended"));
    // ...a held finger is a press, and the pan no longer begins.
    log.clear();
    input().down({50, 200});
    // 0.6 s is past the press duration, so the press has the finger before the move of 60 points,
    // which would otherwise start the pan.
    input().wait(0.6);
    input().move({50, 260});
    input().up();
    EXPECT_THAT(log, ElementsAre("view began", "view cancelled", "press began", "press changed", "press ended"));
}

TEST_F(GestureTest, DelegateDecides) {
    auto delegate = std::make_shared<Delegate>();
    auto tap = attach(ui::TapGestureRecognizer::create(), "tap");
    tap->setDelegate(delegate);

    // The two refusals come at different stages, one when the tap would be recognised and the
    // other when the touch arrives. Either way the view keeps a complete touch, so the two halves
    // of the log are alike.
    delegate->begin = false;
    input().tap({50, 200});
    delegate->begin = true;
    delegate->receive = false;
    input().tap({50, 200});
    EXPECT_THAT(log, ElementsAre("view began", "view ended", "view began", "view ended"));
    delegate->receive = true;
    log.clear();
    input().tap({50, 200});
    EXPECT_THAT(log, ElementsAre("view began", "view cancelled", "tap ended"));
}

// ===== What the views get

TEST_F(GestureTest, ButtonUnderATapThatDoesNotCancelKeepsItsTouchUpInside) {
    // The button covers screen (10, 110) to (110, 154), so the taps at (50, 130) land on it. The
    // recogniser sits on the view around the button and still sees the finger.
    auto button = ui::Button::create(Rect(10, 10, 100, 44));
    view->addSubview(button);
    button->addTarget(this, ui::ControlEventTouchUpInside, [&](ui::Control&) { log.push_back("button up inside"); });
    button->addTarget(this, ui::ControlEventTouchCancel, [&](ui::Control&) { log.push_back("button cancel"); });
    auto tap = attach(ui::TapGestureRecognizer::create(), "tap");

    tap->setCancelsTouchesInView(false);
    input().tap({50, 130});
    // The recogniser's action runs before the button's.
    EXPECT_THAT(log, ElementsAre("tap ended", "button up inside"));

    log.clear();
    tap->setCancelsTouchesInView(true);
    input().tap({50, 130});
    // The button is told of the cancel before the action runs and sends no touch-up event; its
    // highlight must go as well.
    EXPECT_THAT(log, ElementsAre("button cancel", "tap ended"));
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(GestureTest, DelaysTouchesBeganHoldsTheViewUntilTheRecogniserFails) {
    auto pan = attach(ui::PanGestureRecognizer::create(), "pan");
    pan->setDelaysTouchesBegan(true);
    input().down({50, 200});
    // Two points are too few to start the pan, so the recogniser is still undecided and the view's
    // touch stays held.
    input().move({52, 200});
    EXPECT_THAT(log, IsEmpty());
    input().up();
    // Lifting makes the pan fail, and the view then gets the touch it missed, began first and then
    // ended.
    EXPECT_THAT(log, ElementsAre("view began", "view ended"));

    // Recognised: the view never hears of the finger.
    log.clear();
    input().drag({50, 200}, {50, 260}, 0.2, 2);
    EXPECT_THAT(log, ElementsAre("pan began", "pan changed", "pan ended"));

    // Without delaying the end either, the view gets the lift at once.
    log.clear();
    auto tap = attach(ui::TapGestureRecognizer::create(), "tap");
    tap->setNumberOfTapsRequired(2);
    // A recogniser waiting for a second tap would otherwise keep this lift from the view until the
    // interval ran out.
    tap->setDelaysTouchesEnded(false);
    pan->setDelaysTouchesBegan(false);
    input().tap({50, 200});
    EXPECT_THAT(log, ElementsAre("view began", "view ended"));
}

// ===== Swipes

struct SwipeCase {
    unsigned allowed;
    Point to;
    double duration;
    bool recognized;
};

TEST_F(GestureTest, SwipeDirections) {
    const Point from{160, 250};
    // The failing drags each break one condition: 80 points down for 100 across, 30 points in all,
    // or 60 points spread over 0.8 s, which is 75 points per second against 500 in the drags that
    // pass.
    const SwipeCase cases[] = {
        {ui::SwipeDirectionRight, {260, 250}, 0.2, true},
        {ui::SwipeDirectionLeft, {60, 250}, 0.2, true},
        {ui::SwipeDirectionUp, {160, 150}, 0.2, true},
        {ui::SwipeDirectionDown, {160, 350}, 0.2, true},
        {ui::SwipeDirectionRight, {60, 250}, 0.2, false},                         // the other way
        {ui::SwipeDirectionRight | ui::SwipeDirectionLeft, {60, 250}, 0.2, true}, // either way
        {ui::SwipeDirectionRight, {260, 330}, 0.2, false},                        // too slanted
        {ui::SwipeDirectionRight, {190, 250}, 0.2, false},                        // too short
        {ui::SwipeDirectionRight, {220, 250}, 0.8, false},                        // too slow
    };
    for (const SwipeCase& c : cases) {
        auto swipe = ui::SwipeGestureRecognizer::create();
        swipe->setDirection(c.allowed);
        int fired = 0;
        swipe->addTarget(this, [&](ui::GestureRecognizer&) { ++fired; });
        view->addGestureRecognizer(swipe);
        input().drag(from, c.to, c.duration, 8);
        input().wait(1);
        EXPECT_EQ(fired, c.recognized ? 1 : 0) << c.allowed << " to " << c.to.x << "," << c.to.y;
        // Removed before the round ends, because its action refers to this round's counter and a
        // recogniser left behind would also see the next drag.
        view->removeGestureRecognizer(swipe);
    }
}

// ===== Pinch

TEST_F(GestureTest, PinchScaleAndVelocity) {
    // Without this the view would follow a single finger, and a pinch needs two.
    view->setMultipleTouchEnabled(true);
    std::vector<double> scales;
    auto pinch = ui::PinchGestureRecognizer::create([&](ui::PinchGestureRecognizer& p) {
        scales.push_back(p.scale());
        log.push_back(std::string("pinch ") + stateName(p.state()));
    });
    view->addGestureRecognizer(pinch);

    // 100 points apart to 200 in 0.5 s: scale 2, growing by 2 per second.
    input().multiDrag({{110, 250}, {210, 250}}, {{60, 250}, {260, 250}}, 0.5, 10);
    EXPECT_NEAR(scales.back(), 2.0, 1e-9);
    EXPECT_NEAR(pinch->velocity(), 0, 1e-9); // reset after the end
    EXPECT_EQ(log.front(), "view began");
    EXPECT_EQ(log.back(), "pinch ended");

    // Incremental use: each step's factor, velocity read while it moves.
    double product = 1;
    double velocity = 0;
    // Setting the scale back to 1 makes the next call report just the change since this one. The
    // factors multiply to the whole pinch: 200 points down to 100 gives 0.5.
    auto steps = ui::PinchGestureRecognizer::create([&](ui::PinchGestureRecognizer& p) {
        product *= p.scale();
        velocity = p.velocity();
        p.setScale(1);
    });
    // The first pinch goes before the second comes, so that the two do not compete for the same
    // fingers.
    view->removeGestureRecognizer(pinch);
    view->addGestureRecognizer(steps);
    input().multiDrag({{60, 250}, {260, 250}}, {{110, 250}, {210, 250}}, 0.5, 10);
    EXPECT_NEAR(product, 0.5, 1e-9);
    // Fingers that close in make the scale shrink, so the velocity is negative.
    EXPECT_LT(velocity, 0);
}

TEST_F(GestureTest, OneFingerIsNoPinch) {
    auto pinch = attach(ui::PinchGestureRecognizer::create(), "pinch");
    // The view gets all four moves and the lift, so a pinch still waiting for its second finger
    // holds nothing back.
    input().drag({50, 200}, {150, 200}, 0.2, 4);
    EXPECT_THAT(log, ElementsAre("view began", "view moved", "view moved", "view moved", "view moved", "view ended"));
}

TEST_F(GestureTest, PanOnAViewInsideAScrollView) {
    auto scroll = ui::ScrollView::create(Rect(0, 0, 320, 300));
    scroll->setContentSize({320, 1000});
    view->addSubview(scroll);
    auto handle = std::make_shared<Probe>(Rect(0, 0, 320, 100), "handle", log);
    scroll->addSubview(handle);
    auto pan = attach(ui::PanGestureRecognizer::create(), "pan", handle);

    // The handle's pan takes the finger from the scroll view, which does not move.
    input().drag({50, 150}, {50, 110}, 0.2, 4);
    EXPECT_THAT(log, ElementsAre("pan began", "pan changed", "pan changed", "pan ended"));
    EXPECT_EQ(pan->view(), handle);
    EXPECT_EQ(scroll->contentOffset(), Point(0, 0));
    EXPECT_FALSE(scroll->isTracking());

    // Elsewhere the scroll view drags as before.
    log.clear();
    // Screen y 350 lies below the handle, which ends at 200, so no pan competes for this finger.
    input().drag({50, 350}, {50, 310}, 0.2, 4);
    EXPECT_THAT(log, IsEmpty());
    EXPECT_GT(scroll->contentOffset().y, 0);
}

// ===== Life of a recogniser

TEST_F(GestureTest, RecogniserOnTheWindowSeesEveryFinger) {
    auto tap = attach(ui::TapGestureRecognizer::create(), "window tap", window);
    EXPECT_EQ(tap->view(), window);
    input().tap({50, 200});
    // This point is above the view, which starts at y 100, so the window's recogniser fires with
    // no entry from the view.
    input().tap({300, 20});
    EXPECT_THAT(log, ElementsAre("view began", "view cancelled", "window tap ended", "window tap ended"));
}

TEST_F(GestureTest, AddedAndRemovedAtRunTime) {
    view->setTag(7);
    auto tap = ui::TapGestureRecognizer::create();
    EXPECT_EQ(tap->view(), nullptr);
    int tagSeen = 0;
    tap->addTarget(this, [&](ui::GestureRecognizer& g) { tagSeen = g.view()->tag(); });
    view->addGestureRecognizer(tap);
    EXPECT_EQ(tap->view(), view); // readable before any touch
    input().tap({50, 200});
    EXPECT_EQ(tagSeen, 7);

    // Removed while a finger is down: it hears nothing more and the view keeps the touch.
    tagSeen = 0;
    log.clear();
    auto press = attach(ui::LongPressGestureRecognizer::create(), "press");
    input().down({50, 200});
    view->removeGestureRecognizer(tap);
    view->removeGestureRecognizer(press);
    EXPECT_EQ(tap->view(), nullptr);
    // Longer than the press duration, so a timer left running after the removal would show up in
    // the log.
    input().wait(1);
    input().up();
    EXPECT_EQ(tagSeen, 0);
    EXPECT_THAT(log, ElementsAre("view began", "view ended"));
}

TEST_F(GestureTest, DisablingCancelsAGestureUnderWay) {
    auto pan = attach(ui::PanGestureRecognizer::create(), "pan");
    input().down({50, 200});
    input().move({50, 250});
    // The pan has begun, so disabling it reports a cancel and returns it to the possible state at
    // once. The move and lift that follow reach neither the pan nor the view, whose touch was
    // cancelled when the pan began.
    pan->setEnabled(false);
    input().move({50, 300});
    input().up();
    EXPECT_THAT(log, ElementsAre("view began", "view cancelled", "pan began", "pan cancelled"));
    EXPECT_EQ(pan->state(), GestureRecognizerState::Possible);

    log.clear();
    // While disabled the recogniser takes no part, and the view gets the whole drag.
    input().drag({50, 200}, {50, 260}, 0.2, 2);
    EXPECT_THAT(log, ElementsAre("view began", "view moved", "view moved", "view ended"));
    pan->setEnabled(true);
    log.clear();
    input().drag({50, 200}, {50, 260}, 0.2, 2);
    EXPECT_THAT(log, ElementsAre("view began", "view cancelled", "pan began", "pan changed", "pan ended"));
}

TEST_F(GestureTest, ActionsByOwner) {
    auto tap = ui::TapGestureRecognizer::create([&](ui::TapGestureRecognizer&) { log.push_back("first"); });
    int other = 0;
    // The address of the counter serves purely as an owner key, and its value is never read.
    // Removing that owner drops "second" and leaves the action given at creation in place.
    tap->addTarget(&other, [&](ui::GestureRecognizer&) { log.push_back("second"); });
    view->addGestureRecognizer(tap);
    input().tap({50, 200});
    tap->removeTarget(&other);
    input().tap({50, 300});
    EXPECT_THAT(
        log, ElementsAre("view began", "view cancelled", "first", "second", "view began", "view cancelled", "first"));
}

} // namespace
