#pragma once
// A property animation through a list of values. Without key times the values are spread evenly over the
// pass; with them (one per value, rising from 0 to 1) each value is reached at its time. Between two values the
// change is linear (or eased by the timing function of that segment), or jumps in discrete mode.

#include "platform/ui/PropertyAnimation.h"

#include <vector>

namespace ui {

enum class CalculationMode : int { Linear = 0, Discrete = 1 };

class KeyframeAnimation : public PropertyAnimation {
public:
    static std::shared_ptr<KeyframeAnimation> create(std::string keyPath);
    explicit KeyframeAnimation(std::string keyPath) : PropertyAnimation(std::move(keyPath)) {}

    const std::vector<AnimatableValue>& values() const { return values_; }
    void setValues(std::vector<AnimatableValue> values) { values_ = std::move(values); }
    const std::vector<double>& keyTimes() const { return keyTimes_; }
    void setKeyTimes(std::vector<double> keyTimes) { keyTimes_ = std::move(keyTimes); }
    // One per segment (values - 1); otherwise every segment is linear.
    const std::vector<TimingFunction>& timingFunctions() const { return timingFunctions_; }
    void setTimingFunctions(std::vector<TimingFunction> f) { timingFunctions_ = std::move(f); }
    CalculationMode calculationMode() const { return mode_; }
    void setCalculationMode(CalculationMode mode) { mode_ = mode; }

    std::shared_ptr<Animation> copy() const override;
    void apply(double time, LayerProperties& presentation, const LayerProperties& model) const override;

private:
    std::vector<AnimatableValue> values_;
    std::vector<double> keyTimes_;
    std::vector<TimingFunction> timingFunctions_;
    CalculationMode mode_ = CalculationMode::Linear;
};

} // namespace ui
