/*
 * Computes scroll motions as functions of elapsed time. The factories choose the kind of motion
 * and work out its constants once, including when a deceleration will meet an edge; at() then only
 * evaluates the formula for the time given. No state changes between samples, so times may be
 * asked for in any order.
 */
#include "platform/ui/ScrollPhysics.h"

#include <algorithm>
#include <cmath>

namespace ui {

double ScrollPhysics::effectiveRate(double rate) {
    // NaN needs its own test because it fails each comparison and std::max would hand it back.
    if (std::isnan(rate) || rate >= 1) {
        return kDecelerationRateNormal;
    }
    return std::max(rate, 0.0);
}

double ScrollPhysics::easeOut(double u) {
    u = std::clamp(u, 0.0, 1.0);
    const double rest = 1 - u;
    return 1 - rest * rest * rest;
}

ScrollPhysics::Motion ScrollPhysics::Motion::rest(double position) {
    Motion m;
    m.kind_ = Kind::Rest;
    m.x0_ = position;
    return m;
}

ScrollPhysics::Motion ScrollPhysics::Motion::decelerate(double position, double velocity, double rate, double low,
                                                        double high, bool bounces) {
    // An inverted range collapses to the single point low.
    high = std::max(high, low);
    if (position > high || position < low) {
        const double edge = position > high ? high : low;
        return bounces ? spring(position, velocity, edge) : rest(edge);
    }
    const double r = effectiveRate(rate);
    // Must come before the logarithm, which is minus infinity at 0.
    if (r <= 0) {
        return rest(position);
    }
    // Negative, as r is below 1: a rate of 0.998 gives about -2.002, so 1000 points per second
    // travels about 499.5 points.
    const double k = 1000 * std::log(r);
    if (std::abs(velocity) < -k * kRestDistance) {
        return rest(position);
    }
    Motion m;
    m.kind_ = Kind::Decelerate;
    m.x0_ = position;
    m.v0_ = velocity;
    m.k_ = k;
    m.bounces_ = bounces;
    const double limit = position - velocity / k;
    if ((velocity > 0 && limit > high) || (velocity < 0 && limit < low)) {
        const double edge = velocity > 0 ? high : low;
        m.edge_ = edge;
        // Solves x(t) = edge for t. The logarithm's argument is positive because the limit lies
        // beyond the edge. From 0 at 1000 points per second with k = -2.002 and an edge at 250, it
        // is met after about 0.347 seconds at about 499.5 points per second.
        m.edgeTime_ = std::log(1 + (edge - position) * k / velocity) / k;
        m.edgeVelocity_ = velocity + (edge - position) * k;
    }
    return m;
}

ScrollPhysics::Motion ScrollPhysics::Motion::spring(double position, double velocity, double target) {
    Motion m;
    m.kind_ = Kind::Spring;
    m.x0_ = position;
    m.target_ = target;
    const double a = position - target;
    const double fastest = -kBounceStiffness * a; // a faster return would cross the target
    // Starting 10 points above the target, a velocity of -500 is cut to -120. At the target itself
    // nothing is cut, which lets a bounce overshoot outwards and come back.
    if ((a > 0 && velocity < fastest) || (a < 0 && velocity > fastest)) {
        velocity = fastest;
    }
    m.v0_ = velocity;
    return m;
}

ScrollPhysics::Motion ScrollPhysics::Motion::ease(double from, double to, double duration) {
    Motion m;
    m.kind_ = Kind::Ease;
    m.x0_ = from;
    m.target_ = to;
    m.duration_ = duration;
    return m;
}

ScrollPhysics::Sample ScrollPhysics::Motion::at(double t) const {
    t = std::max(t, 0.0);
    switch (kind_) {
    case Kind::Rest:
        return {x0_, 0, true};
    case Kind::Decelerate:
        return decelerationAt(t);
    case Kind::Spring:
        return springAt(t);
    case Kind::Ease: {
        if (duration_ <= 0 || t >= duration_) {
            return {target_, 0, true};
        }
        const double u = t / duration_;
        const double distance = target_ - x0_;
        // The velocity is the derivative of the eased position.
        return {x0_ + distance * easeOut(u), distance * 3 * (1 - u) * (1 - u) / duration_, false};
    }
    }
    return {x0_, 0, true};
}

double ScrollPhysics::Motion::endPosition() const {
    switch (kind_) {
    case Kind::Rest:
        return x0_;
    case Kind::Decelerate:
        return edgeTime_ ? edge_ : x0_ - v0_ / k_;
    case Kind::Spring:
    case Kind::Ease:
        return target_;
    }
    return x0_;
}

ScrollPhysics::Sample ScrollPhysics::Motion::decelerationAt(double t) const {
    if (edgeTime_ && t >= *edgeTime_) {
        if (!bounces_) {
            return {edge_, 0, true};
        }
        // The spring has its own clock, starting at the moment the edge is met.
        return spring(edge_, edgeVelocity_, edge_).at(t - *edgeTime_);
    }
    const double e = std::exp(k_ * t);
    const double v = v0_ * e;
    if (std::abs(v) < -k_ * kRestDistance) {
        return {x0_ - v0_ / k_, 0, true};
    }
    return {x0_ + v0_ * (e - 1) / k_, v, false};
}

ScrollPhysics::Sample ScrollPhysics::Motion::springAt(double t) const {
    const double w = kBounceStiffness;
    const double a = x0_ - target_;
    const double b = v0_ + w * a;
    const double e = std::exp(-w * t);
    const double distance = (a + b * t) * e;
    const double velocity = (b - w * (a + b * t)) * e;
    // Both tests are needed: a bounce starts with zero distance but high speed, and at its turning
    // point the speed is zero but the distance is not.
    if (std::abs(distance) < kRestDistance && std::abs(velocity) < w * kRestDistance) {
        return {target_, 0, true};
    }
    return {target_ + distance, velocity, false};
}

} // namespace ui
