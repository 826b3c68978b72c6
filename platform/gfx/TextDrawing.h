#pragma once
// Drawing plain text into a y-down context the way the screens' labels and hand-made cells do: at a point, at
// a point within a width, or in a rectangle under a line-break mode and an alignment, in the context's fill
// colour. Lines and sizes are exactly those of TextMeasure, so what is drawn is what was measured.
//
// Not for: attributed text in frames (TextFrame draws itself in a y-up space), styled text (StyledText).

#include "platform/gfx/Context.h"
#include "platform/gfx/TextMeasure.h"

#include <vector>

namespace gfx {

class TextDrawing {
public:
    // One line with its top left at the point; returns TextMeasure::sizeOfLine.
    static Size drawAtPoint(Context& context, std::string_view text, Point topLeft, const Font& font);
    // One line no wider than width; returns TextMeasure::sizeForWidth.
    static Size drawAtPoint(Context& context, std::string_view text, Point topLeft, double width, const Font& font,
                            LineBreakMode mode);
    // The lines of TextMeasure::size in the rectangle, from its top; returns that size.
    static Size drawInRect(Context& context, std::string_view text, const Rect& rect, const Font& font,
                           LineBreakMode mode = LineBreakMode::WordWrap, TextAlignment alignment = TextAlignment::Left);
    // The lines drawInRect() draws in a rectangle of `size`, coloured; at most maxLines (0: no limit). A view that
    // draws the same text again keeps them and draws them with drawLines().
    static std::vector<TextLine> linesInRect(std::string_view text, Size size, const Font& font, LineBreakMode mode,
                                             const Color& color, size_t maxLines = 0);
    // Lines from linesInRect() placed from the rectangle's top, each aligned in its width.
    static void drawLines(Context& context, const std::vector<TextLine>& lines, const Rect& rect, const Font& font,
                          TextAlignment alignment);
    // A laid-out line with its baseline's start at a point of a y-down space.
    static void drawLine(Context& context, const TextLine& line, Point baselineOrigin);
};

} // namespace gfx
