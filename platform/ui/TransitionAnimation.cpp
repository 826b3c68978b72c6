/*
 * Builds shared transitions and copies them whole, type, side and before image included; apply is
 * a no-op, so sampling a transition leaves all properties alone.
 */
#include "platform/ui/TransitionAnimation.h"

namespace ui {

std::shared_ptr<TransitionAnimation> TransitionAnimation::create(TransitionType type) {
    return std::make_shared<TransitionAnimation>(type);
}

std::shared_ptr<Animation> TransitionAnimation::copy() const {
    return std::make_shared<TransitionAnimation>(*this);
}

void TransitionAnimation::apply(double time, LayerProperties& presentation, const LayerProperties& model) const {
    (void)time;
    (void)presentation;
    (void)model;
}

} // namespace ui
