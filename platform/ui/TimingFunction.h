#pragma once
// The pace of an animation: a cubic Bezier curve from (0, 0) to (1, 1) that maps the fraction of time gone
// to the fraction of the change made.

namespace ui {

class TimingFunction {
public:
    // Linear.
    TimingFunction() = default;
    TimingFunction(double c1x, double c1y, double c2x, double c2y);

    static TimingFunction linear() { return {}; }
    static TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
    static TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
    static TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }
    // What layer animations use when none is set.
    static TimingFunction defaultFunction() { return {0.25, 0.1, 0.25, 1}; }

    // Progress for the fraction of time t (clamped to 0..1).
    double evaluate(double t) const;

    bool operator==(const TimingFunction&) const = default;

private:
    double c1x_ = 0, c1y_ = 0, c2x_ = 1, c2y_ = 1;
};

} // namespace ui
