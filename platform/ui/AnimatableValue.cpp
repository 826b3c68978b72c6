/*
 * Mixes and adds property values by visiting both variants at once. Two values of the same kind
 * pick the overload for that kind; mixed kinds fall to the template, which picks one of them
 * unchanged. Transforms are mixed through TransformParts, which splits a matrix and builds it
 * again.
 */
#include "platform/ui/AnimatableValue.h"

#include <cmath>
#include <numbers>

namespace ui {

namespace {

// t is not clamped, so a curve that overshoots carries through: 0 to 10 at 1.2 gives 12.
double mix(double a, double b, double t) {
    return a + (b - a) * t;
}

// The shortest way between two angles.
double mixAngle(double a, double b, double t) {
    // The remainder lies within half a turn either way: from 170 to -170 degrees, -340 becomes 20,
    // and halfway is 180. A full turn becomes 0 and doesn't move.
    double delta = std::remainder(b - a, 2 * std::numbers::pi);
    return a + delta * t;
}

struct Interpolator {
    double t;
    AnimatableValue operator()(double a, double b) const { return mix(a, b, t); }
    AnimatableValue operator()(gfx::Point a, gfx::Point b) const {
        return gfx::Point(mix(a.x, b.x, t), mix(a.y, b.y, t));
    }
    AnimatableValue operator()(gfx::Size a, gfx::Size b) const {
        return gfx::Size(mix(a.width, b.width, t), mix(a.height, b.height, t));
    }
    AnimatableValue operator()(const gfx::Rect& a, const gfx::Rect& b) const {
        return gfx::Rect(mix(a.x(), b.x(), t), mix(a.y(), b.y(), t), mix(a.width(), b.width(), t),
                         mix(a.height(), b.height(), t));
    }
    AnimatableValue operator()(const gfx::Color& a, const gfx::Color& b) const {
        // A pattern can't be mixed by components, so it switches halfway.
        if (a.isPattern() || b.isPattern()) {
            return t < 0.5 ? a : b;
        }
        return gfx::Color(mix(a.r(), b.r(), t), mix(a.g(), b.g(), t), mix(a.b(), b.b(), t), mix(a.a(), b.a(), t));
    }
    AnimatableValue operator()(const gfx::AffineTransform& a, const gfx::AffineTransform& b) const {
        // Mixing matrix entries would flatten a half turn to zero size midway; mixing the parts
        // gives a quarter turn at full size.
        const TransformParts pa = TransformParts::of(a), pb = TransformParts::of(b);
        TransformParts out;
        out.scaleX = mix(pa.scaleX, pb.scaleX, t);
        out.scaleY = mix(pa.scaleY, pb.scaleY, t);
        out.rotation = mixAngle(pa.rotation, pb.rotation, t);
        out.translationX = mix(pa.translationX, pb.translationX, t);
        out.translationY = mix(pa.translationY, pb.translationY, t);
        return out.transform();
    }
    template <class A, class B> AnimatableValue operator()(const A& a, const B& b) const {
        if (t < 0.5) {
            return a;
        }
        return b;
    }
};

struct Adder {
    AnimatableValue operator()(double a, double b) const { return a + b; }
    AnimatableValue operator()(gfx::Point a, gfx::Point b) const { return a + b; }
    AnimatableValue operator()(gfx::Size a, gfx::Size b) const {
        return gfx::Size(a.width + b.width, a.height + b.height);
    }
    AnimatableValue operator()(const gfx::Rect& a, const gfx::Rect& b) const {
        return gfx::Rect(a.x() + b.x(), a.y() + b.y(), a.width() + b.width(), a.height() + b.height());
    }
    AnimatableValue operator()(const gfx::Color& a, const gfx::Color& b) const {
        return gfx::Color(a.r() + b.r(), a.g() + b.g(), a.b() + b.b(), a.a() + b.a());
    }
    AnimatableValue operator()(const gfx::AffineTransform& a, const gfx::AffineTransform& b) const {
        // Order matters here: swapping a and b can give another transform.
        return b.concat(a);
    }
    template <class A, class B> AnimatableValue operator()(const A& a, const B&) const { return a; }
};

} // namespace

AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double t) {
    return std::visit(Interpolator{t}, from, to);
}

AnimatableValue add(const AnimatableValue& a, const AnimatableValue& b) {
    return std::visit(Adder{}, a, b);
}

TransformParts TransformParts::of(const gfx::AffineTransform& t) {
    TransformParts parts;
    parts.scaleX = std::hypot(t.a, t.b);
    parts.rotation = std::atan2(t.b, t.a);
    // The determinant carries the sign, so a mirror image shows as a negative scaleY: a flip in x
    // gives scaleX 1, rotation pi, scaleY -1, which transform() turns back into the same flip. A
    // zero scaleX can't be divided by, so the second axis is measured by its length.
    parts.scaleY = parts.scaleX != 0 ? (t.a * t.d - t.b * t.c) / parts.scaleX : std::hypot(t.c, t.d);
    parts.translationX = t.tx;
    parts.translationY = t.ty;
    return parts;
}

// Scales first, then rotates. The parts hold no shear, so a skewed matrix doesn't come back the
// same.
gfx::AffineTransform TransformParts::transform() const {
    const double c = std::cos(rotation), s = std::sin(rotation);
    return {c * scaleX, s * scaleX, -s * scaleY, c * scaleY, translationX, translationY};
}

} // namespace ui
