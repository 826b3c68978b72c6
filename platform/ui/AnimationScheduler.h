#pragma once
// Tells layers when their animations start and end, on the main run loop's clock: one delayed call at the
// earliest pending moment, in every run-loop mode (animations go on while a list is dragged). The values in
// between need no ticks: a layer computes its presentation from the clock when asked.
//
// Internal to the UI layer. Main thread only.

#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class Layer;

class AnimationScheduler {
public:
    static AnimationScheduler& sharedInstance();

    // The animation `id` of `layer` starts at `start` and ends at `end` (media times; end may be infinite) and
    // needs `framesPerSecond` frames a second (0: the display's full rate).
    void track(const std::weak_ptr<Layer>& layer, std::uint64_t id, double start, double end, int framesPerSecond = 0);
    // Forgets an animation that was removed before its end.
    void untrack(std::uint64_t id);
    // Runs the stop callbacks of animations that stopped, from the run loop, in order.
    static void postStop(std::function<void()> callback);

    // Whether an animation is pending anywhere.
    bool hasPending() const { return !entries_.empty(); }
    // The frames a second the animations pending on layers for which `shows` holds need (a host redraws while
    // one on screen is): the most any of them asks for, 0 for
    // one that asks for the display's full rate, nothing when none is pending.
    std::optional<int> framesPerSecondWhere(const std::function<bool(const Layer&)>& shows) const;
    // Drops every entry (test fixtures).
    void reset();

private:
    struct Entry {
        std::weak_ptr<Layer> layer;
        std::uint64_t id;
        double start;
        double end;
        int framesPerSecond;
        bool started;
    };

    void reschedule();
    void fire();

    std::vector<Entry> entries_;
    base::DelayedCall call_;
    double callTime_ = 0;
    base::SequenceChecker sequence_;
};

} // namespace ui
