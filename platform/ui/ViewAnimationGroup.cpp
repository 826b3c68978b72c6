/*
 * Gathers property changes in a stack of open blocks, turns them into layer animations, and runs
 * view transitions beside that stack. A setter first asks captureFrom for the old value, then
 * hands old and new to record; both work on the innermost block. commit pops that block and passes
 * it to finish, where the animations share one counter that reports their end once. The stack and
 * the on/off switch are process-wide.
 */
#include "platform/ui/ViewAnimationGroup.h"

#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/AnimationScheduler.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/TransitionAnimation.h"

#include <algorithm>

namespace ui {

namespace {

bool& enabledFlag() {
    static base::NoDestructor<bool> enabled{true};
    static const base::ResetRegistry::Registration reset("ui::ViewAnimationGroup enabled", [] { *enabled = true; });
    return *enabled;
}

// The curve sits in bits 16 and 17: options 0x20000 shifts down to 2 and gives ease-out, and 0
// falls to ease-in-ease-out.
TimingFunction curveFunction(unsigned options) {
    switch ((options >> 16) & 3) {
    case 1:
        return TimingFunction::easeIn();
    case 2:
        return TimingFunction::easeOut();
    case 3:
        return TimingFunction::linear();
    default:
        return TimingFunction::easeInEaseOut();
    }
}

// The frames a second the options ask for; 0: the display's full rate.
int framesPerSecond(unsigned options) {
    switch ((options >> 24) & 0xF) {
    case 3:
        return 60;
    case 7:
        return 30;
    default:
        return 0;
    }
}

// Counts the animations of one block down to its completion.
struct Completion {
    int pending = 0;
    bool finished = true;
    bool started = false;
    ViewAnimationGroup::Settings settings;

