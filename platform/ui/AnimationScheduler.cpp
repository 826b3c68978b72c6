/*
 * Keeps a list of animations and a single delayed call on the main run loop, aimed at the nearest
 * start or end among them. track() adds an entry and rearms the call; fire() marks what is due,
 * tells the layers and rearms for the next moment. Layers are held weakly, so an entry whose layer
 * is gone is pruned by the next reschedule().
 */
#include "platform/ui/AnimationScheduler.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>

namespace ui {

AnimationScheduler& AnimationScheduler::sharedInstance() {
    static base::NoDestructor<AnimationScheduler> instance;
    static const base::ResetRegistry::Registration reset("ui::AnimationScheduler", [] { instance->reset(); });
    return *instance;
}

void AnimationScheduler::track(const std::weak_ptr<Layer>& layer, std::uint64_t id, double start, double end,
                               int framesPerSecond) {
    sequence_.check();
    entries_.push_back({layer, id, start, end, std::max(framesPerSecond, 0), false});
    reschedule();
}

void AnimationScheduler::untrack(std::uint64_t id) {
    sequence_.check();
    // The pending call is left as it is: if nothing is due when it comes, fire() just reschedules.
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

std::optional<int> AnimationScheduler::framesPerSecondWhere(const std::function<bool(const Layer&)>& shows) const {
    sequence_.check();
    std::optional<int> most;
    for (const Entry& e : entries_) {
        if (const auto layer = e.layer.lock(); layer && shows(*layer)) {
            if (e.framesPerSecond == 0) {
                return 0; // nothing asks for more than the full rate
            }
            most = std::max(most.value_or(0), e.framesPerSecond);
        }
    }
    return most;
}

void AnimationScheduler::postStop(std::function<void()> callback) {
    base::RunLoop::main().post(std::move(callback), base::RunLoopMode::Common);
}

void AnimationScheduler::reset() {
    sequence_.check();
    entries_.clear();
    call_.cancel();
}

void AnimationScheduler::reschedule() {
    std::erase_if(entries_, [](const Entry& e) { return e.layer.expired(); });
    double next = INFINITY;
    // An entry waits first for its start, then for its end. With one entry running until 5.0 and
    // another starting at 3.0, next is 3.0. An infinite end never arms a call.
    for (const Entry& e : entries_) {
        next = std::min(next, e.started ? e.end : e.start);
    }
    if (std::isinf(next)) {
        call_.cancel();
        return;
    }
    // A pending call that comes no later is kept; a reset of the run loop may have dropped it.
    if (call_.isPending() && callTime_ <= next) {
        return;
    }
    call_.cancel();
    callTime_ = next;
    const double delay = std::max(0.0, next - Animation::currentMediaTime());
    call_ = base::RunLoop::main().performAfterDelay(
        delay, [this] { fire(); }, base::RunLoopMode::Common);
}

void AnimationScheduler::fire() {
    const double now = Animation::currentMediaTime();
    // Collect first: a layer's callbacks may add or remove animations and so change the entries.
    struct Due {
        std::shared_ptr<Layer> layer;
        std::uint64_t id;
        bool start;
    };
    std::vector<Due> due;
    for (Entry& e : entries_) {
        auto layer = e.layer.lock();
        if (!layer) {
            continue;
        }
        // Start and end are tested in turn, so an animation from 1.0 to 1.2 first seen at 1.5 gets
        // both notices in one pass, start first.
        if (!e.started && e.start <= now) {
            e.started = true;
            due.push_back({layer, e.id, true});
        }
        if (e.started && e.end <= now) {
            due.push_back({layer, e.id, false});
            e.layer.reset(); // done: pruned below
        }
    }
    // Cleared before the callbacks, so that a track() made inside one finds no pending call and
    // arms a new one.
    call_ = {};
    for (const Due& d : due) {
        if (d.start) {
            d.layer->animationStarted(d.id);
        } else {
            d.layer->animationEnded(d.id);
        }
    }
    reschedule();
}

} // namespace ui
