#include "platform/ui/AnimationGroup.h"

namespace ui {

std::shared_ptr<AnimationGroup> AnimationGroup::create() {
    return std::make_shared<AnimationGroup>();
}

std::shared_ptr<Animation> AnimationGroup::copy() const {
    auto group = std::make_shared<AnimationGroup>(*this);
    // Members are copied too, so that changing them after adding the group changes nothing on screen.
    for (auto& member : group->animations_) {
        if (member) {
            member = member->copy();
        }
    }
    return group;
}

void AnimationGroup::apply(double time, LayerProperties& presentation, const LayerProperties& model) const {
    for (const auto& member : animations_) {
        if (!member) {
            continue;
        }
        if (const auto t = member->simpleTime(time - member->beginTime())) {
            member->apply(*t, presentation, model);
        }
    }
}

} // namespace ui
