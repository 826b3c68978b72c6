#pragma once
// An explicit animation added to a layer: it changes what the layer shows (its presentation) for a while and
// never its model values. Timing follows the run loop's clock (base::Clock's monotonic reading), so a test
// steps an animation with RunLoop::advanceBy and reads the presentation between steps.
//
// Timing: the animation starts at beginTime (0: when it is added; otherwise a time on currentMediaTime()),
// runs `duration` seconds per pass (twice that with autoreverses), repeats repeatCount times (a fraction
// plays part of a pass; kRepeatForever never ends) or for repeatDuration seconds, then ends. Before the start
// and after the end it has no effect unless the fill mode keeps its first or last value.
//
// When it ends (finished true) or is removed from its layer before that (finished false), the stop
// callbacks run from the main run loop (in every mode), in the order the animations stopped. A layer keeps
// its own copy of what it was given: changing an animation after adding it changes nothing on screen.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"
#include "platform/ui/TimingFunction.h"

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace ui {

class Animation;
struct LayerProperties;

inline constexpr double kRepeatForever = std::numeric_limits<double>::infinity();

enum class FillMode : int {
    Removed = 0,   // no effect outside the active time
    Forwards = 1,  // keeps the last value after the end (while the animation stays on the layer)
    Backwards = 2, // shows the first value before a delayed start
    Both = 3,
};

// Told when an animation starts and stops. Not retained by the animation.
class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    virtual void animationDidStart(const Animation& animation) { (void)animation; }
    virtual void animationDidStop(const Animation& animation, bool finished) {
        (void)animation;
        (void)finished;
    }
};

class Animation : public std::enable_shared_from_this<Animation> {
public:
    virtual ~Animation() = default;

    // The current time on the animation clock (the monotonic clock), for absolute begin times.
    static double currentMediaTime();

    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    double beginTime() const { return beginTime_; }
    void setBeginTime(double time) { beginTime_ = time; }
    const TimingFunction& timingFunction() const { return timing_; }
    void setTimingFunction(const TimingFunction& f) { timing_ = f; }
    double repeatCount() const { return repeatCount_; }
    void setRepeatCount(double count) { repeatCount_ = count; }
    double repeatDuration() const { return repeatDuration_; }
    void setRepeatDuration(double seconds) { repeatDuration_ = seconds; }
    bool autoreverses() const { return autoreverses_; }
    void setAutoreverses(bool autoreverses) { autoreverses_ = autoreverses; }
    FillMode fillMode() const { return fillMode_; }
    void setFillMode(FillMode mode) { fillMode_ = mode; }
    // Whether the layer drops the animation when it ends (default true). Set false with FillMode::Forwards
    // to keep the last value on screen.
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool removed) { removedOnCompletion_ = removed; }
    // Frames a second the animation needs to look smooth; 0: as many as the display shows. A slow drift or
    // fade asks for fewer, and the host draws no more often than the most demanding animation on screen asks.
    int preferredFramesPerSecond() const { return preferredFramesPerSecond_; }
    void setPreferredFramesPerSecond(int frames) { preferredFramesPerSecond_ = frames > 0 ? frames : 0; }

    std::shared_ptr<AnimationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AnimationDelegate> delegate) { delegate_ = std::move(delegate); }
    // Callbacks beside the delegate, called after it.
    void setDidStart(std::function<void()> didStart) { didStart_ = std::move(didStart); }
    void setDidStop(std::function<void(bool finished)> didStop) { didStop_ = std::move(didStop); }

    // A copy with the same settings and callbacks; what a layer stores.
    virtual std::shared_ptr<Animation> copy() const = 0;

    // --- Timing, for layers and groups
    // Seconds of the whole active period (repeats and reversals included); infinity when it never ends.
    double activeDuration() const;
    // The time within one pass (0..duration) that shows `elapsed` seconds after the start, with the fill
    // mode applied; nothing when the animation shows nothing then.
    std::optional<double> simpleTime(double elapsed) const;
    // Applies the effect at `time` within one pass to `presentation`; `model` holds the layer's model values.
    virtual void apply(double time, LayerProperties& presentation, const LayerProperties& model) const = 0;

    // Progress 0..1 within one pass, eased by the timing function.
    double progress(double time) const;

protected:
    Animation() = default;
    Animation(const Animation&) = default;
    Animation& operator=(const Animation&) = default;

private:
    friend class Layer;
    friend class AnimationScheduler;
    friend class ViewAnimationGroup;

    void notifyStart() const;
    void notifyStop(bool finished) const;

    double duration_ = 0.25;
    double beginTime_ = 0;
    TimingFunction timing_ = TimingFunction::linear();
    double repeatCount_ = 0;
    double repeatDuration_ = 0;
    bool autoreverses_ = false;
    FillMode fillMode_ = FillMode::Removed;
    bool removedOnCompletion_ = true;
    int preferredFramesPerSecond_ = 0;
    std::weak_ptr<AnimationDelegate> delegate_;
    std::function<void()> didStart_;
    std::function<void(bool)> didStop_;
    // Set by view animations made without the allow-interaction option: the view refuses touches while the
    // animation runs.
    bool blocksInteraction_ = false;
    base::SequenceChecker sequence_;
};

using AnimationPtr = std::shared_ptr<Animation>;

} // namespace ui
