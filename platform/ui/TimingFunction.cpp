#include "platform/ui/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// One coordinate of the curve with end points 0 and 1 at parameter s.
double bezier(double p1, double p2, double s) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

double bezierSlope(double p1, double p2, double s) {
    const double u = 1 - s;
    return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
}

} // namespace

TimingFunction::TimingFunction(double c1x, double c1y, double c2x, double c2y)
    : c1x_(std::clamp(c1x, 0.0, 1.0)), c1y_(c1y), c2x_(std::clamp(c2x, 0.0, 1.0)), c2y_(c2y) {}

double TimingFunction::evaluate(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    if (c1x_ == c1y_ && c2x_ == c2y_) {
        return t; // a straight line
    }
    // Find the parameter whose x is t: Newton steps, then bisection when the slope is too flat.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(c1x_, c2x_, s) - t;
        if (std::fabs(error) < 1e-9) {
            return bezier(c1y_, c2y_, s);
        }
        const double slope = bezierSlope(c1x_, c2x_, s);
        if (std::fabs(slope) < 1e-6) {
            break;
        }
        s = std::clamp(s - error / slope, 0.0, 1.0);
    }
    double lo = 0, hi = 1;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const double x = bezier(c1x_, c2x_, s);
        if (std::fabs(x - t) < 1e-9) {
            break;
        }
        (x < t ? lo : hi) = s;
        s = (lo + hi) / 2;
    }
    return bezier(c1y_, c2y_, s);
}

} // namespace ui
