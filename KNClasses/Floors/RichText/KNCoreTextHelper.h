#pragma once
// Measures of attributed strings that the markup-based labels place their text with: the size a string
// needs when it is cut after some lines, and the rectangle of its last line.
//
// Any thread.

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Geometry.h"

#include <optional>

struct KNCoreTextHelper {
    // The size the string's first `lines` lines need within the size (all lines for 0 or less), each side
    // rounded up to a whole point; zero for no string.
    static gfx::Size attributedStringSizeWithinSizeAndLines(const std::optional<gfx::AttributedString>& text,
                                                            gfx::Size size, int lines);
    // The last line laid out within the size: x 0, y the heights of the lines above it (from the top), the
    // line's typographic width and height. Zero for no string or no line.
    static gfx::Rect attributedStringLastLineRectWithinSize(const std::optional<gfx::AttributedString>& text,
                                                            gfx::Size size);
};
