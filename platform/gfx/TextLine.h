#pragma once
// One laid-out line of text: its glyph runs left to right, its range in the attributed string (UTF-16 units)
// and its typographic bounds. Positions are relative to the line's origin on the baseline, y up, as the
// platform's text layout gives them; x starts at the line's pen position (alignment is in the origin a frame
// gives the line).
//
// Lines come from a Typesetter or a Framesetter, or from a whole attributed string set on one line
// (withAttributedString, for truncation tokens and single-line labels). A line is a value: it keeps no link to
// the string or the typesetter and can be handed between threads.

#include "platform/gfx/ParagraphStyle.h"
#include "platform/gfx/TextRun.h"

#include <optional>
#include <vector>

namespace gfx {

class TextLine {
public:
    TextLine() = default;
    // The whole string on one line, no wrapping.
    static TextLine withAttributedString(const AttributedString& text);
    // "…" in the attributes, the token that truncation puts in place of what it cuts.
    static TextLine ellipsisToken(const TextAttributes& attributes);

    TextRange range() const { return range_; }
    const std::vector<TextRun>& runs() const { return runs_; }
    // The largest ascent, descent and leading of the runs (of the font at the line's start for an empty
    // line) and the width of all runs, trailing white space included.
    TypographicBounds typographicBounds() const { return bounds_; }
    double width() const { return bounds_.width; }
    double trailingWhitespaceWidth() const;
    // The width without trailing white space and line ends: what a measure reports.
    double visibleWidth() const { return bounds_.width - trailingWhitespaceWidth(); }
    size_t glyphCount() const;

    // The x of the caret before the character at a UTF-16 index (clamped to the line: 0 before its start,
    // the width after its end). An index inside a character gives that character's leading edge.
    double offsetForStringIndex(size_t index) const;
    // The caret index nearest to a position relative to the line's origin (only x counts): the start of the
    // character under it when in its left half, the end when in its right half; the line's start before the
    // line, its end (before a final line break) after it.
    size_t stringIndexForPosition(Point position) const;

    // The line cut to the width with the token in place of what is cut. The line itself when it fits; nothing
    // when not even the token fits.
    std::optional<TextLine> truncated(double width, TruncationType type, const TextLine& token) const;
    // The line stretched to the width: white space widens, or, in a line without inner spaces (Chinese), the
    // gaps between characters. The line itself when it is as wide or wider.
    TextLine justified(double width) const;

    // The same line in another colour, not shaped again: a shadow drawn under its text.
    TextLine recoloured(const Color& color) const;

    // Draws the runs with the line's origin at origin of a y-up user space.
    void draw(Context& context, Point origin) const;

private:
    friend class Typesetter;

    // Lays the runs out left to right; an empty line takes the fallback metrics.
    static TextLine assemble(std::vector<TextRun> runs, TextRange range, const FontMetrics& fallback);

    TextRange range_;
    std::vector<TextRun> runs_;
    TypographicBounds bounds_;
};

} // namespace gfx
