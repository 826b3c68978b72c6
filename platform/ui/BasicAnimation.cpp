/*
 * Blends one layer property between two ends and writes the result into the presentation. apply()
 * reads the value that the presentation holds before the write, so it can stand in for an end that
 * the client left out.
 */
#include "platform/ui/BasicAnimation.h"

#include "platform/ui/Layer.h"

namespace ui {

std::shared_ptr<BasicAnimation> BasicAnimation::create(std::string keyPath) {
    return std::make_shared<BasicAnimation>(std::move(keyPath));
}

std::shared_ptr<Animation> BasicAnimation::copy() const {
    return std::make_shared<BasicAnimation>(*this);
}

void BasicAnimation::apply(double time, LayerProperties& presentation, const LayerProperties& model) const {
    (void)model;
    // Missing ends come from the value shown without this animation.
    const std::optional<AnimatableValue> current = modelValue(presentation);
    // With no value to read there is nothing to blend from, so the presentation stays as it was.
    if (!current) {
        return;
    }
    AnimatableValue from = *current, to = *current;
    // The order of the cases matters: with all three values set, from and to win and by is
    // ignored.
    if (from_ && to_) {
        from = *from_;
        to = *to_;
    } else if (from_ && by_) {
        from = *from_;
        to = add(*from_, *by_);
    } else if (by_ && to_) {
        // Blending at -1 steps backwards: to 10 and by 4 give the pair 10 and 14, and so a start
        // of 6.
        from = interpolate(*to_, add(*to_, *by_), -1); // to - by
        to = *to_;
    } else if (from_) {
        from = *from_;
    } else if (to_) {
        to = *to_;
    } else if (by_) {
        to = add(*current, *by_);
    }
    write(interpolate(from, to, progress(time)), presentation);
}

} // namespace ui
