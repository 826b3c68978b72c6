/*
 * Builds a path as one flat list of move, line, cubic and close elements; quadratics, arcs and
 * ellipses are all turned into cubics. The drawing primitives append elements and keep the current
 * point and the subpath's start, and the shape methods are built on them. Call order matters: a
 * segment starts at the current point the previous call left, and without one the call makes a
 * move first. Transforming replays the elements into another path, while the bounding box is
 * computed from the stored points on each call.
 */
#include "platform/gfx/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gfx {

namespace {
constexpr double kPi = std::numbers::pi;
// Control-point distance of a cubic that approximates a quarter circle of radius 1.
constexpr double kQuarterArc = 0.5522847498307936;
} // namespace

Path Path::rect(const Rect& r) {
    Path p;
    p.addRect(r);
    return p;
}

Path Path::ellipse(const Rect& r) {
    Path p;
    p.addEllipse(r);
    return p;
}

Path Path::roundedRect(const Rect& r, double radius) {
    Path p;
    p.addRoundedRect(r, radius);
    return p;
}

void Path::moveTo(Point p) {
    elements_.push_back({Op::Move, {p}});
    current_ = subpathStart_ = p;
    hasCurrent_ = true;
}

// With no current point this only places one: the first lineTo draws nothing.
void Path::lineTo(Point p) {
    if (!hasCurrent_) {
        moveTo(p);
        return;
    }
    elements_.push_back({Op::Line, {p}});
    current_ = p;
}

void Path::quadCurveTo(Point c, Point end) {
    if (!hasCurrent_)
        moveTo(c);
    // For example, s (0,0), c (3,3) and end (6,0) give c1 (2,2) and c2 (4,2). With no current
    // point the curve starts at c itself, so s and c1 both equal c.
    const Point s = current_;
    // Degree elevation: a quadratic is exactly a cubic with these controls.
    const Point c1{s.x + 2.0 / 3 * (c.x - s.x), s.y + 2.0 / 3 * (c.y - s.y)};
    const Point c2{end.x + 2.0 / 3 * (c.x - end.x), end.y + 2.0 / 3 * (c.y - end.y)};
    elements_.push_back({Op::Cubic, {c1, c2, end}});
    current_ = end;
}

