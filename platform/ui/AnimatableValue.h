#pragma once
// The value of an animatable layer property and how two of them mix. Key paths name the property:
// "position" (and ".x", ".y"), "bounds" (and ".size", ".origin"), "anchorPoint", "transform" and its parts
// "transform.scale" (".x", ".y"), "transform.rotation.z" ("transform.rotation"), "transform.translation.x"
// (".y"), "opacity", "backgroundColor", "cornerRadius", "borderWidth", "borderColor", "shadowColor",
// "shadowOpacity", "shadowOffset", "shadowRadius".

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"

#include <optional>
#include <string_view>
#include <variant>

namespace ui {

using AnimatableValue = std::variant<double, gfx::Point, gfx::Size, gfx::Rect, gfx::Color, gfx::AffineTransform>;

// from + (to - from) * t, component by component; transforms mix their translation, scale and rotation.
// Values of different kinds give `to` (from t >= 0.5) or `from`.
AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double t);
// a + b, for "by" values and additive animations (transforms concatenate).
AnimatableValue add(const AnimatableValue& a, const AnimatableValue& b);

// The parts of a 2D transform that "transform.*" key paths address.
struct TransformParts {
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0; // radians, clockwise on the y-down screen
    double translationX = 0;
    double translationY = 0;

    static TransformParts of(const gfx::AffineTransform& t);
    gfx::AffineTransform transform() const;
};

} // namespace ui
