/*
 * Stores a gradient's colours, stops and end points, asks for a redraw on every change, and paints
 * them over the layer's bounds in a single call; with no colours nothing is painted.
 */
#include "platform/ui/GradientLayer.h"

#include "platform/gfx/Context.h"

namespace ui {

std::shared_ptr<GradientLayer> GradientLayer::create() {
    return std::make_shared<GradientLayer>();
}

void GradientLayer::setColors(std::vector<gfx::Color> colors) {
    colors_ = std::move(colors);
    setNeedsDisplay();
}

void GradientLayer::setLocations(std::vector<double> locations) {
    locations_ = std::move(locations);
    setNeedsDisplay();
}

void GradientLayer::setStartPoint(gfx::Point p) {
    start_ = p;
    setNeedsDisplay();
}

void GradientLayer::setEndPoint(gfx::Point p) {
    end_ = p;
    setNeedsDisplay();
}

void GradientLayer::drawInContext(gfx::Context& context) {
    if (colors_.empty()) {
        return;
    }
    const gfx::Rect b = bounds();
    // Maps a unit point into the bounds: with origin (10, 20) and size 100 by 40, (0.5, 1) becomes
    // (60, 60).
    auto at = [&](gfx::Point unit) { return gfx::Point(b.x() + unit.x * b.width(), b.y() + unit.y * b.height()); };
    context.drawLinearGradient({colors_, locations_}, at(start_), at(end_),
                               gfx::Context::DrawsBeforeStart | gfx::Context::DrawsAfterEnd);
}

} // namespace ui
