/*
 * Checks what layers show while view animations, layer animations and transactions run, on a clock
 * the tests step by hand. A change gives the model its final value at once, while presentation()
 * gives the value on screen at the current time, and the tests compare the two. Callbacks come
 * from the run loop or as the clock advances, so a test calls runUntilIdle or advanceBy before it
 * looks at them. Linear curves are used where an expected value is to be worked out from the
 * elapsed time alone.
 */
#include "platform/ui/AnimationGroup.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/Transaction.h"
#include "tests/platform/ui/UiFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using testing::ElementsAre;

namespace {

using gfx::Rect;

class AnimationTest : public testsupport::UiTest {
protected:
    std::shared_ptr<ui::Window> window = showKeyWindow();
    // The frame puts the centre at (50, 125), the starting point of the tests that move the
    // centre.
    ui::ViewPtr view = ui::View::create(Rect(0, 100, 100, 50));
    std::vector<std::string> events;

    AnimationTest() { window->addSubview(view); }

    Rect shownFrame() const { return view->layer()->presentation().frame(); }
    double shownAlpha() const { return view->layer()->presentation().opacity; }
    // Makes a completion that records how an animation ended. The name is captured by copy because
    // the completion runs long after the call that passed it.
    std::function<void(bool)> note(const std::string& name) {
        return [this, name](bool finished) { events.push_back(name + (finished ? " finished" : " interrupted")); };
    }
};

TEST_F(AnimationTest, ASlideSteppedByTheClockPassesThroughItsFrames) {
    ui::View::animate(
        0.3, 0, ui::AnimationOptionCurveLinear, [&] { view->setFrame(Rect(220, 100, 100, 50)); }, note("slide"));
    EXPECT_EQ(view->frame(), Rect(220, 100, 100, 50)) << "the model takes the end at once";
    EXPECT_EQ(shownFrame(), Rect(0, 100, 100, 50));
    // The slide covers 220 points in 0.3 seconds, so each step of 0.1 adds a third of that.
    const double expectedX[] = {220.0 / 3, 440.0 / 3, 220};
    for (double x : expectedX) {
        advanceBy(0.1);
        EXPECT_NEAR(shownFrame().x(), x, 1e-9);
        EXPECT_EQ(shownFrame().size, gfx::Size(100, 50));
    }
    runUntilIdle();
    EXPECT_THAT(events, ElementsAre("slide finished"));
    EXPECT_TRUE(view->layer()->animationKeys().empty());
    // A further second shows that the completion runs once and is not repeated.
    advanceBy(1);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(AnimationTest, CurvesShapeTheProgress) {
    struct Case {
        unsigned option;
        double at; // fraction of the duration
        double progress;
    };
    // Ease-in and ease-out mirror each other, so their values at half time add up to 1: 0.315357 +
    // 0.684643. The figures are rounded to six places, hence the tolerance of 1e-5.
    const Case cases[] = {
        {ui::AnimationOptionCurveEaseInOut, 0.5, 0.5},   {ui::AnimationOptionCurveEaseInOut, 0.25, 0.129162},
        {ui::AnimationOptionCurveEaseIn, 0.5, 0.315357}, {ui::AnimationOptionCurveEaseOut, 0.5, 0.684643},
        {ui::AnimationOptionCurveLinear, 0.25, 0.25},
    };
    for (const Case& c : cases) {
        // Set outside an animation, this fixes the starting value at 0 for each case.
        view->setAlpha(0);
        ui::View::animate(1.0, 0, c.option, [&] { view->setAlpha(1); });
        advanceBy(c.at);
        EXPECT_NEAR(shownAlpha(), c.progress, 1e-5) << "option " << c.option << " at " << c.at;
        // Runs past the end, so that the next case does not start on top of an unfinished
        // animation.
        advanceBy(1);
    }
}

TEST_F(AnimationTest, AnAnimationReplacedByAnotherEndsWithFinishedFalse) {
    view->setAlpha(1);
    ui::View::animate(
        1.0, 0, ui::AnimationOptionCurveLinear, [&] { view->setAlpha(0); }, note("fade out"));
    advanceBy(0.4);
    EXPECT_NEAR(shownAlpha(), 0.6, 1e-9);
    // Starts from the 0.6 on screen and takes its full second to reach 1, so half a second later
    // the alpha is 0.6 + 0.4 / 2 = 0.8.
    ui::View::animate(
        1.0, 0, ui::AnimationOptionCurveLinear | ui::AnimationOptionBeginFromCurrentState, [&] { view->setAlpha(1); },
        note("fade in"));
    EXPECT_NEAR(shownAlpha(), 0.6, 1e-9) << "begins where the screen was";
    // The replaced animation reports its end from the run loop, before the new one has finished.
    runUntilIdle();
    EXPECT_THAT(events, ElementsAre("fade out interrupted"));
    advanceBy(0.5);
    EXPECT_NEAR(shownAlpha(), 0.8, 1e-9);
    advanceBy(0.5);
    EXPECT_THAT(events, ElementsAre("fade out interrupted", "fade in finished"));
}

TEST_F(AnimationTest, WithoutBeginFromCurrentStateTheNewAnimationStartsFromTheModel) {
    ui::View::animate(1.0, 0, ui::AnimationOptionCurveLinear, [&] { view->setCenter({250, 125}); });
    advanceBy(0.5);
    EXPECT_NEAR(view->layer()->presentation().position.x, 150, 1e-9);
    // The model has been at 250 since the first call, so without the option the view jumps there
    // from the 150 on screen and moves back towards 50.
    ui::View::animate(1.0, 0, ui::AnimationOptionCurveLinear, [&] { view->setCenter({50, 125}); });
    EXPECT_NEAR(view->layer()->presentation().position.x, 250, 1e-9) << "from the old model value";
}

TEST_F(AnimationTest, ADelayedAnimationShowsItsStartUntilItBegins) {
    bool done = false;
    // Begins at 0.5 and ends at 0.7. At 0.4 the old alpha still shows although the model is
    // already 0; at 0.6 half of the 0.2 seconds has passed, which gives 0.5.
    ui::View::animate(
        0.2, 0.5, ui::AnimationOptionCurveLinear, [&] { view->setAlpha(0); }, [&](bool finished) { done = finished; });
    advanceBy(0.4);
    EXPECT_DOUBLE_EQ(view->alpha(), 0);
    EXPECT_DOUBLE_EQ(shownAlpha(), 1);
    advanceBy(0.2);
    EXPECT_NEAR(shownAlpha(), 0.5, 1e-9);
    EXPECT_FALSE(done);
    advanceBy(0.1);
    EXPECT_TRUE(done);
    EXPECT_DOUBLE_EQ(shownAlpha(), 0);
}

TEST_F(AnimationTest, AutoreverseAndRepeatGoOnUntilRemoved) {
    // Starts as true, so the false found at the end must have come from the completion.
    bool finished = true;
    int calls = 0;
    ui::View::animate(
        1.0, 0, ui::AnimationOptionCurveLinear | ui::AnimationOptionRepeat | ui::AnimationOptionAutoreverse,
        [&] { view->setAlpha(0); },
        [&](bool f) {
            finished = f;
            ++calls;
        });
    advanceBy(0.25);
    EXPECT_NEAR(shownAlpha(), 0.75, 1e-9);
    // 1.25 seconds in, the alpha is a quarter of the way back from 0 to 1.
    advanceBy(1.0); // on the way back
    EXPECT_NEAR(shownAlpha(), 0.25, 1e-9);
    // One pass out and back takes 2 seconds, so 100 seconds are 50 whole rounds and the same point
    // is shown.
    advanceBy(100);
    EXPECT_NEAR(shownAlpha(), 0.25, 1e-9);
    EXPECT_EQ(calls, 0);
    // A repeat without end never finishes by itself; removing it yields the one completion, with
    // false, and the model's 0 shows.
    view->layer()->removeAllAnimations();
    runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(finished);
    EXPECT_DOUBLE_EQ(shownAlpha(), 0);
}

TEST_F(AnimationTest, TheOlderFormReportsItsIdentifierOnStop) {
    std::vector<std::string> stops;
    // The settings made from here to commitAnimations apply to the changes made in between. Two
    // properties change, but the start and the stop are each reported once for the whole block.
    ui::View::beginAnimations("slideIn");
    ui::View::setAnimationDuration(0.5);
    ui::View::setAnimationCurve(ui::AnimationCurve::Linear);
    ui::View::setAnimationWillStart([&](const std::string& id) { stops.push_back("start " + id); });
    ui::View::setAnimationDidStop(
        [&](const std::string& id, bool finished) { stops.push_back(id + (finished ? " done" : " cut")); });
    view->setCenter({150, 125});
    view->setTransform(gfx::AffineTransform::makeScale(2, 2));
    ui::View::commitAnimations();
    advanceBy(0.25);
    // Halfway through, the centre has gone from 50 to 100 on its way to 150, and the scale is
    // midway between 1 and 2.
    EXPECT_NEAR(view->layer()->presentation().position.x, 100, 1e-9);
    EXPECT_NEAR(view->layer()->presentation().transform.a, 1.5, 1e-9);
    advanceBy(0.25);
    EXPECT_THAT(stops, ElementsAre("start slideIn", "slideIn done"));
}

TEST_F(AnimationTest, WithoutAnimationsOrDurationChangesAreImmediateAndCompletionStillRuns) {
    int completions = 0;
    ui::View::setAnimationsEnabled(false);
    // Adding the flag counts only completions that report true, so the total of 2 also shows that
    // neither call was reported as interrupted.
    ui::View::animate(
        1.0, [&] { view->setAlpha(0.5); }, [&](bool f) { completions += f; });
    ui::View::setAnimationsEnabled(true);
    ui::View::animate(
        0, [&] { view->setAlpha(0.2); }, [&](bool f) { completions += f; });
    // This inner animation has no completion and so adds nothing to the count; its duration of 1
    // is ignored and 0.1 shows at once.
    ui::View::performWithoutAnimation([&] { ui::View::animate(1.0, [&] { view->setAlpha(0.1); }); });
    EXPECT_DOUBLE_EQ(shownAlpha(), 0.1);
    EXPECT_FALSE(view->layer()->hasAnimations());
    EXPECT_EQ(completions, 0) << "completion comes from the run loop";
    runUntilIdle();
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(ui::View::areAnimationsEnabled());
}

TEST_F(AnimationTest, SubviewsResizedByAutoresizingAnimateWithTheirSuperview) {
    auto child = ui::View::create(Rect(0, 0, 100, 50));
    // The superview grows by 200 and the child takes all of it, going from 100 to 300. Its frame
    // changes inside the animation block, so at half time it shows 200.
    child->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    view->addSubview(child);
    ui::View::animate(1.0, 0, ui::AnimationOptionCurveLinear, [&] { view->setFrame(Rect(0, 100, 300, 50)); });
    EXPECT_EQ(child->frame(), Rect(0, 0, 300, 50));
    advanceBy(0.5);
    EXPECT_NEAR(child->layer()->presentation().frame().width(), 200, 1e-9);
}

// --- Layer animations

class Stops : public ui::AnimationDelegate {
public:
    std::vector<std::string> events;
    void animationDidStart(const ui::Animation&) override { events.push_back("start"); }
    void animationDidStop(const ui::Animation&, bool finished) override {
        events.push_back(finished ? "stop finished" : "stop interrupted");
    }
};

TEST_F(AnimationTest, BasicLayerAnimationFillsForwardsUntilRemovedByKey) {
    auto delegate = std::make_shared<Stops>();
    auto pulse = ui::BasicAnimation::create("transform.scale");
    pulse->setFromValue(1.0);
    pulse->setToValue(2.0);
    pulse->setDuration(0.5);
    // Filling forwards holds the end value, but only while the animation stays on the layer, so
    // removal on completion has to be switched off as well.
    pulse->setFillMode(ui::FillMode::Forwards);
    pulse->setRemovedOnCompletion(false);
    pulse->setDelegate(delegate);
    view->layer()->addAnimation(pulse, "pulse");
    pulse->setToValue(10.0); // the layer kept its own copy

    runUntilIdle();
    EXPECT_THAT(delegate->events, ElementsAre("start"));
    advanceBy(0.25);
    // Half of the 0.5 seconds brings the scale to 1.5 of the 2 it was added with. The later
    // setToValue(10) would have given 5.5.
    EXPECT_NEAR(ui::TransformParts::of(view->layer()->presentation().transform).scaleX, 1.5, 1e-9);
    advanceBy(1);
    EXPECT_NEAR(ui::TransformParts::of(view->layer()->presentation().transform).scaleY, 2, 1e-9);
    EXPECT_TRUE(view->transform().isIdentity()) << "the model never moves";
    EXPECT_THAT(view->layer()->animationKeys(), ElementsAre("pulse"));
    EXPECT_THAT(delegate->events, ElementsAre("start", "stop finished"));

    // This animation has already reported its stop, so removing it only lets the model show again.
    view->layer()->removeAnimation("pulse");
    runUntilIdle();
    EXPECT_TRUE(view->layer()->presentation().transform.isIdentity());
    EXPECT_THAT(delegate->events, ElementsAre("start", "stop finished")) << "no second stop";
}

TEST_F(AnimationTest, AddingUnderAKeyInUseStopsTheOldAnimation) {
    auto first = std::make_shared<Stops>(), second = std::make_shared<Stops>();
    auto spin = ui::BasicAnimation::create("transform.rotation.z");
    spin->setToValue(2 * std::numbers::pi);
    spin->setDuration(1);
    spin->setRepeatCount(ui::kRepeatForever);
    spin->setDelegate(first);
    view->layer()->addAnimation(spin, "spin");
    advanceBy(0.25);
    // A quarter of a second into a full turn per second is a quarter turn.
    EXPECT_NEAR(ui::TransformParts::of(view->layer()->presentation().transform).rotation, std::numbers::pi / 2, 1e-9);
    // Affects only the next addition: the running copy keeps the first delegate, which is why the
    // interruption is reported there.
    spin->setDelegate(second);
    view->layer()->addAnimation(spin, "spin");
    runUntilIdle();
    EXPECT_THAT(first->events, ElementsAre("start", "stop interrupted"));
    EXPECT_THAT(second->events, ElementsAre("start"));
    EXPECT_EQ(view->layer()->animationKeys().size(), 1u);
}

TEST_F(AnimationTest, KeyframesFollowTheirKeyTimes) {
    auto blink = ui::KeyframeAnimation::create("opacity");
    blink->setValues({0.0, 1.0, 0.5});
    blink->setKeyTimes({0, 0.2, 1});
    blink->setDuration(1);
    view->layer()->addAnimation(blink, "blink");
    // Each pair is a clock step and the value expected after it; the steps add up to 0.1, 0.2, 0.6
    // and 0.9. At 0.6 the time is midway between the keys at 0.2 and 1, giving 0.75; at 0.9 it is
    // 7/8 of the way, giving 1 - 0.5 * 7/8 = 0.5625.
    const std::pair<double, double> steps[] = {{0.1, 0.5}, {0.1, 1.0}, {0.4, 0.75}, {0.3, 0.5625}};
    for (auto [step, expected] : steps) {
        advanceBy(step);
        EXPECT_NEAR(shownAlpha(), expected, 1e-9);
    }
    advanceBy(0.2);
    EXPECT_DOUBLE_EQ(shownAlpha(), 1) << "removed at the end: the model shows";

    // Without key times the three values share the duration equally, so 0.6 falls in the second
    // third and shows 1. Linear steps between evenly spaced keys would give 0.9.
    blink->setCalculationMode(ui::CalculationMode::Discrete);
    blink->setKeyTimes({});
    view->layer()->addAnimation(blink, "blink");
    advanceBy(0.6);
    EXPECT_DOUBLE_EQ(shownAlpha(), 1.0);
}

TEST_F(AnimationTest, GroupsRunTheirMembersOnTheGroupsTimeAndRepeat) {
    auto scale = ui::BasicAnimation::create("transform.scale");
    scale->setFromValue(1.0);
    scale->setToValue(3.0);
    scale->setDuration(1);
    auto fade = ui::BasicAnimation::create("opacity");
    fade->setFromValue(0.0);
    fade->setToValue(1.0);
    fade->setDuration(0.5);
    // Counted on the group's time, so the fade fills the second half of each pass. At 0.75 it is
    // halfway and shows 0.5.
    fade->setBeginTime(0.5);
    auto group = ui::AnimationGroup::create();
    group->setAnimations({scale, fade});
    group->setDuration(1);
    group->setRepeatCount(2);
    int stops = 0;
    // Belongs to the group, so it is called once after both passes, not once for each pass or
    // member.
    group->setDidStop([&](bool finished) { stops += finished; });
    view->layer()->addAnimation(group, "");

    advanceBy(0.25);
    EXPECT_NEAR(ui::TransformParts::of(view->layer()->presentation().transform).scaleX, 1.5, 1e-9);
    EXPECT_DOUBLE_EQ(shownAlpha(), 1) << "the fade has not begun";
    advanceBy(0.5);
    EXPECT_NEAR(shownAlpha(), 0.5, 1e-9);
    // 1.25 seconds in all, which is 0.25 into the second pass, so the scale is back at 1.5.
    advanceBy(0.5); // second pass
    EXPECT_NEAR(ui::TransformParts::of(view->layer()->presentation().transform).scaleX, 1.5, 1e-9);
    EXPECT_EQ(stops, 0);
    advanceBy(0.75);
    EXPECT_EQ(stops, 1);
}

TEST_F(AnimationTest, PlainLayersAnimateImplicitlyOnceTheyHaveBeenShown) {
    auto icon = ui::Layer::create();
    window->layer()->addSublayer(icon);
    icon->setFrame(Rect(10, 10, 20, 20)); // set up in the turn it was added: no animation
    icon->setOpacity(0.5);
    EXPECT_FALSE(icon->hasAnimations());
    // Ends the turn in which the layer was added; from here on its changes animate by themselves.
    runUntilIdle();

    // Made outside any explicit transaction, so it runs for the default duration and the old 0.5
    // still shows at first.
    icon->setOpacity(1);
    EXPECT_DOUBLE_EQ(icon->presentation().opacity, 0.5);
    advanceBy(ui::Transaction::kDefaultDuration);
    EXPECT_DOUBLE_EQ(icon->presentation().opacity, 1);

    bool completed = false;
    ui::Transaction::begin();
    ui::Transaction::setAnimationDuration(0.18);
    ui::Transaction::setAnimationTimingFunction(ui::TimingFunction::linear());
    ui::Transaction::setCompletionBlock([&] { completed = true; });
    icon->setTransform(gfx::AffineTransform::makeRotation(std::numbers::pi));
    ui::Transaction::commit();
    advanceBy(0.09);
    // Half of the 0.18 seconds gives a quarter turn. The absolute value is taken because a half
    // turn can be reached in either direction.
    EXPECT_NEAR(std::fabs(ui::TransformParts::of(icon->presentation().transform).rotation), std::numbers::pi / 2, 1e-6);
    EXPECT_FALSE(completed);
    advanceBy(0.09);
    EXPECT_TRUE(completed);

    ui::Transaction::begin();
    // Turns implicit animation off for this transaction only, so the new position shows at once.
    ui::Transaction::setDisableActions(true);
    icon->setPosition({100, 100});
    ui::Transaction::commit();
    EXPECT_EQ(icon->presentation().position, gfx::Point(100, 100));
    EXPECT_FALSE(icon->hasAnimations());

    view->layer()->setOpacity(0.3); // a view's own layer never animates by itself
    EXPECT_DOUBLE_EQ(shownAlpha(), 0.3);
}

TEST_F(AnimationTest, ATransactionWithoutAnimationsCompletesFromTheRunLoop) {
    int completions = 0;
    ui::Transaction::begin();
    ui::Transaction::setCompletionBlock([&] { ++completions; });
    ui::Transaction::commit();
    // Even with nothing to animate the block is not run inside commit(); it waits for the loop.
    EXPECT_EQ(completions, 0);
    runUntilIdle();
    EXPECT_EQ(completions, 1);
}

TEST_F(AnimationTest, ALayerThatGoesAwayStopsItsAnimations) {
    auto delegate = std::make_shared<Stops>();
    auto fade = ui::BasicAnimation::create("opacity");
    fade->setToValue(0.0);
    fade->setDelegate(delegate);
    view->layer()->addAnimation(fade, "fade");
    view->removeFromSuperview();
    // Drops the last reference held here after the window has let the view go. The loop has not
    // turned since the animation was added, so no "start" was reported, only the interrupted stop.
    view.reset();
    runUntilIdle();
    EXPECT_THAT(delegate->events, ElementsAre("stop interrupted"));
}

} // namespace
