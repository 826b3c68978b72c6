// Scroll views: the motion formulas, drags and releases stepped frame by frame on the manual clock
// (deceleration, bounce, paging snap), the run loop's tracking mode, the rules for touches on the content,
// nested scroll views, zooming, scrolling to the top and the indicators.
#include "platform/ui/ScrollView.h"
#include "platform/base/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Event.h"
#include "platform/ui/Snapshot.h"
#include "tests/platform/ui/UiFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using gfx::Point;
using gfx::Rect;
using gfx::Size;
using testing::ElementsAre;
using ui::ScrollPhysics;
using ui::ScrollView;

// Checks scroll behaviour at two levels against the same expected curves. The formula tests build
// motion objects and read them at chosen times, with no window involved. The tests on screen share
// a fixture holding a 320 by 480 scroll view with 2000 points of content, feed it touches through
// input(), and step time with advanceBy or input().wait. Their expected offsets come from
// decelerated and sprung, which restate the formulas here so that a change in the physics shows up
// as a difference. Delegate callbacks collect in a journal object, while content views write their
// touches through a global pointer that the fixture sets and clears.
constexpr double kFrame = 1.0 / ui::DisplayLink::kRefreshRate;

// Offset of a deceleration from x0 with velocity v0 (points per second) after t seconds, at the normal rate.
double decelerated(double x0, double v0, double t, double rate = ScrollView::kDecelerationRateNormal) {
    // The rate is a factor per millisecond, so its logarithm times 1000 is the decay per second:
    // about -2.002 for 0.998. The offset is the integral of v0 * exp(k * t); as t grows it
    // approaches x0 - v0 / k, which is 499.5 points of travel for 1000 points per second. A rate
    // of exactly 1 would make k zero and the division meaningless.
    const double k = 1000 * std::log(rate);
    return x0 + v0 * (std::exp(k * t) - 1) / k;
}

// A critically damped spring: the start offset from the target decays without oscillating. The
// factor v0 + w * a is what makes the speed at t = 0 come out as v0, because the derivative of the
// exponential takes w * a away again.
double sprung(double x0, double v0, double target, double t) {
    const double w = ScrollPhysics::kBounceStiffness;
    const double a = x0 - target;
    return target + (a + (v0 + w * a) * t) * std::exp(-w * t);
}

// ===== The formulas alone

TEST(ScrollPhysicsTest, DecelerationFollowsTheRatePerMillisecond) {
    // The edges at 0 and 5000 lie well outside the travel, which ends near 599.5, so this motion
    // is a pure deceleration and bouncing plays no part.
    const auto m = ScrollPhysics::Motion::decelerate(100, 1000, 0.998, 0, 5000, true);
    for (double t : {0.0, 0.1, 0.5, 1.0}) {
        EXPECT_NEAR(m.at(t).position, decelerated(100, 1000, t), 1e-9) << t;
        // The velocity must be the derivative of the position; after 0.5 s it is 1000 * 0.998^500,
        // about 367 points per second. A spring that takes over at an edge depends on this value.
        EXPECT_NEAR(m.at(t).velocity, 1000 * std::pow(0.998, 1000 * t), 1e-6) << t;
    }
    // It stops with less than half a point of travel left, exactly at its limit.
    const double limit = 100 + 1000 / (-1000 * std::log(0.998));
    EXPECT_NEAR(m.endPosition(), limit, 1e-9);
    // The travel left is 499.5 * exp(-2.002 * t): about 0.55 points at 3.4 s and 0.45 at 3.5 s, so
    // the half-point threshold falls between the two samples. The position then jumps over that
    // remainder, hence the exact comparison with the limit.
    EXPECT_FALSE(m.at(3.4).finished);
    EXPECT_TRUE(m.at(3.5).finished);
    EXPECT_EQ(m.at(3.5).position, limit);
    // The fast rate goes a fifth as far.
    EXPECT_NEAR(ScrollPhysics::Motion::decelerate(0, 1000, 0.99, 0, 5000, true).endPosition(),
                1000 / (-1000 * std::log(0.99)), 1e-9);
}

// Rates strictly between 0 and 1 pass unchanged. Rates of 1 or more and NaN fall back to the
// normal rate, and negative ones become 0, which gives a motion that is already at rest. NaN needs
// its own case because every ordering comparison with it is false.
TEST(ScrollPhysicsTest, StoredRatesBecomeUsableRates) {
    EXPECT_EQ(ScrollPhysics::effectiveRate(0.998), 0.998);
    EXPECT_EQ(ScrollPhysics::effectiveRate(0.99), 0.99);
    EXPECT_EQ(ScrollPhysics::effectiveRate(0.85), 0.85);
    EXPECT_EQ(ScrollPhysics::effectiveRate(3.0), ScrollPhysics::kDecelerationRateNormal) << "would speed up";
    EXPECT_EQ(ScrollPhysics::effectiveRate(1.0), ScrollPhysics::kDecelerationRateNormal) << "would never stop";
    EXPECT_EQ(ScrollPhysics::effectiveRate(std::nan("")), ScrollPhysics::kDecelerationRateNormal);
    EXPECT_EQ(ScrollPhysics::effectiveRate(0), 0);
    EXPECT_EQ(ScrollPhysics::effectiveRate(-2), 0);
    EXPECT_TRUE(ScrollPhysics::Motion::decelerate(10, 5000, 0, 0, 100, true).isRest()) << "rate 0 stops at once";
    // At this speed the whole travel would be 0.5 / 2.002, about a quarter of a point, which is
    // less than the remainder at which a running deceleration stops.
    EXPECT_TRUE(ScrollPhysics::Motion::decelerate(10, 0.5, 0.998, 0, 100, true).isRest()) << "too slow to move";
}

