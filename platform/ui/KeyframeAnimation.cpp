/*
 * Maps a time to progress, finds the pair of keyframes around it and writes the blended value to
 * the presentation properties, leaving them untouched when there are no values.
 */
#include "platform/ui/KeyframeAnimation.h"

#include "platform/ui/Layer.h"

#include <algorithm>

namespace ui {

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::create(std::string keyPath) {
    return std::make_shared<KeyframeAnimation>(std::move(keyPath));
}

std::shared_ptr<Animation> KeyframeAnimation::copy() const {
    return std::make_shared<KeyframeAnimation>(*this);
}

void KeyframeAnimation::apply(double time, LayerProperties& presentation, const LayerProperties& model) const {
    (void)model;
    const size_t n = values_.size();
    if (n == 0) {
        return;
    }
    // Handled apart because the even spacing below divides by n - 1.
    if (n == 1) {
        write(values_[0], presentation);
        return;
    }
    const double p = progress(time);
    // Key times must be one per value and rising; anything else spreads the values evenly.
    std::vector<double> times = keyTimes_;
    if (times.size() != n || !std::is_sorted(times.begin(), times.end())) {
        times.resize(n);
        for (size_t i = 0; i < n; ++i) {
            times[i] = double(i) / double(n - 1);
        }
    }
    // The two end checks leave p strictly between the first and last times, so segment + 1 below
    // is a valid index.
    if (p <= times.front()) {
        write(values_.front(), presentation);
        return;
    }
    if (p >= times.back()) {
        write(values_.back(), presentation);
        return;
    }
    // The last key time not after p starts the segment: with times 0, 0.25 and 1, p = 0.25 gives
    // segment 1 and p = 0.2 segment 0.
    const size_t segment = size_t(std::upper_bound(times.begin(), times.end(), p) - times.begin()) - 1;
    if (mode_ == CalculationMode::Discrete) {
        write(values_[segment], presentation);
        return;
    }
    const double span = times[segment + 1] - times[segment];
    double local = span > 0 ? (p - times[segment]) / span : 1;
    if (timingFunctions_.size() == n - 1) {
        local = timingFunctions_[segment].evaluate(local);
    }
    write(interpolate(values_[segment], values_[segment + 1], local), presentation);
}

} // namespace ui
