#pragma once
// A layer that fills its bounds with a linear gradient (table shadows, fading edges). Start and end points
// are in the unit square of the bounds: (0.5, 0) to (0.5, 1), top to bottom, by default.

#include "platform/gfx/Color.h"
#include "platform/ui/Layer.h"

#include <vector>

namespace ui {

class GradientLayer : public Layer {
public:
    static std::shared_ptr<GradientLayer> create();

    const std::vector<gfx::Color>& colors() const { return colors_; }
    void setColors(std::vector<gfx::Color> colors);
    // One per colour, rising from 0 to 1; empty spreads the colours evenly.
    const std::vector<double>& locations() const { return locations_; }
    void setLocations(std::vector<double> locations);
    gfx::Point startPoint() const { return start_; }
    void setStartPoint(gfx::Point p);
    gfx::Point endPoint() const { return end_; }
    void setEndPoint(gfx::Point p);

    void drawInContext(gfx::Context& context) override;

private:
    std::vector<gfx::Color> colors_;
    std::vector<double> locations_;
    gfx::Point start_{0.5, 0};
    gfx::Point end_{0.5, 1};
};

} // namespace ui