TEST(ScrollPhysicsTest, AnEdgeStopsOrBouncesTheDeceleration) {
    // 1000 points per second from 0 would travel 499.5 points; the edge at 100 comes first.
    const auto stop = ScrollPhysics::Motion::decelerate(0, 1000, 0.998, 0, 100, false);
    const double k = 1000 * std::log(0.998);
    // Solves 100 = 1000 * (exp(k * t) - 1) / k for t, about 0.112 s. The argument of the logarithm
    // is 0.8 here; it stays positive only while the edge is nearer than the 499.5 points the
    // motion could travel.
    const double edgeTime = std::log(1 + 100 * k / 1000) / k;
    EXPECT_NEAR(stop.at(edgeTime - 0.001).position, decelerated(0, 1000, edgeTime - 0.001), 1e-9);
    // Without bouncing the motion ends on the edge itself, so the position is compared exactly and
    // the motion already counts as finished a millisecond later.
    EXPECT_EQ(stop.at(edgeTime + 0.001).position, 100);
    EXPECT_TRUE(stop.at(edgeTime + 0.001).finished);

    const auto bounce = ScrollPhysics::Motion::decelerate(0, 1000, 0.998, 0, 100, true);
    // In an exponential decay the speed falls linearly with distance, by 2.002 per point, so 1000
    // has dropped to about 800 after 100 points. The spring must start with this speed, or the
    // movement would show a jolt at the edge.
    const double edgeVelocity = 1000 + 100 * k;
    // The spring's own clock starts when the edge is reached, so its time is added to edgeTime. It
    // starts on its target, which leaves target + v * t * exp(-w * t); the derivative of that is
    // zero at t = 1 / w, the middle sample.
    for (double after : {0.01, 1 / ScrollPhysics::kBounceStiffness, 0.2}) {
        EXPECT_NEAR(bounce.at(edgeTime + after).position, sprung(100, edgeVelocity, 100, after), 1e-9);
    }
    // The overshoot peaks at v / (w e) after 1 / w, then the spring settles exactly on the edge.
    EXPECT_NEAR(bounce.at(edgeTime + 1 / ScrollPhysics::kBounceStiffness).position,
                100 + edgeVelocity / (ScrollPhysics::kBounceStiffness * std::exp(1)), 1e-9);
    EXPECT_EQ(bounce.at(edgeTime + 2).position, 100);
    EXPECT_TRUE(bounce.at(edgeTime + 2).finished);
    // The end position is the edge, neither the furthest point of the overshoot nor the 499.5
    // points the deceleration would have reached alone.
    EXPECT_EQ(bounce.endPosition(), 100);
}

TEST(ScrollPhysicsTest, ASpringNeverCrossesItsTarget) {
    // Released 50 points past the edge while flung back hard: the return is limited to the spring's own.
    const auto m = ScrollPhysics::Motion::spring(-50, 5000, 0);
    // By the formula in sprung, a start 50 points below the target crosses it whenever v0 + w * a
    // is positive, that is for speeds above 50 times the stiffness. The samples check that the
    // motion stays on its own side whatever speed it was given.
    for (double t = 0; t < 2; t += 0.01) {
        EXPECT_LE(m.at(t).position, 0) << t;
    }
    EXPECT_EQ(m.at(2).position, 0);
    const auto ease = ScrollPhysics::Motion::ease(90, 0, 0.3);
    // A cubic ease-out: at a third of the duration 1 - (2/3)^3 = 0.704 of the way is done, which
    // leaves about 26.7 of the 90 points.
    EXPECT_NEAR(ease.at(0.1).position, 90 - 90 * (1 - std::pow(1 - 0.1 / 0.3, 3)), 1e-9);
    EXPECT_EQ(ease.at(0.3).position, 0);
    EXPECT_TRUE(ease.at(0.3).finished);
}

// ===== Scroll views on screen

std::vector<std::string>* scrollJournal = nullptr;

// Scroll notifications go into offsets and the other recorded callbacks into calls, so a test can
// compare the exact order of events without an entry per frame in between. Several entries also
// append the scroll view's state as it was during the callback, which pins down whether the state
// changes before or after the delegate hears of it.
struct Journal : ui::ScrollViewDelegate {
    std::vector<std::string> calls;
    std::vector<Point> offsets; // at each didScroll
    // Null unless a test sets it, and then handed out as the view to zoom.
    std::shared_ptr<ui::View> zoomView;
    bool allowTop = true;
    // Runs inside the callback, after the offset has been recorded, so a test can change the
    // scroll view in the middle of a motion.
    std::function<void(ScrollView&)> onScroll;
    std::function<void(ScrollView&)> onEndDragging;

