// The display link: ticks at 60 per second on the manual clock, frame intervals, pausing, run-loop modes, and
// a link that ends itself from its own tick.
#include "platform/ui/DisplayLink.h"
#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using base::RunLoopMode;
using ui::DisplayLink;

class DisplayLinkTest : public testsupport::RunLoopFixture {
protected:
    std::vector<double> ticks; // seconds since the test began
    // Taken when the fixture is built, so the recorded times are offsets from zero whatever the
    // clock reads.
    double start = clock().monotonic();

    // The callback captures the fixture, so a link must be gone before it; the tests hold theirs
    // in locals of the test body.
    std::unique_ptr<DisplayLink> makeLink() {
        return DisplayLink::create([this](DisplayLink& link) { ticks.push_back(link.timestamp() - start); });
    }
};

TEST_F(DisplayLinkTest, TicksSixtyTimesASecondWithTheFrameTime) {
    auto link = makeLink();
    EXPECT_EQ(link->timestamp(), 0);
    link->addToRunLoop(loop(), RunLoopMode::Default);
    // 0.105 s is 6.3 frames at 60 per second: the sixth tick falls at 0.1, and the seventh, at
    // about 0.117, is still to come.
    advanceBy(0.105);
    ASSERT_EQ(ticks.size(), 6u);
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_NEAR(ticks[i], (i + 1) / 60.0, 1e-9);
    }
    EXPECT_DOUBLE_EQ(link->duration(), 1.0 / 60);
}

TEST_F(DisplayLinkTest, FrameIntervalPauseAndInvalidate) {
    auto link = makeLink();
    link->setFrameInterval(2);
    link->addToRunLoop(loop(), RunLoopMode::Default);
    // With two frames to a tick, 0.11 s holds 3.3 ticks, which gives three.
    advanceBy(0.11);
    EXPECT_EQ(ticks.size(), 3u) << "30 per second";
    link->setPaused(true);
    advanceBy(0.5);
    EXPECT_EQ(ticks.size(), 3u);
    link->setPaused(false);
    // Resumed at 0.61, the link waits two full frames, to about 0.643; the extra millisecond takes
    // the clock past that tick.
    advanceBy(2.0 / 60 + 0.001);
    ASSERT_EQ(ticks.size(), 4u);
    EXPECT_NEAR(ticks.back(), 0.61 + 2.0 / 60, 1e-9) << "the rhythm starts again on resume";
    link->setFrameInterval(0);
    EXPECT_EQ(link->frameInterval(), 1);
    link->invalidate();
    // Adding an invalidated link must not revive it: a whole second passes with no fifth tick.
    link->addToRunLoop(loop(), RunLoopMode::Default);
    advanceBy(1);
    EXPECT_EQ(ticks.size(), 4u);
    EXPECT_FALSE(link->isValid());
}

TEST_F(DisplayLinkTest, ModesDecideWhenItTicks) {
    struct Case {
        std::vector<RunLoopMode> added;
        std::vector<RunLoopMode> removed;
        RunLoopMode loopMode;
        bool ticks;
    };
    // Common stands for both Default and Tracking here: removing Tracking from it leaves Default,
    // and removing Common takes Default away.
    const Case cases[] = {
        {{RunLoopMode::Default}, {}, RunLoopMode::Default, true},
        {{RunLoopMode::Default}, {}, RunLoopMode::Tracking, false},
        {{RunLoopMode::Tracking}, {}, RunLoopMode::Tracking, true},
        {{RunLoopMode::Common}, {}, RunLoopMode::Tracking, true},
        {{RunLoopMode::Default, RunLoopMode::Tracking}, {}, RunLoopMode::Tracking, true},
        {{RunLoopMode::Common}, {RunLoopMode::Tracking}, RunLoopMode::Tracking, false},
        {{RunLoopMode::Common}, {RunLoopMode::Tracking}, RunLoopMode::Default, true},
        {{RunLoopMode::Default}, {RunLoopMode::Common}, RunLoopMode::Default, false},
    };
    for (const Case& c : cases) {
        // The list is shared by the cases, while the link dies at the end of its round and cannot
        // tick in the next.
        ticks.clear();
        auto link = makeLink();
        for (auto mode : c.added) {
            link->addToRunLoop(loop(), mode);
        }
        for (auto mode : c.removed) {
            link->removeFromRunLoop(loop(), mode);
        }
        loop().setMode(c.loopMode);
        advanceBy(0.05);
        loop().setMode(RunLoopMode::Default);
        EXPECT_EQ(!ticks.empty(), c.ticks) << "case " << (&c - cases);
    }
}

TEST_F(DisplayLinkTest, ALinkMayEndItselfFromItsTick) {
    std::unique_ptr<DisplayLink> link;
    int count = 0;
    // The link is declared before it is made so that the callback can reach it by reference. The
    // second tick destroys the link while its own callback is running, so the callback touches
    // nothing after the reset.
    link = DisplayLink::create([&](DisplayLink&) {
        if (++count == 2) {
            link.reset();
        }
    });
    link->addToRunLoop(loop(), RunLoopMode::Common);
    advanceBy(1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(link, nullptr);
}

} // namespace
