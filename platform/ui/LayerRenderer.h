#pragma once
// Draws a layer tree into a drawing context: background, contents image, the layer's own drawing (a view's
// drawRect), sublayers by z position and order, then the border; opacity, shadows and masks composite the
// layer's whole subtree as one picture. Snapshots draw presentation values; Layer::renderInContext draws
// the model.

#include "platform/gfx/Geometry.h"
#include "platform/ui/Layer.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace gfx {
class Context;
}

namespace ui {

class LayerRenderer {
public:
    enum class Values { Model, Presentation };

    // Presentation values are taken at the time of construction, the same for every layer.
    explicit LayerRenderer(Values values);

    // The layer placed in its superlayer's space (the context's current space).
    void render(Layer& layer, gfx::Context& context);
    // The layer in its own bounds space (position and transform not applied), opacity and shadow included.
    void renderContent(Layer& layer, gfx::Context& context);

    // The layer's own look (background, contents, drawing, sublayers, border) in its bounds, without its
    // opacity, shadow or transform; what a transition starts from.
    gfx::ImagePtr bodyImage(Layer& layer, double scale);

    // Where content of `size` goes inside `bounds` for a gravity.
    static gfx::Rect gravityRect(ContentsGravity gravity, gfx::Size size, const gfx::Rect& bounds);

private:
    // The layer's values as this renderer draws them; `animated` holds them when animations make them differ
    // from the model.
    const LayerProperties& valuesOf(const Layer& layer, std::optional<LayerProperties>& animated) const;
    void draw(Layer& layer, gfx::Context& context, bool placed);
    void composite(Layer& layer, const LayerProperties& values, gfx::Context& context);
    void drawBody(Layer& layer, const LayerProperties& values, gfx::Context& context);
    // A layer whose only pixels are its contents picture: its opacity can go on the picture itself.
    bool showsOnlyContents(const Layer& layer, const LayerProperties& values) const;
    static bool runsTransition(const Layer& layer);
    // Where the first of order_[begin, end) (sublayers in drawing order) that can show lies: after the last one
    // that hides the whole clip under opaque pixels.
    size_t firstShown(size_t begin, size_t end, const gfx::Context& context) const;
    bool hides(const Layer& layer, const gfx::Rect& clip) const;
    void drawContents(Layer& layer, const LayerProperties& values, gfx::Context& context, double alpha);
    // The shadow of a given outline (layer coordinates), under the layer.
    void drawPathShadow(const gfx::Rect& outline, const LayerProperties& values, gfx::Context& context);
    // Draws the running transition of the layer, if any; false when there is none.
    bool drawTransition(Layer& layer, const LayerProperties& values, gfx::Context& context);
    // The part of layer space that the layer and its unclipped sublayers draw in.
    gfx::Rect extent(const Layer& layer, const LayerProperties& values) const;

    Values values_;
    double time_;
    // The sublayers of the layers being drawn, in drawing order, each layer's above its ancestors'.
    std::vector<Layer*> order_;
};

} // namespace ui
