#pragma once
// A property animation from one value to another. Missing ends come from the model value: from the current
// model value, to the model value, or from + by.

#include "platform/ui/PropertyAnimation.h"

namespace ui {

class BasicAnimation : public PropertyAnimation {
public:
    static std::shared_ptr<BasicAnimation> create(std::string keyPath);
    explicit BasicAnimation(std::string keyPath) : PropertyAnimation(std::move(keyPath)) {}

    const std::optional<AnimatableValue>& fromValue() const { return from_; }
    void setFromValue(std::optional<AnimatableValue> v) { from_ = std::move(v); }
    const std::optional<AnimatableValue>& toValue() const { return to_; }
    void setToValue(std::optional<AnimatableValue> v) { to_ = std::move(v); }
    const std::optional<AnimatableValue>& byValue() const { return by_; }
    void setByValue(std::optional<AnimatableValue> v) { by_ = std::move(v); }

    std::shared_ptr<Animation> copy() const override;
    void apply(double time, LayerProperties& presentation, const LayerProperties& model) const override;

private:
    std::optional<AnimatableValue> from_;
    std::optional<AnimatableValue> to_;
    std::optional<AnimatableValue> by_;
};

} // namespace ui
