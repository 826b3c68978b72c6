/*
 * Implements the rectangle and affine transform operations as pure functions that return new
 * values. Rectangle code reads edges through minX() to maxY(), which already allow for negative
 * sizes, and handles the null rectangle first because its infinite origin would spoil the
 * arithmetic. Transforms are composed through concat(), whose operand order decides which step a
 * point meets first.
 */
#include "platform/gfx/Geometry.h"

namespace gfx {

Rect Rect::standardized() const {
    if (isNull())
        return *this;
    return {minX(), minY(), std::fabs(size.width), std::fabs(size.height)};
}

Rect Rect::unionWith(const Rect& o) const {
    if (isNull())
        return o;
    if (o.isNull())
        return *this;
    const double x0 = std::min(minX(), o.minX());
    const double y0 = std::min(minY(), o.minY());
    const double x1 = std::max(maxX(), o.maxX());
    const double y1 = std::max(maxY(), o.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::intersection(const Rect& o) const {
    if (isNull() || o.isNull())
        return null();
    const double x0 = std::max(minX(), o.minX());
    const double y0 = std::max(minY(), o.minY());
    const double x1 = std::min(maxX(), o.maxX());
    const double y1 = std::min(maxY(), o.maxY());
    // Rectangles that merely touch pass this test and give a result of zero width or height, not
    // null; intersects() then rejects it by its size.
    if (x1 < x0 || y1 < y0)
        return null();
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Rect::intersects(const Rect& o) const {
    const Rect r = intersection(o);
    return !r.isNull() && r.size.width > 0 && r.size.height > 0;
}

bool Rect::contains(const Point& p) const {
    if (isNull())
        return false;
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& r) const {
    if (isNull() || r.isNull())
        return false;
    // Edges are inclusive here, unlike the point test, so a rectangle contains itself.
    return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull())
        return *this;
    const Rect s = standardized();
    Rect r{s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy};
    // An inset that eats more than the size gives null: a width of 10 inset by 6 would be -2. An
    // inset of exactly half leaves an empty rectangle at the centre.
    if (r.size.width < 0 || r.size.height < 0)
        return null();
    return r;
}

Rect Rect::insetBy(const EdgeInsets& in) const {
    return insetRect(*this, in);
}

Rect insetRect(const Rect& r, const EdgeInsets& in) {
    // Edge insets never standardize the result: a view inset past its size keeps the negative extent.
    return {r.origin.x + in.left, r.origin.y + in.top, r.size.width - in.left - in.right,
            r.size.height - in.top - in.bottom};
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull())
        return *this;
    // The sign of the size is kept; this operation does not standardize.
    return {origin.x + dx, origin.y + dy, size.width, size.height};
}

Rect Rect::integral() const {
    if (isNull())
        return *this;
    const Rect s = standardized();
    const double x0 = std::floor(s.minX());
    const double y0 = std::floor(s.minY());
    const double x1 = std::ceil(s.maxX());
    const double y1 = std::ceil(s.maxY());
    return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

AffineTransform AffineTransform::makeRotation(double radians) {
    double s = std::sin(radians);
    double c = std::cos(radians);
    // Quarter turns come out exact, so that rotated images land on whole pixels.
    auto snap = [](double v) {
        // In doubles cos(pi/2) is about 6e-17 rather than 0; values this close to 0, 1 or -1 are
        // replaced by them.
        return std::fabs(v) < 1e-15 ? 0.0 : (std::fabs(std::fabs(v) - 1) < 1e-15 ? std::round(v) : v);
    };
    s = snap(s);
    c = snap(c);
    return {c, s, -s, c, 0, 0};
}

// The matrix product this * o. With row vectors a point passes through this transform first and o
// second.
AffineTransform AffineTransform::concat(const AffineTransform& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
            c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

AffineTransform AffineTransform::translated(double x, double y) const {
    // The new step is the left operand and so runs first: a scale by 2 translated by (3, 0) sends
    // the origin to x = 6.
    return makeTranslation(x, y).concat(*this);
}
AffineTransform AffineTransform::scaled(double sx, double sy) const {
    return makeScale(sx, sy).concat(*this);
}
AffineTransform AffineTransform::rotated(double radians) const {
    return makeRotation(radians).concat(*this);
}

bool AffineTransform::isInvertible() const {
    const double det = a * d - b * c;
    return det != 0 && std::isfinite(det);
}

AffineTransform AffineTransform::inverted() const {
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det))
        return *this;
    // The last two terms undo the translation through the inverted linear part: scale 2 with tx =
    // 6 inverts to scale 0.5 with tx = -12 / 4 = -3.
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect AffineTransform::apply(const Rect& r) const {
    if (r.isNull())
        return r;
    // All four corners are needed, since a rotation or shear can make any of them the extreme one.
    const Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                        apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Point& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace gfx