void Path::curveTo(Point c1, Point c2, Point end) {
    if (!hasCurrent_)
        moveTo(c1);
    elements_.push_back({Op::Cubic, {c1, c2, end}});
    current_ = end;
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    if (!std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(endAngle))
        return;
    radius = std::fabs(radius);
    double sweep = endAngle - startAngle;
    // The flag decides the direction and the sweep is wrapped to fit it: 0 to pi/2 clockwise
    // becomes pi/2 - 2pi = -3pi/2, the long way round. More than a full turn is cut to one.
    if (clockwise) {
        // Decreasing angle: a sweep in (-2pi, 0].
        if (sweep > 0)
            sweep = std::fmod(sweep, 2 * kPi) - 2 * kPi;
        if (sweep < -2 * kPi)
            sweep = -2 * kPi;
    } else {
        if (sweep < 0)
            sweep = std::fmod(sweep, 2 * kPi) + 2 * kPi;
        if (sweep > 2 * kPi)
            sweep = 2 * kPi;
    }
    const Point start{center.x + radius * std::cos(startAngle), center.y + radius * std::sin(startAngle)};
    if (hasCurrent_)
        lineTo(start);
    else
        moveTo(start);
    // One cubic per quarter turn at most. The 1e-9 keeps a quarter that rounds slightly above pi/2
    // from being split in two; a zero sweep still gets one segment, so the division below holds.
    const int segments = std::max(1, int(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    const double step = sweep / segments;
    // For a quarter turn this is 4/3 * tan(pi/8), the same 0.5523 as kQuarterArc. It takes the
    // sign of step, which turns the control points round for clockwise arcs.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = startAngle;
    for (int i = 0; i < segments; ++i) {
        const double b = a + step;
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        const Point p1{center.x + radius * (ca - k * sa), center.y + radius * (sa + k * ca)};
        const Point p2{center.x + radius * (cb + k * sb), center.y + radius * (sb - k * cb)};
        const Point p3{center.x + radius * cb, center.y + radius * sb};
        elements_.push_back({Op::Cubic, {p1, p2, p3}});
        current_ = p3;
        a = b;
    }
}

// Rounds the corner at p1 between the legs to p0 and p2, ending at the tangent point on the second
// leg, not at p2. From (0,0) with p1 (10,0), p2 (10,10) and radius 2, dist is 2, the tangent
// points are (8,0) and (10,2), and the centre is (8,2).
void Path::addArcToPoint(Point p1, Point p2, double radius) {
    if (!hasCurrent_)
        moveTo(p1);
    const Point p0 = current_;
    const double ax = p0.x - p1.x, ay = p0.y - p1.y;
    const double bx = p2.x - p1.x, by = p2.y - p1.y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    // The cross product is la * lb times the sine of the corner angle, so the test below does not
    // depend on the leg lengths.
    const double cross = ax * by - ay * bx;
    if (la == 0 || lb == 0 || radius <= 0 || std::fabs(cross) < 1e-12 * la * lb) {
        lineTo(p1); // collinear or degenerate: the platform draws a straight line to p1
        return;
    }
    const double cosT = (ax * bx + ay * by) / (la * lb);
    // Rounding can push the cosine just past 1, where acos gives NaN; hence the clamp.
    const double half = std::acos(std::clamp(cosT, -1.0, 1.0)) / 2;
    const double dist = radius / std::tan(half);
    const Point t0{p1.x + ax / la * dist, p1.y + ay / la * dist};
    const Point t1{p1.x + bx / lb * dist, p1.y + by / lb * dist};
    // The centre lies on the bisector at radius / sin(half) from p1.
    const double ux = ax / la + bx / lb, uy = ay / la + by / lb;
    const double ul = std::hypot(ux, uy);
    const double cd = radius / std::sin(half);
    const Point c{p1.x + ux / ul * cd, p1.y + uy / ul * cd};
    const double a0 = std::atan2(t0.y - c.y, t0.x - c.x);
    const double a1 = std::atan2(t1.y - c.y, t1.x - c.x);
    lineTo(t0);
    // Turn the short way round.
    double sweep = a1 - a0;
    while (sweep > kPi)
        sweep -= 2 * kPi;
    while (sweep < -kPi)
        sweep += 2 * kPi;
    // The direction flag matches the sign of the sweep, so addArc does not wrap it to the long way
    // round.
    addArc(c, radius, a0, a0 + sweep, sweep < 0);
}

void Path::addRect(const Rect& r) {
    moveTo({r.x(), r.y()});
    lineTo({r.x() + r.width(), r.y()});
    lineTo({r.x() + r.width(), r.y() + r.height()});
    lineTo({r.x(), r.y() + r.height()});
    closeSubpath();
}

void Path::addRects(const std::vector<Rect>& rects) {
    for (const Rect& r : rects)
        addRect(r);
}

void Path::addEllipse(const Rect& rr) {
    const Rect r = rr.standardized();
    const double rx = r.width() / 2, ry = r.height() / 2;
    const double cx = r.midX(), cy = r.midY();
    const double kx = rx * kQuarterArc, ky = ry * kQuarterArc;
    // The curves run through increasing angles from the rightmost point and end exactly there, so
    // the close adds no length.
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
    curveTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
    curveTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
    curveTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
    closeSubpath();
}

void Path::addRoundedRect(const Rect& rr, double radius) {
    const Rect r = rr.standardized();
    // A radius above half the shorter side is cut to it: 30 on a 100 by 20 rectangle becomes 10.
    // The clamp needs a size that is not negative.
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    if (radius <= 0) {
        addRect(r);
        return;
    }
    const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    moveTo({x0 + radius, y0});
    lineTo({x1 - radius, y0});
    addArc({x1 - radius, y0 + radius}, radius, -kPi / 2, 0, false);
    lineTo({x1, y1 - radius});
    addArc({x1 - radius, y1 - radius}, radius, 0, kPi / 2, false);
    lineTo({x0 + radius, y1});
    addArc({x0 + radius, y1 - radius}, radius, kPi / 2, kPi, false);
    lineTo({x0, y0 + radius});
    addArc({x0 + radius, y0 + radius}, radius, kPi, 3 * kPi / 2, false);
    closeSubpath();
}

void Path::addLines(const std::vector<Point>& points) {
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            moveTo(points[i]);
        else
            lineTo(points[i]);
    }
}

// Replaying through the primitives keeps the current point and subpath start in transformed
// coordinates. Transforming only the control points is exact, since affine maps carry cubics to
// cubics.
void Path::addPath(const Path& other, const AffineTransform& t) {
    for (const Element& e : other.elements_) {
        switch (e.op) {
        case Op::Move:
            moveTo(t.apply(e.p[0]));
            break;
        case Op::Line:
            lineTo(t.apply(e.p[0]));
            break;
        case Op::Cubic:
            curveTo(t.apply(e.p[0]), t.apply(e.p[1]), t.apply(e.p[2]));
            break;
        case Op::Close:
            closeSubpath();
            break;
        }
    }
}

void Path::closeSubpath() {
    if (!hasCurrent_)
        return;
    elements_.push_back({Op::Close, {}});
    // The current point stays set, so a lineTo after a close goes on from the subpath's start
    // without a new Move element.
    current_ = subpathStart_;
}

// Control points count too, so the box can be larger than the curve: the cubic (0,0), (2,2),
// (4,2), (6,0) gives height 2 though it only reaches 1.5. A path without points gives the null
// rectangle, a lone move an empty box at its point.
Rect Path::boundingBox() const {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto add = [&](Point p) {
        if (!any) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            any = true;
            return;
        }
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    };
    for (const Element& e : elements_) {
        const int n = e.op == Op::Cubic ? 3 : e.op == Op::Close ? 0 : 1;
        for (int i = 0; i < n; ++i)
            add(e.p[i]);
    }
    return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect::null();
}

Path Path::transformed(const AffineTransform& t) const {
    Path p;
    p.addPath(*this, t);
    return p;
}

} // namespace gfx
