#pragma once
// One line of a text element: the characters shown on that line and where they are drawn. The height is
// the line height of the font the element was measured with.

#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/TextLine.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

struct KNNTextUIElement {
    // The line as the layout shaped it to measure it (in `font`, uncoloured): drawn as it was measured, so a
    // filled row is shaped once. The last colour drawn in is kept with it.
    struct Shaped {
        gfx::TextLine line;
        gfx::Font font;
        bool fixedFace = false; // the process-wide switch to the fixed face changes how a font measures
        mutable std::optional<std::pair<gfx::Color, gfx::TextLine>> coloured;
    };

    gfx::Rect frame;
    std::string text;
    // None where the layout changed the text ("..." added) or could not measure it whole.
    std::shared_ptr<const Shaped> shaped;

    // Inside the frame, edges included.
    bool isContain(gfx::Point point) const {
        return point.x >= frame.x() && point.x <= frame.x() + frame.width() && point.y >= frame.y() &&
               point.y <= frame.y() + frame.height();
    }
};
