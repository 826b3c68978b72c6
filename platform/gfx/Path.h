#pragma once
// A reusable outline: lines, quadratic and cubic curves, arcs, rectangles, ellipses and rounded rectangles,
// in user-space coordinates. A Path is a value; a Context adds it to its current path, clips to it or fills
// it.

#include "platform/gfx/Geometry.h"

#include <vector>

namespace gfx {

class Path {
public:
    // Quadratic curves and arcs are kept as the cubics that draw them exactly (arcs to within 1e-4 of the
    // radius).
    enum class Op { Move, Line, Cubic, Close };
    struct Element {
        Op op;
        Point p[3]; // Move/Line: p[0]; Cubic: control p[0], control p[1], end p[2]
    };

    static Path rect(const Rect& r);
    static Path ellipse(const Rect& r);
    // Corner radius clamped to half the shorter side.
    static Path roundedRect(const Rect& r, double radius);

    void moveTo(Point p);
    // A line from the current point; with no current point it starts the path there.
    void lineTo(Point p);
    void quadCurveTo(Point control, Point end);
    void curveTo(Point control1, Point control2, Point end);
    // An arc of a circle from startAngle to endAngle (radians). clockwise=false turns with increasing angle
    // (counter-clockwise in a y-up space, as the platform counts), true with decreasing angle. A line joins
    // the current point to the arc's start.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    // The arc of the given radius tangent to the lines current point -> p1 and p1 -> p2, with a line from the
    // current point to the first tangent point.
    void addArcToPoint(Point p1, Point p2, double radius);
    void addRect(const Rect& r);
    void addRects(const std::vector<Rect>& rects);
    void addEllipse(const Rect& r);
    void addRoundedRect(const Rect& r, double radius);
    void addLines(const std::vector<Point>& points);
    void addPath(const Path& other, const AffineTransform& transform = {});
    void closeSubpath();

    bool isEmpty() const { return elements_.empty(); }
    bool hasCurrentPoint() const { return hasCurrent_; }
    Point currentPoint() const { return current_; }
    // Smallest rectangle holding every point, control points included; Rect::null() for an empty path.
    Rect boundingBox() const;
    const std::vector<Element>& elements() const { return elements_; }
    Path transformed(const AffineTransform& t) const;

private:
    std::vector<Element> elements_;
    Point current_;
    Point subpathStart_;
    bool hasCurrent_ = false;
};

} // namespace gfx