    void stopped(bool ok) {
        finished = finished && ok;
        if (--pending == 0) {
            fire();
        }
    }
    void fire() const {
        if (settings.completion) {
            settings.completion(finished);
        }
        if (settings.didStop) {
            settings.didStop(settings.animationId, finished);
        }
    }
};

} // namespace

std::vector<ViewAnimationGroup::Block>& ViewAnimationGroup::blocks() {
    static base::NoDestructor<std::vector<Block>> open;
    static const base::ResetRegistry::Registration reset("ui::ViewAnimationGroup blocks", [] { open->clear(); });
    return *open;
}

void ViewAnimationGroup::begin(Settings settings) {
    base::assertMainThread();
    blocks().push_back({std::move(settings), {}});
}

// The pointer leads into the stack's storage, so don't hold it across a begin, which may move the
// blocks, or across the commit that removes this one.
ViewAnimationGroup::Settings* ViewAnimationGroup::current() {
    auto& open = blocks();
    return open.empty() ? nullptr : &open.back().settings;
}

void ViewAnimationGroup::commit() {
    base::assertMainThread();
    auto& open = blocks();
    if (open.empty()) {
        return;
    }
    Block block = std::move(open.back());
    open.pop_back();
    finish(std::move(block));
}

std::optional<AnimatableValue> ViewAnimationGroup::captureFrom(const Layer& layer, std::string_view keyPath) {
    const auto& open = blocks();
    if (open.empty() || !enabledFlag()) {
        return std::nullopt;
    }
    const Settings& s = open.back().settings;
    // For a layer on its way from 0 to 100 and now shown at 40, the flag makes the new animation
    // start at 40; without it the start is the model's 100.
    const bool fromCurrent = (s.options & AnimationOptionBeginFromCurrentState) != 0;
    return PropertyAnimation::valueForKeyPath(fromCurrent ? layer.presentation() : layer.model(), keyPath);
}

void ViewAnimationGroup::record(Layer& layer, std::string_view keyPath, AnimatableValue from, AnimatableValue to) {
    auto& open = blocks();
    if (open.empty()) {
        return;
    }
    auto& changes = open.back().changes;
    // One animation per layer and property: the first "from" and the last "to" count.
    for (Change& c : changes) {
        // A change of 0 to 50 followed by 50 to 80 is kept as 0 to 80. The lock fails for a layer
        // that is gone, so a new layer at the same address doesn't match its entry.
        if (c.keyPath == keyPath && c.layer.lock().get() == &layer) {
            c.to = std::move(to);
            return;
        }
    }
    changes.push_back({layer.weak_from_this(), std::string(keyPath), std::move(from), std::move(to)});
}

void ViewAnimationGroup::finish(Block block) {
    const Settings& s = block.settings;
    auto completion = std::make_shared<Completion>();
    completion->settings = s;
    std::vector<std::pair<LayerPtr, std::shared_ptr<BasicAnimation>>> made;
    if (s.duration > 0 && enabledFlag()) {
        const double now = Animation::currentMediaTime();
        for (Change& c : block.changes) {
            auto layer = c.layer.lock();
            // Changes that cancel out, such as 0 to 50 and back to 0, make no animation, nor do
            // layers destroyed since they were recorded.
            if (!layer || c.from == c.to) {
                continue;
            }
            auto animation = BasicAnimation::create(c.keyPath);
            animation->setFromValue(c.from);
            animation->setToValue(c.to);
            animation->setDuration(s.duration);
            animation->setTimingFunction(curveFunction(s.options));
            animation->setPreferredFramesPerSecond(framesPerSecond(s.options));
            if (s.delay > 0) {
                animation->setBeginTime(now + s.delay);
                // Shows the from value during the delay; the layer would otherwise show its model
                // value until the animation begins.
                animation->setFillMode(FillMode::Backwards);
            }
            if (s.options & AnimationOptionRepeat) {
                animation->setRepeatCount(kRepeatForever);
            } else if (s.repeatCount > 0) {
                animation->setRepeatCount(s.repeatCount);
            }
            animation->setAutoreverses(s.autoreverses || (s.options & AnimationOptionAutoreverse));
            animation->blocksInteraction_ = s.blocksInteraction && !(s.options & AnimationOptionAllowUserInteraction);
            animation->setDidStop([completion](bool finished) { completion->stopped(finished); });
            made.emplace_back(layer, animation);
        }
    }
    if (made.empty()) {
        // With nothing to animate the callbacks still run, with finished true, but willStart
        // doesn't.
        AnimationScheduler::postStop([completion] { completion->fire(); });
        return;
    }
    // Set before the first addAnimation: a stop that came while pending was 0 would take it to -1,
    // and the callbacks would never run.
    completion->pending = int(made.size());
    if (s.willStart) {
        made.front().second->setDidStart([completion] {
            if (!completion->started) {
                completion->started = true;
                completion->settings.willStart(completion->settings.animationId);
            }
        });
    }
    for (auto& [layer, animation] : made) {
        layer->addAnimation(animation, animation->keyPath());
    }
}

void ViewAnimationGroup::transition(View& view, double duration, unsigned options, const std::function<void()>& changes,
                                    std::function<void(bool finished)> completion) {
    base::assertMainThread();
    std::optional<TransitionType> type;
    switch ((options >> 20) & 7) {
    case 1:
        type = TransitionType::FlipFromLeft;
        break;
    case 2:
        type = TransitionType::FlipFromRight;
        break;
    case 3:
    case 4:
    case 5:
        type = TransitionType::Fade; // curls are drawn as a dissolve
        break;
    default:
        break;
    }
    const bool animate = type && duration > 0 && enabledFlag();
    std::shared_ptr<TransitionAnimation> animation;
    if (animate) {
        animation = TransitionAnimation::create(*type);
        // Drawn before changes runs, since afterwards the old content can't be had; presentation
        // values give it as it is on screen, running animations included.
        animation->setBefore(
            LayerRenderer(LayerRenderer::Values::Presentation).bodyImage(*view.layer(), gfx::Screen::scale()));
        animation->setDuration(duration);
        animation->setTimingFunction(curveFunction(options));
        animation->setPreferredFramesPerSecond(framesPerSecond(options));
        animation->blocksInteraction_ = !(options & AnimationOptionAllowUserInteraction);
    }
    if (changes) {
        if (options & AnimationOptionAllowAnimatedContent) {
            changes();
        } else {
            // While the switch is off captureFrom returns nothing, so setters inside changes add
            // nothing to an enclosing block. The old value is put back rather than true, which
            // keeps animations off if they were off before.
            const bool was = enabledFlag();
            enabledFlag() = false;
            changes();
            enabledFlag() = was;
        }
    }
    if (!animation) {
        if (completion) {
            AnimationScheduler::postStop([completion = std::move(completion)] { completion(true); });
        }
        return;
    }
    if (completion) {
        animation->setDidStop(std::move(completion));
    }
    view.layer()->addAnimation(animation, "transition");
}

void ViewAnimationGroup::setEnabled(bool enabled) {
    enabledFlag() = enabled;
}

bool ViewAnimationGroup::isEnabled() {
    return enabledFlag();
}

void ViewAnimationGroup::resetForTesting() {
    // Dropped blocks don't pass through finish, so their callbacks are not called.
    blocks().clear();
    enabledFlag() = true;
}

} // namespace ui
