#pragma once
// Plane geometry in points: points, sizes, rectangles, edge insets and affine transforms.
// Values only; nothing here knows about drawing. The y axis points down (top-left origin), as in every
// view of the client; code that works in a y-up space flips explicitly with the helpers below.

#include <algorithm>
#include <cmath>
#include <limits>

namespace gfx {

struct Point {
    double x = 0;
    double y = 0;

    constexpr Point() = default;
    constexpr Point(double x_, double y_) : x(x_), y(y_) {}
    constexpr bool operator==(const Point&) const = default;
    constexpr Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
};

struct Size {
    double width = 0;
    double height = 0;

    constexpr Size() = default;
    constexpr Size(double w, double h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }
    constexpr Size scaled(double s) const { return {width * s, height * s}; }
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    constexpr EdgeInsets() = default;
    constexpr EdgeInsets(double t, double l, double b, double r) : top(t), left(l), bottom(b), right(r) {}
    constexpr bool operator==(const EdgeInsets&) const = default;
    constexpr bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
};

// A rectangle by origin and size. A negative size is allowed and "standardized" away by the operations,
// as the platform does. The null rectangle (infinite origin) is what an empty intersection returns.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin(x, y), size(w, h) {}
    constexpr bool operator==(const Rect&) const = default;

    static constexpr Rect null() {
        return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, 0};
    }
    static constexpr Rect zero() { return {}; }

    constexpr double x() const { return origin.x; }
    constexpr double y() const { return origin.y; }
    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double midX() const { return origin.x + size.width / 2; }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }

    bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
    // Empty: null, or no area.
    bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

    // The same rectangle with a non-negative size.
    Rect standardized() const;
    // Smallest rectangle containing both; a null operand is ignored.
    Rect unionWith(const Rect& o) const;
    // The common part, or Rect::null() when they do not overlap.
    Rect intersection(const Rect& o) const;
    bool intersects(const Rect& o) const;
    // Half-open: the max edges are outside.
    bool contains(const Point& p) const;
    bool contains(const Rect& r) const;
    // Shrinks by dx on the left and right and dy at the top and bottom (grows for negative values).
    Rect insetBy(double dx, double dy) const;
    Rect insetBy(const EdgeInsets& insets) const;
    Rect offsetBy(double dx, double dy) const;
    // Smallest rectangle with integral edges that contains this one: the origin rounds down and the far
    // edges up, so float noise such as 0.1 * 3 grows the rectangle by a pixel (callers that crop correct it).
    Rect integral() const;
    Rect scaled(double s) const { return {origin.x * s, origin.y * s, size.width * s, size.height * s}; }
};

Rect insetRect(const Rect& r, const EdgeInsets& insets);

// Affine transform [a b 0; c d 0; tx ty 1], applied to row vectors: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(double a_, double b_, double c_, double d_, double tx_, double ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}
    bool operator==(const AffineTransform&) const = default;

    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform makeTranslation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static constexpr AffineTransform makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform makeRotation(double radians);
    // Maps y to height - y: turns a y-up space of the given height into a y-down one and back.
    static constexpr AffineTransform makeFlipY(double height) { return {1, 0, 0, -1, 0, height}; }

    bool isIdentity() const { return *this == AffineTransform(); }

    // Each of these applies the new operation first, then this transform (as the platform's
    // "translate/rotate/scale a transform" do).
    AffineTransform translated(double x, double y) const;
    AffineTransform scaled(double sx, double sy) const;
    AffineTransform rotated(double radians) const;
    // this then other.
    AffineTransform concat(const AffineTransform& other) const;
    // The inverse, or this transform unchanged when it is singular.
    AffineTransform inverted() const;
    bool isInvertible() const;

    Point apply(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Size apply(const Size& s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // Bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const;
};

// Mirror a rectangle inside a container of the given height (y-up <-> y-down).
inline Rect flipY(const Rect& r, double containerHeight) {
    return {r.origin.x, containerHeight - r.origin.y - r.size.height, r.size.width, r.size.height};
}
inline Point flipY(const Point& p, double containerHeight) {
    return {p.x, containerHeight - p.y};
}

} // namespace gfx