    void scrollViewDidScroll(ScrollView& s) override {
        offsets.push_back(s.contentOffset());
        if (onScroll) {
            onScroll(s);
        }
    }
    void scrollViewWillBeginDragging(ScrollView& s) override {
        calls.push_back(std::string("willBeginDragging") + (s.isDragging() ? " dragging" : ""));
    }
    void scrollViewDidEndDragging(ScrollView& s, bool decelerate) override {
        // The hook runs before the entry is written, so the flags in the entry describe the scroll
        // view after anything the hook changed.
        if (onEndDragging) {
            onEndDragging(s);
        }
        // The expected entry for a fling is "didEndDragging decelerate decelerating": by the time
        // of this callback dragging is already false and decelerating already true, although
        // willBeginDecelerating is reported later.
        calls.push_back(std::string("didEndDragging ") + (decelerate ? "decelerate" : "stop") +
                        (s.isDragging() ? " dragging" : "") + (s.isDecelerating() ? " decelerating" : ""));
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { calls.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView& s) override {
        calls.push_back(std::string("didEndDecelerating") + (s.isDecelerating() ? " decelerating" : ""));
    }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { calls.push_back("didEndScrollingAnimation"); }
    std::shared_ptr<ui::View> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
    void scrollViewWillBeginZooming(ScrollView&, ui::View*) override { calls.push_back("willBeginZooming"); }
    void scrollViewDidEndZooming(ScrollView&, ui::View*, double scale) override {
        // std::to_string prints six decimals, so four characters give "2.00". This keeps two
        // decimals only for scales below 10.
        calls.push_back("didEndZooming " + std::to_string(scale).substr(0, 4));
    }
    bool scrollViewShouldScrollToTop(ScrollView&) override { return allowTop; }
    void scrollViewDidScrollToTop(ScrollView&) override { calls.push_back("didScrollToTop"); }
};

// Writes its touches into the journal.
class ScrollRecording : public ui::View {
public:
    ScrollRecording(const Rect& frame, std::string name) : View(frame), name_(std::move(name)) {}
    // The handlers don't call the base class, so a touch ends here instead of going on up the
    // chain. The journal pointer is used without a check, which ties these views to a running
    // fixture.
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { scrollJournal->push_back(name_ + " began"); }
    void touchesMoved(const ui::TouchSet&, const ui::Event&) override { scrollJournal->push_back(name_ + " moved"); }
    void touchesEnded(const ui::TouchSet&, const ui::Event&) override { scrollJournal->push_back(name_ + " ended"); }
    void touchesCancelled(const ui::TouchSet&, const ui::Event&) override {
        scrollJournal->push_back(name_ + " cancelled");
    }

private:
    std::string name_;
};

class ScrollViewTest : public testsupport::UiTest {
protected:
    std::vector<std::string> touches;
    std::shared_ptr<ui::Window> window = showKeyWindow();
    std::shared_ptr<ScrollView> scroll = ScrollView::create(Rect(0, 0, 320, 480));
    std::shared_ptr<Journal> delegate = std::make_shared<Journal>();

    ScrollViewTest() {
        // The pointer refers to a member of this fixture, so the destructor has to reset it or it
        // would outlive the vector.
        scrollJournal = &touches;
        // With a view 480 points high the largest vertical offset is 2000 - 480 = 1520, a number
        // many tests rely on. The content is exactly as wide as the view, so nothing scrolls
        // sideways.
        scroll->setContentSize({320, 2000});
        scroll->setDelegate(delegate);
        window->addSubview(scroll);
    }
    ~ScrollViewTest() override { scrollJournal = nullptr; }

