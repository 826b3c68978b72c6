/*
 * Maps key path strings to pairs of functions that read and write one value of a LayerProperties.
 * A single table, built on first use, holds the pairs; each public or protected function here
 * looks its path up there and then runs the getter or setter found. Reading and writing share the
 * same entry, so a path that can be read can also be written with a value of the same kind.
 */
#include "platform/ui/PropertyAnimation.h"

#include "platform/ui/Layer.h"

#include <functional>
#include <string_view>

namespace ui {

namespace {

// Reading and writing one key path of a set of layer values.
struct KeyPathAccess {
    std::string_view path;
    std::function<AnimatableValue(const LayerProperties&)> get;
    std::function<void(LayerProperties&, const AnimatableValue&)> set;
};

// Null when the variant holds another type. The setters below test for that and leave the layer
// values untouched on a mismatch.
template <class T> const T* as(const AnimatableValue& v) {
    return std::get_if<T>(&v);
}

template <class T> KeyPathAccess field(std::string_view path, T LayerProperties::*member) {
    return {path, [member](const LayerProperties& p) { return AnimatableValue(p.*member); },
            [member](LayerProperties& p, const AnimatableValue& v) {
                if (const T* x = as<T>(v)) {
                    p.*member = *x;
                }
            }};
}

// Writes only the inner member, so animating position.x leaves position.y as it was.
template <class Outer, class T>
KeyPathAccess subfield(std::string_view path, Outer LayerProperties::*outer, T Outer::*inner) {
    return {path, [=](const LayerProperties& p) { return AnimatableValue(p.*outer.*inner); },
            [=](LayerProperties& p, const AnimatableValue& v) {
                if (const T* x = as<T>(v)) {
                    p.*outer.*inner = *x;
                }
            }};
}

// One or two parts of the transform ("transform.scale" sets both scales).
KeyPathAccess transformPart(std::string_view path, double TransformParts::*first,
                            double TransformParts::*second = nullptr) {
    // A pair reads back its first part only: with scaleX 2 and scaleY 3, "transform.scale" reads
    // 2, and writing 4 makes both 4.
    return {path, [=](const LayerProperties& p) { return AnimatableValue(TransformParts::of(p.transform).*first); },
            [=](LayerProperties& p, const AnimatableValue& v) {
                if (const double* x = as<double>(v)) {
                    // The matrix is split into parts, changed and rebuilt, so setting a rotation
                    // carries the current scale and translation over.
                    TransformParts parts = TransformParts::of(p.transform);
                    parts.*first = *x;
                    if (second) {
                        parts.*second = *x;
                    }
                    p.transform = parts.transform();
                }
            }};
}

const std::vector<KeyPathAccess>& accessors() {
    using P = LayerProperties;
    using T = TransformParts;
    // Built once and never changed afterwards, which keeps the pointers that find() returns valid.
    // The paths are views of string literals, so they outlive the table. A new animatable property
    // needs an entry here and a type that AnimatableValue can hold.
    static const std::vector<KeyPathAccess> table = {
        field("position", &P::position),
        subfield("position.x", &P::position, &gfx::Point::x),
        subfield("position.y", &P::position, &gfx::Point::y),
        field("bounds", &P::bounds),
        subfield("bounds.size", &P::bounds, &gfx::Rect::size),
        subfield("bounds.origin", &P::bounds, &gfx::Rect::origin),
        field("anchorPoint", &P::anchorPoint),
        field("transform", &P::transform),
        transformPart("transform.scale", &T::scaleX, &T::scaleY),
        transformPart("transform.scale.x", &T::scaleX),
        transformPart("transform.scale.y", &T::scaleY),
        transformPart("transform.rotation.z", &T::rotation),
        transformPart("transform.rotation", &T::rotation),
        transformPart("transform.translation.x", &T::translationX),
        transformPart("transform.translation.y", &T::translationY),
        field("opacity", &P::opacity),
        // No background shows as clear, so that a colour can fade in from nothing.
        {"backgroundColor",
         [](const P& p) { return AnimatableValue(p.backgroundColor.value_or(gfx::Color::clearColor())); },
         [](P& p, const AnimatableValue& v) {
             if (const auto* x = as<gfx::Color>(v)) {
                 p.backgroundColor = *x;
             }
         }},
        field("cornerRadius", &P::cornerRadius),
        field("borderWidth", &P::borderWidth),
        field("borderColor", &P::borderColor),
        field("shadowColor", &P::shadowColor),
        field("shadowOpacity", &P::shadowOpacity),
        field("shadowOffset", &P::shadowOffset),
        field("shadowRadius", &P::shadowRadius),
    };
    return table;
}

// Exact match on the whole path, by linear search; nullptr for a path the table lacks.
const KeyPathAccess* find(std::string_view path) {
    for (const auto& a : accessors()) {
        if (a.path == path) {
            return &a;
        }
    }
    return nullptr;
}

} // namespace

std::optional<AnimatableValue> PropertyAnimation::valueForKeyPath(const LayerProperties& values,
                                                                  std::string_view keyPath) {
    const KeyPathAccess* access = find(keyPath);
    if (!access) {
        return std::nullopt;
    }
    return access->get(values);
}

bool PropertyAnimation::setValueForKeyPath(LayerProperties& values, std::string_view keyPath,
                                           const AnimatableValue& value) {
    const KeyPathAccess* access = find(keyPath);
    // The setter skips a wrong kind silently, so the kind is checked here to be able to answer
    // false. The value now stored under the path shows which kind is expected: a plain number for
    // "position" is refused because a point is held there.
    if (!access || access->get(values).index() != value.index()) {
        return false;
    }
    access->set(values, value);
    return true;
}

std::optional<AnimatableValue> PropertyAnimation::modelValue(const LayerProperties& model) const {
    return valueForKeyPath(model, keyPath_);
}

void PropertyAnimation::write(const AnimatableValue& value, LayerProperties& presentation) const {
    const KeyPathAccess* access = find(keyPath_);
    if (!access) {
        return; // an unknown key path animates nothing
    }
    // The additive base is read from the presentation, not from the model, so additive animations
    // written one after another into the same presentation build up: with position.x at 100,
    // values 20 and 5 give 125.
    access->set(presentation, additive_ ? add(access->get(presentation), value) : value);
}

} // namespace ui
