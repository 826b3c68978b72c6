// When the host draws, on the manual clock: the loop is woken only by the pacer's own timers here, and the
// pacer looks after every round of work, as the host's main loop asks it.
#include "app/FramePacer.h"

#include "platform/base/Clock.h"
#include "platform/ui/Layer.h"
#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

class FramePacerTest : public testsupport::RunLoopFixture {
protected:
    // A wake of the loop: a look, then the work due, and a look after it.
    void wake() {
        pacer.look(animation);
        while (runUntilIdle() > 0) {
            pacer.look(animation);
        }
    }
    // The loop asleep for `seconds`: only the pacer's timers wake it.
    void sleep(double seconds) {
        const double end = base::Clock::currentNow() + seconds;
        // A microsecond past each wake: the calendar date and the loop's deadline may round apart.
        for (auto at = pacer.nextWake(); at && *at <= end; at = pacer.nextWake()) {
            advanceBy(*at - base::Clock::currentNow() + 1e-6);
            wake();
        }
        advanceBy(std::max(end - base::Clock::currentNow(), 0.0));
    }

    int frames = 0;
    std::optional<int> animation;
    // Drawing lays views out, which notes changes of its own.
    FramePacer pacer{[this] {
        ++frames;
        ui::Layer::noteChange();
    }};
};

TEST_F(FramePacerTest, AStillScreenIsLookedAtOnceAfterWorkAndThenLeftAsleep) {
    wake();
    EXPECT_EQ(frames, 1) << "the first frame";
    EXPECT_FALSE(pacer.nextWake()) << "layout done while drawing is drawn";
    sleep(0.2);
    EXPECT_EQ(frames, 1);

    // Work that changed nothing a layer knows of (a view that forgot to ask to be drawn): one frame looks at
    // it a second after the last frame, and then the loop sleeps again.
    loop().post([] {});
    wake();
    sleep(0.7);
    EXPECT_EQ(frames, 1);
    sleep(0.2);
    EXPECT_EQ(frames, 2);
    EXPECT_FALSE(pacer.nextWake());
    sleep(60);
    EXPECT_EQ(frames, 2);

    // Long after the last frame the look comes at once.
    loop().post([] {});
    wake();
    sleep(0.001);
    EXPECT_EQ(frames, 3);
}

TEST_F(FramePacerTest, AChangeIsDrawnAtOnceAndAtMostSixtyTimesASecond) {
    wake();
    sleep(5);
    ui::Layer::noteChange();
    wake();
    EXPECT_EQ(frames, 2) << "at once";
    ui::Layer::noteChange();
    wake();
    EXPECT_EQ(frames, 2) << "too soon after the last";
    sleep(FramePacer::kFrameInterval);
    EXPECT_EQ(frames, 3);
    // A frame that saw the work owes no look.
    EXPECT_FALSE(pacer.nextWake());
}

TEST_F(FramePacerTest, AnimationsGetFramesAtTheirRateAndStopWhenTheyEnd) {
    wake();
    sleep(5);
    for (const int rate : {10, 60}) {
        SCOPED_TRACE(rate);
        animation = rate;
        const int before = frames;
        wake();
        sleep(1.0);
        EXPECT_NEAR(frames - before, rate, 1);
    }
    animation.reset();
    const int before = frames;
    sleep(60);
    EXPECT_LE(frames - before, 2) << "the last frame and at most one look";
    EXPECT_FALSE(pacer.nextWake());
}

} // namespace
