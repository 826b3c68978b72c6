#pragma once
// Lays an attributed string out in rectangles: the size a range needs under a constraint (and a line limit),
// the part that fits, and frames of laid-out lines. Line breaking follows each paragraph's style: word or
// character wrap; the clip and truncation modes keep each paragraph on one line, clipped or truncated with
// "…" at the width. Lines are spaced by their ascent + descent + leading (or the paragraph's fixed line
// height) plus the paragraph's line spacing; alignment moves each line's origin, justification widens every
// line but the last of a paragraph.
//
// A framesetter shapes its string once; it is immutable afterwards and may be used from any thread.

#include "platform/gfx/TextFrame.h"
#include "platform/gfx/Typesetter.h"

namespace gfx {

class Framesetter {
public:
    explicit Framesetter(AttributedString text);

    const Typesetter& typesetter() const { return typesetter_; }
    const AttributedString& attributedString() const { return typesetter_.attributedString(); }

    struct Suggestion {
        Size size;          // not rounded
        TextRange fitRange; // the characters whose lines fit
    };
    // A range of length 0 means from its location to the end. An infinite constraint is no limit; one that is
    // not positive fits nothing. maxLines 0 is no limit.
    Suggestion suggestFrameSize(TextRange range, Size constraints, size_t maxLines = 0) const;
    // The lines of the range that fit in the rectangle (a y-up rectangle, see TextFrame).
    TextFrame createFrame(TextRange range, const Rect& rect, size_t maxLines = 0) const;

private:
    struct Placed {
        TextLine line;
        double baseline; // from the top of the layout, downwards
        double x;        // alignment offset
    };
    struct Layout {
        std::vector<Placed> lines;
        double height = 0; // bottom of the last line's box
        double width = 0;  // widest visible line
        size_t end = 0;    // index after the last line
    };
    Layout layout(TextRange range, double width, double height, size_t maxLines, bool align) const;
    TextRange resolve(TextRange range) const;

    Typesetter typesetter_;
};

} // namespace gfx
