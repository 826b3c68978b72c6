#pragma once
// A laid-out frame: the lines of a range of an attributed string that fit in one rectangle. As in the
// platform's text layout, the rectangle and the line origins live in a y-up space: an origin is relative to
// the rectangle's origin (its bottom left corner), so the first line's baseline sits at height - ascent. Code
// that draws into a y-down view flips the context first (translate by the view's height, scale 1, -1), as the
// client's screens do.
//
// A frame is a value; it may be made on one thread and drawn on another.

#include "platform/gfx/TextLine.h"

#include <vector>

namespace gfx {

class TextFrame {
public:
    TextFrame() = default;

    const Rect& rect() const { return rect_; }
    // The range the frame was asked to lay out, and the part of it that its lines show.
    TextRange stringRange() const { return stringRange_; }
    TextRange visibleStringRange() const { return visibleRange_; }

    const std::vector<TextLine>& lines() const { return lines_; }
    // One per line: the baseline's start relative to the rectangle's origin, y up; x includes the alignment.
    const std::vector<Point>& lineOrigins() const { return origins_; }

    // Draws every line at rect origin + its origin in a y-up user space.
    void draw(Context& context) const;

private:
    friend class Framesetter;

    Rect rect_;
    TextRange stringRange_;
    TextRange visibleRange_;
    std::vector<TextLine> lines_;
    std::vector<Point> origins_;
};

} // namespace gfx
