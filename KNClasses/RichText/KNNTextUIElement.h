#pragma once
// One line of a text element: the characters shown on that line and where they are drawn. The height is
// the line height of the font the element was measured with.

#include "platform/gfx/Geometry.h"

#include <string>

struct KNNTextUIElement {
    gfx::Rect frame;
    std::string text;

    // Inside the frame, edges included.
    bool isContain(gfx::Point point) const {
        return point.x >= frame.x() && point.x <= frame.x() + frame.width() && point.y >= frame.y() &&
               point.y <= frame.y() + frame.height();
    }
};