    double y() const { return scroll->contentOffset().y; }
    double x() const { return scroll->contentOffset().x; }
    // Frames until the motion ends (at most `limit` seconds).
    void settle(double limit = 5) {
        // Steps one frame at a time because the state is looked at after each step; it returns at
        // once if nothing is moving. Springs and paging snaps count as decelerating and are waited
        // for too. Reaching the limit isn't reported, so callers check the final offset.
        for (double t = 0; t < limit && scroll->isDecelerating(); t += kFrame) {
            advanceBy(kFrame);
        }
    }
};

TEST_F(ScrollViewTest, ADragAndFlingGiveTheDocumentedOffsetsPerFrame) {
    // Up by 200 points in 0.2 s: the content follows from the first move (past the 10-point threshold), so it
    // moves 180 points; the finger leaves at 1000 points per second.
    input().drag({160, 400}, {160, 200}, 0.2, 10);
    // Ten moves of 20 points each: the first one only starts the drag and becomes its base, the
    // other nine move the content.
    EXPECT_EQ(y(), 180);
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_TRUE(scroll->isDecelerating());
    EXPECT_EQ(loop().mode(), base::RunLoopMode::Tracking);
    for (int frame = 1; frame <= 3; ++frame) {
        advanceBy(kFrame);
        EXPECT_NEAR(y(), decelerated(180, 1000, frame * kFrame), 1e-6) << "frame " << frame;
    }
    settle();
    EXPECT_NEAR(y(), 180 + 1000 / (-1000 * std::log(ScrollView::kDecelerationRateNormal)), 1e-6);
    EXPECT_FALSE(scroll->isDecelerating());
    // The loop has to leave Tracking when the motion ends, not when the finger lifts, otherwise
    // timers of the default mode would stay held back.
    EXPECT_EQ(loop().mode(), base::RunLoopMode::Default);
    EXPECT_THAT(delegate->calls, ElementsAre("willBeginDragging dragging", "didEndDragging decelerate decelerating",
                                             "willBeginDecelerating", "didEndDecelerating"));
    // Every frame told the delegate; the offsets only grew.
    EXPECT_GT(delegate->offsets.size(), 100u);
    // is_sorted accepts equal neighbours, so a frame that repeats an offset passes; only a step
    // backwards fails.
    EXPECT_TRUE(
        std::is_sorted(delegate->offsets.begin(), delegate->offsets.end(), [](Point a, Point b) { return a.y < b.y; }));
}

TEST_F(ScrollViewTest, ASlowReleaseStopsWhereTheFingerLeft) {
    // The last argument keeps the finger still for 0.3 s before it lifts, which uses up the
    // release speed. The distance is again nine tenths of the finger's: 90 of 100 points.
    input().drag({160, 400}, {160, 300}, 0.5, 10, 0.3);
    EXPECT_EQ(y(), 90);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(loop().mode(), base::RunLoopMode::Default);
    EXPECT_THAT(delegate->calls, ElementsAre("willBeginDragging dragging", "didEndDragging stop"));
}

TEST_F(ScrollViewTest, PullingPastTheTopRubberBandsAndSpringsBack) {
    // 180 points of finger past the top give 90 points of content.
    input().drag({160, 100}, {160, 300}, 0.5, 10, 0.3);
    EXPECT_EQ(y(), -90);
    EXPECT_TRUE(scroll->isDecelerating()) << "the spring back counts as deceleration";
    for (int frame = 1; frame <= 3; ++frame) {
        advanceBy(kFrame);
        // The finger rested before lifting, so the spring starts with speed 0 at -90 and its
        // target is the top edge, 0.
        EXPECT_NEAR(y(), sprung(-90, 0, 0, frame * kFrame), 1e-6) << "frame " << frame;
    }
    settle();
    EXPECT_EQ(y(), 0);
    EXPECT_THAT(delegate->calls, ElementsAre("willBeginDragging dragging", "didEndDragging decelerate decelerating",
                                             "willBeginDecelerating", "didEndDecelerating"));
}

TEST_F(ScrollViewTest, ChangesOfInsetsAndContentDuringTheMotionCount) {
    // A pull-to-refresh header keeps its room: the spring goes to the new top.
    delegate->onEndDragging = [](ScrollView& s) {
        // The offset at release is -90, so the condition holds and the top inset moves the
        // smallest offset from 0 to -60. This happens inside didEndDragging, so the spring has to
        // take its target from the insets as they are after the callback.
        if (s.contentOffset().y <= -65) {
            s.setContentInset({60, 0, 0, 0});
        }
    };
    input().drag({160, 100}, {160, 300}, 0.5, 10, 0.3);
    settle();
    EXPECT_EQ(y(), -60);
    // Rows loaded while flinging towards the end: no bounce at the old end.
    delegate->onEndDragging = nullptr;
    scroll->setContentInset({});
    scroll->setContentOffset({0, 1400});
    delegate->onScroll = [](ScrollView& s) {
        // The size check makes the content grow once; without it each later scroll callback would
        // set the size again.
        if (s.contentOffset().y > 1500 && s.contentSize().height < 3000) {
            s.setContentSize({320, 3000});
        }
    };
    // The first half of the test moved down to -90 and back, which would fail the check for rising
    // offsets.
    delegate->offsets.clear();
    input().wait(1);
    input().drag({160, 400}, {160, 300}, 0.1, 10);
    settle();
    // Released at 1400 + 90 with 1000 points per second, the fling travels 499.5 points to about
    // 1989.5. That is past the old end at 1520 but inside the new one at 3000 - 480 = 2520.
    EXPECT_NEAR(y(), 1490 + 1000 / (-1000 * std::log(ScrollView::kDecelerationRateNormal)), 0.01);
    EXPECT_TRUE(std::is_sorted(delegate->offsets.begin(), delegate->offsets.end(), [](Point a, Point b) {
        return a.y < b.y;
    })) << "straight on, never back";
}

TEST_F(ScrollViewTest, AFlingIntoTheEndOvershootsAndSettlesOnTheEdge) {
    for (bool bounces : {true, false}) {
        scroll->setBounces(bounces);
        scroll->setContentOffset({0, 1400});
        delegate->offsets.clear();
        input().wait(1);
        input().drag({160, 400}, {160, 300}, 0.1, 10); // 90 points at 1000 per second, 30 points from the end
        // The expected overshoot is worked out from exactly this release point, so the test stops
        // here if the drag gave another one.
        ASSERT_EQ(y(), 1490);
        settle();
        double highest = 0;
        for (Point p : delegate->offsets) {
            highest = std::max(highest, p.y);
        }
        EXPECT_EQ(y(), 1520) << "max offset " << bounces;
        if (bounces) {
            const double k = 1000 * std::log(ScrollView::kDecelerationRateNormal);
            // Over the last 30 points the speed drops by 30 * 2.002, from 1000 to about 940 points
            // per second.
            const double edgeVelocity = 1000 + 30 * k;
            // The offsets are samples taken once per frame, so the highest one can lie beside the
            // true peak; the tolerance of half a point allows for that.
            EXPECT_NEAR(highest, 1520 + edgeVelocity / (ScrollPhysics::kBounceStiffness * std::exp(1)), 0.5);
        } else {
            EXPECT_EQ(highest, 1520);
        }
    }
}

TEST_F(ScrollViewTest, PagingSnapsToAPageAtMostOneAway) {
    scroll->setContentSize({960, 480});
    scroll->setPagingEnabled(true);
    struct Case {
        // Pages are 320 points wide and the content holds three, numbered from 0. A negative dx
        // moves the finger left and the content on to a later page; page is where the snap should
        // end.
        double startPage;
        double dx; // finger movement
        double duration;
        double hold;
        double page;
    };
    // With no speed the halfway mark at 160 points decides: 90 points go back and 180 go on. With
    // speed the direction decides, so 54 points at 600 per second are enough for a turn. The last
    // case pulls past page 2 and has to return to it.
    const Case cases[] = {
        {0, -100, 0.5, 0.3, 0},                        // 90 points, no speed: back to the nearest page
        {0, -200, 0.5, 0.3, 1},                        // 180 points: past the middle
        {0, -60, 0.1, 0, 1},                           // a flick turns the page
        {1, 60, 0.1, 0, 0},     {0, -300, 0.05, 0, 1}, // a hard fling still turns one page
        {2, -100, 0.1, 0, 2},                          // nothing beyond the last page
    };
    for (const Case& c : cases) {
        scroll->setContentOffset({c.startPage * 320, 0});
        input().wait(1);
        input().drag({200, 200}, {200 + c.dx, 200}, c.duration, 10, c.hold);
        const double released = x();
        // If the finger leaves the content exactly on its page there is nothing to animate, so the
        // check of the first frame would not apply.
        if (c.page * 320 != released) {
            EXPECT_TRUE(scroll->isDecelerating());
            advanceBy(kFrame);
            // The snap is a cubic ease-out over a fixed duration, whatever the release speed; u is
            // the share of that duration one frame takes up.
            const double u = kFrame / ScrollView::kPagingSnapDuration;
            EXPECT_NEAR(x(), released + (c.page * 320 - released) * (1 - std::pow(1 - u, 3)), 1e-6)
                << "case " << (&c - cases);
        }
        settle();
        EXPECT_EQ(x(), c.page * 320) << "case " << (&c - cases);
        EXPECT_EQ(y(), 0);
    }
}

TEST_F(ScrollViewTest, DefaultModeTimersWaitWhileTheContentMoves) {
    int defaultFires = 0;
    int commonFires = 0;
    base::Timer defaultTimer;
    base::Timer commonTimer;
    defaultTimer.start(0.05, true, [&] { ++defaultFires; });
    commonTimer.start(
        0.05, true, [&] { ++commonFires; }, base::RunLoopMode::Common);
    input().down({160, 400});
    // Twenty points exceed the drag threshold, so this move starts the drag and with it the
    // tracking mode.
    input().move({160, 380});
    ASSERT_TRUE(scroll->isDragging());
    // The repeating timer is due every 0.05 s, so its tenth fire comes at 0.5 s and the eleventh
    // at 0.55 s. The wait ends between them, which makes the count exact.
    input().wait(0.52);
    EXPECT_EQ(defaultFires, 0);
    EXPECT_EQ(commonFires, 10);
    input().move({160, 340});
    // Time has to pass between the last moves for the finger to have a speed at release; the
    // assertion on isDecelerating guards this.
    input().wait(0.02);
    input().move({160, 300});
    input().up();
    ASSERT_TRUE(scroll->isDecelerating());
    input().wait(0.5);
    EXPECT_EQ(defaultFires, 0) << "still decelerating";
    settle();
    input().wait(0.1);
    EXPECT_GE(defaultFires, 1) << "the missed fires come as one once the loop is back in Default";
    // At least twenty fires fell due while the content moved. They may count as one, and the final
    // 0.1 s leaves room for two regular ones.
    EXPECT_LE(defaultFires, 3);
}

TEST_F(ScrollViewTest, ContentTouchRules) {
    // What the content hears, and whether the content scrolled, for a finger that goes down on it.
    enum class Content { Plain, Button };
    struct Case {
        const char* name;
        Content content;
        bool delays;
        bool cancels;
        double holdBeforeMove; // seconds before the finger moves (or lifts)
        double move;           // points up; 0 is a tap
        // What the content records, without the leading space; an empty list means that it never
        // learned of the finger.
        std::vector<std::string> heard;
        bool scrolled;
    };
    // A finger held for 0.2 s outlasts the content delay, one held for 0.05 s doesn't. A quick tap
    // is still delivered when the finger lifts. A button that already has the touch keeps it even
    // though cancelling is on, so the content stays put; a quick drag reaches the scroll view
    // before the button hears anything.
    const std::vector<Case> cases = {
        {"quick tap", Content::Plain, true, true, 0.05, 0, {"began", "ended"}, false},
        {"quick drag", Content::Plain, true, true, 0.05, 100, {}, true},
        {"held then dragged", Content::Plain, true, true, 0.2, 100, {"began", "cancelled"}, true},
        {"held button then dragged", Content::Button, true, true, 0.2, 100, {"down"}, false},
        {"quick drag over a button", Content::Button, true, true, 0.05, 100, {}, true},
        {"no delay", Content::Plain, false, true, 0, 100, {"began", "cancelled"}, true},
        {"no cancel", Content::Plain, true, false, 0.2, 100, {"began", "moved", "moved", "ended"}, false},
    };
    for (const Case& c : cases) {
        touches.clear();
        scroll->setContentOffset({0, 0});
        scroll->setDelaysContentTouches(c.delays);
        scroll->setCanCancelContentTouches(c.cancels);
        std::shared_ptr<ui::View> content;
        if (c.content == Content::Plain) {
            // The empty name makes entries such as " began"; the button's targets write the same
            // leading space, so one substr(1) below serves both kinds of content.
            content = std::make_shared<ScrollRecording>(Rect(0, 100, 320, 300), "");
        } else {
            auto button = ui::Button::create(Rect(0, 100, 320, 300));
            button->addTarget(this, ui::ControlEventTouchDown, [&](ui::Control&) { touches.push_back(" down"); });
            // No case expects a cancel from the button; it is recorded so that an unwanted one
            // makes the comparison fail.
            button->addTarget(this, ui::ControlEventTouchCancel, [&](ui::Control&) { touches.push_back(" cancel"); });
            content = button;
        }
        scroll->addSubview(content);
        input().down({160, 300});
        input().wait(c.holdBeforeMove);
        if (c.move > 0) {
            // Two moves are needed: the first 50 points only start the drag, the second 50 scroll.
            // With a single move the offset would stay 0 and look like no scrolling.
            input().move({160, 300 - c.move / 2});
            input().move({160, 300 - c.move});
        }
        input().up();
        settle();
        input().wait(1);
        std::vector<std::string> heard;
        for (const auto& t : touches) {
            heard.push_back(t.substr(1));
        }
        EXPECT_EQ(heard, c.heard) << c.name;
        EXPECT_EQ(y() != 0, c.scrolled) << c.name;
        // The cases share one scroll view, and content left behind would lie in the same place as
        // that of the next case.
        content->removeFromSuperview();
    }
}

TEST_F(ScrollViewTest, WithScrollingOffTheContentHasItsTouchesAtOnce) {
    auto content = std::make_shared<ScrollRecording>(Rect(0, 0, 320, 480), "content");
    scroll->addSubview(content);
    scroll->setScrollEnabled(false);
    EXPECT_FALSE(scroll->canScrollVertically());
    input().down({160, 300});
    // A move of 100 points is far past the drag threshold, yet it arrives as an ordinary move
    // because the scroll view claims nothing while scrolling is off.
    input().move({160, 200});
    input().up();
    EXPECT_THAT(touches, ElementsAre("content began", "content moved", "content ended"));
    EXPECT_EQ(y(), 0);
    // The hit test finds the content itself; with scrolling on, the same point gives the scroll
    // view.
    EXPECT_EQ(app().hitTest({160, 300}), content);
}

TEST_F(ScrollViewTest, ContentTouchesWaitForTheDelay) {
    auto content = std::make_shared<ScrollRecording>(Rect(0, 0, 320, 480), "content");
    scroll->addSubview(content);
    input().down({160, 300});
    // The two waits end 0.01 s before and 0.01 s after the delay, so they bracket the moment the
    // touch is handed on.
    input().wait(ScrollView::kContentTouchDelay - 0.01);
    EXPECT_TRUE(touches.empty());
    input().wait(0.02);
    EXPECT_THAT(touches, ElementsAre("content began"));
    // Tracking means that a finger is down, dragging that it has moved far enough to scroll; a
    // resting finger gives the first without the second.
    EXPECT_TRUE(scroll->isTracking());
    EXPECT_FALSE(scroll->isDragging());
    input().up();
    EXPECT_FALSE(scroll->isTracking());
    EXPECT_EQ(app().hitTest({160, 300}), scroll) << "the scroll view takes the touches of its content";
}

// Refuses touches on tagged views, and keeps tagged views' touches from drags.
class Picky : public ScrollView {
public:
    using ScrollView::ScrollView;
    std::vector<std::string> own;
    bool touchesShouldBegin(const ui::TouchSet&, const ui::Event&, ui::View* content) override {
        return content->tag() != 1;
    }
    // Returning false means that a drag may not take the touch away from a view with tag 2 once
    // that view has it.
    bool touchesShouldCancelInContentView(ui::View* view) override { return view->tag() != 2; }

protected:
    void ownTouchesBegan(const ui::TouchSet&, const ui::Event&) override { own.push_back("began"); }
    void ownTouchesEnded(const ui::TouchSet&, const ui::Event&) override { own.push_back("ended"); }
};

TEST_F(ScrollViewTest, SubclassesDecideAboutContentTouchesAndHearTheirOwn) {
    auto picky = std::make_shared<Picky>(Rect(0, 0, 320, 480));
    picky->setContentSize({320, 1000});
    // Added after the fixture's scroll view and with the same frame, so it lies on top and
    // receives the touches.
    window->addSubview(picky);
    auto refused = std::make_shared<ScrollRecording>(Rect(0, 0, 320, 100), "refused");
    refused->setTag(1);
    auto kept = std::make_shared<ScrollRecording>(Rect(0, 100, 320, 100), "kept");
    kept->setTag(2);
    auto passing = ui::View::create(Rect(0, 200, 320, 100)); // passes touches up the chain
    picky->addSubview(refused);
    picky->addSubview(kept);
    picky->addSubview(passing);
    input().tap({160, 50});
    input().wait(1);
    input().down({160, 150});
    // Long enough for the kept view to get the touch first; a faster drag would start scrolling
    // before the view had anything to keep.
    input().wait(0.2);
    input().move({160, 100});
    input().up();
    input().wait(1);
    input().tap({160, 250});
    input().wait(1);
    input().tap({160, 400}); // the scroll view's own background
    EXPECT_THAT(touches, ElementsAre("kept began", "kept moved", "kept ended"));
    // The 50-point move over the kept view would have scrolled if its touch could be cancelled.
    EXPECT_EQ(picky->contentOffset().y, 0);
    EXPECT_THAT(picky->own, ElementsAre("began", "ended", "began", "ended"));
}

TEST_F(ScrollViewTest, NestedScrollViewsTakeTheDragInTheirDirection) {
    // A horizontal pager of two pages, the first holding a vertical list.
    scroll->setContentSize({640, 480});
    scroll->setPagingEnabled(true);
    auto inner = ScrollView::create(Rect(0, 0, 320, 480));
    inner->setContentSize({320, 1000});
    scroll->addSubview(inner);
    input().drag({160, 400}, {160, 300}, 0.3, 10, 0.2);
    // The pager's content is exactly as high as its frame, so a vertical drag can only belong to
    // the inner list.
    EXPECT_EQ(inner->contentOffset().y, 90);
    EXPECT_EQ(x(), 0);
    input().wait(1);
    // Ten moves of 28 points, the first of which starts the drag, bring the pager to 252. That is
    // past the middle of the page at 160, so it snaps on to 320 even without speed.
    input().drag({300, 200}, {20, 200}, 0.3, 10, 0.2);
    settle();
    EXPECT_EQ(x(), 320);
    EXPECT_EQ(inner->contentOffset(), Point(0, 90));
}

TEST_F(ScrollViewTest, ATouchStopsAFlingAndCountsAsADrag) {
    auto content = std::make_shared<ScrollRecording>(Rect(0, 0, 320, 2000), "content");
    scroll->addSubview(content);
    input().drag({160, 400}, {160, 200}, 0.2, 10);
    advanceBy(0.2);
    const double moving = y();
    delegate->calls.clear();
    input().down({160, 300});
    // The touch stops the fling at once and counts as a drag without any movement, so the usual
    // threshold doesn't apply here.
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_TRUE(scroll->isDragging());
    // This is longer than the content delay, so the content would have received the touch by now
    // if it were going to.
    input().wait(0.5);
    EXPECT_EQ(y(), moving) << "stopped where it was";
    input().up();
    // The interrupted fling reports no didEndDecelerating; the delegate sees a new drag begin
    // instead.
    EXPECT_THAT(delegate->calls, ElementsAre("willBeginDragging dragging", "didEndDragging stop"));
    EXPECT_TRUE(touches.empty()) << "the catch is no tap on the content";
    EXPECT_EQ(loop().mode(), base::RunLoopMode::Default);
}

TEST_F(ScrollViewTest, ASecondFingerDoesNotTakeOverADrag) {
    auto content = std::make_shared<ScrollRecording>(Rect(0, 0, 320, 2000), "content");
    scroll->addSubview(content);
    input().down({100, 400}, 0);
    input().move({100, 380}, 0);
    input().move({100, 300}, 0);
    // The first move, to 380, is the base of the drag, so 300 gives 80 points.
    ASSERT_EQ(y(), 80);
    input().down({200, 400}, 1);
    input().move({200, 200}, 1);
    input().up(1);
    EXPECT_EQ(y(), 80) << "the second finger moved nothing";
    // The first finger continues from its own last position: 50 points more bring 130, without a
    // jump from the other finger's 200 points.
    input().move({100, 250}, 0);
    // Lets the finger's speed run out, so that lifting it starts no fling and the offset can be
    // compared exactly.
    input().wait(0.5);
    input().up(0);
    EXPECT_EQ(y(), 130);
    EXPECT_TRUE(touches.empty());
}

TEST_F(ScrollViewTest, AnimatedScrollsEaseToTheirTarget) {
    scroll->setContentOffset({0, 300}, true);
    // An animated scroll changes nothing before the next frame.
    EXPECT_EQ(y(), 0);
    advanceBy(kFrame);
    EXPECT_NEAR(y(), 300 * ScrollPhysics::easeOut(kFrame / ScrollView::kScrollAnimationDuration), 1e-6);
    EXPECT_EQ(loop().mode(), base::RunLoopMode::Default) << "a programmatic scroll is no tracking";
    advanceBy(0.5);
    EXPECT_EQ(y(), 300);
    // The rectangle ends at 1000 and the view is 480 high, so 520 is the smallest offset that
    // shows all of it. From there 520 to 1000 is visible, which includes the next rectangle; the
    // last one lies above, so its top edge sets the offset.
    scroll->scrollRectToVisible({0, 900, 320, 100}, false);
    EXPECT_EQ(y(), 520) << "just enough to show the bottom of the rectangle";
    scroll->scrollRectToVisible({0, 600, 320, 100}, false);
    EXPECT_EQ(y(), 520) << "already visible";
    scroll->scrollRectToVisible({0, 100, 320, 100}, false);
    EXPECT_EQ(y(), 100);
    scroll->setContentOffset({0, 100}, true); // where it is: nothing happens
    // One entry for the one scroll that was animated and had somewhere to go; the jumps and the
    // scroll to the current offset report no end.
    EXPECT_THAT(delegate->calls, ElementsAre("didEndScrollingAnimation"));
}

TEST_F(ScrollViewTest, TheStatusBarTapScrollsTheCandidateToTheTop) {
    // With this inset the top is at -64, so scrolling to 0 would leave the content 64 points short
    // of its resting place.
    scroll->setContentInset({64, 0, 0, 0});
    scroll->setContentOffset({0, 500});
    delegate->allowTop = false;
    app().injectStatusBarTap();
    advanceBy(1);
    EXPECT_EQ(y(), 500);
    delegate->allowTop = true;
    app().injectStatusBarTap();
    advanceBy(1);
    EXPECT_EQ(y(), -64);
    EXPECT_THAT(delegate->calls, ElementsAre("didScrollToTop"));
    // Two candidates: nobody scrolls.
    auto other = ScrollView::create(Rect(0, 0, 100, 100));
    // It has no content set, but being in the window with scrolling to the top left on is enough
    // to count as a second candidate.
    window->addSubview(other);
    scroll->setContentOffset({0, 500});
    app().injectStatusBarTap();
    advanceBy(1);
    EXPECT_EQ(y(), 500);
    other->setScrollsToTop(false);
    app().injectStatusBarTap();
    advanceBy(1);
    EXPECT_EQ(y(), -64);
}

TEST_F(ScrollViewTest, ZoomToARectangleAndBack) {
    auto image = ui::View::create(Rect(0, 0, 320, 480));
    scroll->addSubview(image);
    scroll->setContentSize({320, 480});
    // The scroll view asks the delegate for the view to zoom, so this has to be set before the
    // first change of scale.
    delegate->zoomView = image;
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(3.0);
    // A one-point rectangle asks for more than the limit: 3.0 around the point, as far as the content allows.
    scroll->zoomToRect({100, 100, 1, 1}, false);
    EXPECT_EQ(scroll->zoomScale(), 3.0);
    EXPECT_EQ(scroll->contentSize(), Size(960, 1440));
    EXPECT_EQ(image->frame(), Rect(0, 0, 960, 1440));
    // The centre of the rectangle, 100.5, lies at 301.5 in content scaled by 3; taking off half
    // the view's size puts it in the middle, at offset (141.5, 61.5). Both values are within the
    // range of the enlarged content, so nothing is clamped.
    EXPECT_EQ(scroll->contentOffset(), Point(100.5 * 3 - 160, 100.5 * 3 - 240));
    scroll->setZoomScale(1.0, true);
    advanceBy(kFrame);
    EXPECT_GT(scroll->zoomScale(), 1.0);
    EXPECT_LT(scroll->zoomScale(), 3.0);
    advanceBy(0.5);
    EXPECT_EQ(scroll->zoomScale(), 1.0);
    EXPECT_EQ(scroll->contentSize(), Size(320, 480));
    EXPECT_EQ(scroll->contentOffset(), Point(0, 0));
    scroll->setZoomScale(10);
    EXPECT_EQ(scroll->zoomScale(), 3.0) << "clamped";
    // Only the animated change of scale reports its end; the two immediate ones and the clamping
    // leave no entry.
    EXPECT_THAT(delegate->calls, ElementsAre("didEndZooming 1.00"));
}

TEST_F(ScrollViewTest, APinchZoomsAroundTheFingersAndBouncesBackIntoTheLimits) {
    auto image = ui::View::create(Rect(0, 0, 320, 480));
    scroll->addSubview(image);
    scroll->setContentSize({320, 480});
    delegate->zoomView = image;
    scroll->setMaximumZoomScale(2.0);
    auto content = std::make_shared<ScrollRecording>(Rect(0, 0, 320, 480), "content");
    image->addSubview(content);
    // Fingers 100 points apart around (160, 240) move to 200 apart: scale 2.
    input().multiDrag({{110, 240}, {210, 240}}, {{60, 240}, {260, 240}}, 0.3, 10);
    EXPECT_EQ(scroll->zoomScale(), 2.0);
    // The midpoint starts over content point (160, 240). At scale 2 that point is at (320, 480),
    // and subtracting the fingers' position gives the offset.
    EXPECT_EQ(scroll->contentOffset(), Point(160, 240)) << "the midpoint stays over the same content";
    EXPECT_FALSE(scroll->isZooming());
    // Beyond the limit: fingers three times as far apart ask for 6, which gives 2 * sqrt(3) under the fingers;
    // then the scale springs back to 2.
    input().wait(1);
    input().multiDrag({{110, 240}, {210, 240}}, {{10, 240}, {310, 240}}, 0.3, 10);
    // Past the maximum only the square root of the excess counts: 6 is three times the limit of 2,
    // so the scale shown is 2 * sqrt(3), about 3.46.
    EXPECT_NEAR(scroll->zoomScale(), 2 * std::sqrt(3.0), 1e-9);
    EXPECT_TRUE(scroll->isZoomBouncing());
    advanceBy(0.5);
    EXPECT_EQ(scroll->zoomScale(), 2.0);
    // The second pinch reports its end with 2.00 and not 3.46, so the callback comes after the
    // scale has sprung back.
    EXPECT_THAT(delegate->calls,
                ElementsAre("willBeginZooming", "didEndZooming 2.00", "willBeginZooming", "didEndZooming 2.00"));
    EXPECT_TRUE(touches.empty()) << "pinches are not for the content";
}

TEST_F(ScrollViewTest, IndicatorsShowWhileMovingAndFadeAfter) {
    EXPECT_FALSE(scroll->isShowingVerticalScrollIndicator());
    input().down({160, 400});
    input().move({160, 380});
    input().move({160, 300});
    EXPECT_TRUE(scroll->isShowingVerticalScrollIndicator());
    EXPECT_FALSE(scroll->isShowingHorizontalScrollIndicator()) << "nothing to scroll across";
    // The finger rests before lifting so that no fling follows, and the hide delay is counted from
    // the release. The next two waits end 0.1 s before and 0.1 s after it.
    input().wait(0.3);
    input().up();
    input().wait(ScrollView::kIndicatorHideDelay - 0.1);
    EXPECT_TRUE(scroll->isShowingVerticalScrollIndicator());
    input().wait(0.2);
    EXPECT_FALSE(scroll->isShowingVerticalScrollIndicator());
    scroll->setShowsVerticalScrollIndicator(false);
    // Flashing respects the switch: an indicator that is turned off stays hidden even when asked
    // for directly.
    scroll->flashScrollIndicators();
    EXPECT_FALSE(scroll->isShowingVerticalScrollIndicator());
}

TEST_F(ScrollViewTest, ARecogniserCanDriveTheDrag) {
    scroll->setRoutesTouches(false);
    auto content = std::make_shared<ScrollRecording>(Rect(0, 0, 320, 480), "content");
    scroll->addSubview(content);
    // With routing off the scroll view no longer takes the touches of its content, so the caller
    // has to report the drag through the calls below, tracking first and then the drag.
    EXPECT_EQ(app().hitTest({10, 10}), content);
    scroll->beginTracking();
    scroll->beginDrag();
    EXPECT_EQ(loop().mode(), base::RunLoopMode::Tracking);
    scroll->dragTo({0, -100});
    scroll->dragTo({0, -150});
    // The argument is the finger's total movement since the drag began, not a step, and moving up
    // is negative. No threshold is taken off, so -150 gives exactly 150.
    EXPECT_EQ(y(), 150);
    scroll->setContentOffset({0, 100}); // moved by the screen during the drag: the new base
    scroll->dragTo({0, -160});
    // After the outside change the movement of -150 corresponds to offset 100, so ten points more
    // give 110. Without the new base the content would jump back to 160.
    EXPECT_EQ(y(), 110);
    // The velocity is the finger's, so its sign is turned round for the offset: -1000 makes the
    // content run on at 1000 points per second.
    scroll->endDrag({0, -1000});
    advanceBy(kFrame);
    EXPECT_NEAR(y(), decelerated(110, 1000, kFrame), 1e-6);
    settle();
    EXPECT_EQ(loop().mode(), base::RunLoopMode::Default);
}

TEST_F(ScrollViewTest, ContentScrolledOutOfTheFrameIsNotDrawnAroundIt) {
    // A short scroll view over a white window, its content a red block taller than itself.
    window->setBackgroundColor(gfx::Color::white(1));
    scroll->setFrame(Rect(0, 100, 320, 100));
    auto block = ui::View::create(Rect(0, 0, 320, 400));
    block->setBackgroundColor(gfx::Color::redColor());
    scroll->addSubview(block);
    // The block now reaches from -50 to 350 in window coordinates while the frame covers 100 to
    // 200, so without clipping the pixels at 50 and 250 would both be red.
    scroll->setContentOffset({0, 150});
    // At scale 1 a pixel is a point, so the coordinates below can be read as window positions.
    const auto image = ui::Snapshot::window(*window, 1);
    ASSERT_TRUE(image);
    const uint32_t red = gfx::Color::redColor().premultipliedArgb();
    EXPECT_EQ(image->bitmap()->pixel(160, 150), red) << "inside the frame";
    EXPECT_NE(image->bitmap()->pixel(160, 50), red) << "above the frame";
    EXPECT_NE(image->bitmap()->pixel(160, 250), red) << "below the frame";
}

} // namespace
