#pragma once
// The motion of one axis of a scroll view after the finger lifts, as closed formulas of the time since the
// motion began, so that the offset at any frame depends only on the clock (never on how often frames came).
//
// Kinds of motion (t in seconds since the motion began, x0 the start offset, v0 the start velocity in points
// per second):
// - Deceleration with rate r (the velocity kept per millisecond): k = 1000 * ln(r),
//   v(t) = v0 * e^(k t), x(t) = x0 + v0 * (e^(k t) - 1) / k. It ends where less than kRestDistance of travel
//   is left, at its limit x0 - v0 / k. Crossing an edge of [low, high] it either stops there (no bounce) or
//   goes on as a spring from the edge with the velocity it had there.
// - Spring (critically damped, stiffness w = kBounceStiffness): x(t) = target + (A + B t) e^(-w t) with
//   A = x0 - target and B = v0 + w A. It ends once both the distance to the target is below kRestDistance
//   and the speed below w * kRestDistance. A start velocity towards the target that would overshoot it is
//   limited to -w A, so a spring never crosses its target.
// - Ease (programmatic scrolls, paging snaps, zooms): x(t) = x0 + (target - x0) * (1 - (1 - t / D)^3) for the
//   duration D.
// Every motion ends exactly on its end point.
//
// Pure values: no clock, no views.

#include <optional>

namespace ui {

class ScrollPhysics {
public:
    // Travel left (points) under which a motion counts as ended.
    static constexpr double kRestDistance = 0.5;
    // Stiffness w of the bounce spring, per second. A release at the edge with 1000 points per second
    // overshoots by 1000 / (w e) = 30.7 points at t = 1 / w.
    static constexpr double kBounceStiffness = 12;
    // Deceleration rates (velocity kept per millisecond).
    static constexpr double kDecelerationRateNormal = 0.998;
    static constexpr double kDecelerationRateFast = 0.99;

    // The rate the formulas use for a stored rate: rates from 0 up to (not including) 1 as they are, 1 or
    // more (and not-a-number) as the normal rate, negative ones as 0 (no deceleration at all).
    static double effectiveRate(double rate);
    // The ease curve 1 - (1 - u)^3 for u in [0, 1] (clamped).
    static double easeOut(double u);

    struct Sample {
        double position = 0;
        double velocity = 0; // points per second
        bool finished = false;
    };

    class Motion {
    public:
        // Rest at a place (already finished).
        static Motion rest(double position);
        static Motion decelerate(double position, double velocity, double rate, double low, double high, bool bounces);
        static Motion spring(double position, double velocity, double target);
        static Motion ease(double from, double to, double duration);

        Sample at(double t) const;
        // Where the motion ends (for a deceleration: its limit or the edge it stops or springs back to).
        double endPosition() const;
        bool isRest() const { return kind_ == Kind::Rest; }

    private:
        enum class Kind { Rest, Decelerate, Spring, Ease };
        Sample decelerationAt(double t) const;
        Sample springAt(double t) const;

        Kind kind_ = Kind::Rest;
        double x0_ = 0;
        double v0_ = 0;
        double k_ = 0; // deceleration exponent per second (negative)
        double target_ = 0;
        double duration_ = 0;
        // Deceleration that meets an edge: when (seconds) and where, and the spring after it.
        std::optional<double> edgeTime_;
        double edge_ = 0;
        double edgeVelocity_ = 0;
        bool bounces_ = false;
    };
};

} // namespace ui
