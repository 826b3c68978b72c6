#pragma once
// Several animations run together on one layer, on the group's time: each member's begin time is an offset
// into the group's pass, and members are cut off where the group's pass ends. Members' own callbacks are not
// called; the group's are.

#include "platform/ui/Animation.h"

#include <vector>

namespace ui {

class AnimationGroup : public Animation {
public:
    static std::shared_ptr<AnimationGroup> create();
    AnimationGroup() = default;

    const std::vector<AnimationPtr>& animations() const { return animations_; }
    void setAnimations(std::vector<AnimationPtr> animations) { animations_ = std::move(animations); }

    std::shared_ptr<Animation> copy() const override;
    void apply(double time, LayerProperties& presentation, const LayerProperties& model) const override;

private:
    std::vector<AnimationPtr> animations_;
};

} // namespace ui
