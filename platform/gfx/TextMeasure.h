#pragma once
// Measuring plain text the way the screens ask for it: one line, one line in a width, or lines within a width
// and height under a line-break mode; the width of a character, of a substring with its kerning, and of the
// three dots "..." that hand-made layouts put at a cut; shrinking a font until a line fits. Sizes are rounded
// up to whole points in each dimension, as the platform's string measures do; the plain widths are exact.
//
// Lines within a box: word wrap for every mode but CharWrap; lines that do not fit the height (or the line
// limit) are dropped, and in the truncation modes the last line shown is cut with "…" when text was left out.
// The height is the number of lines times the font's line height.
//
// Empty or ill-formed UTF-8, an invalid font (see Font) and a width or height that is not positive give zero.
// Every function may be called from any thread at the same time.
//
// Not for: attributed strings beyond their overall size (Framesetter), drawing (TextDrawing).

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/ParagraphStyle.h"
#include "platform/gfx/TextLine.h"

#include <string_view>
#include <vector>

namespace gfx {

class TextMeasure {
public:
    // The text on one line (line ends take no room).
    static Size sizeOfLine(std::string_view text, const Font& font);
    // The text on one line no wider than width: clipped, or truncated with "…" in the truncation modes.
    static Size sizeForWidth(std::string_view text, const Font& font, double width, LineBreakMode mode);
    // The lines of the text within the constraint (an infinite side is no limit); maxLines 0 is no limit.
    static Size size(std::string_view text, const Font& font, Size constraint,
                     LineBreakMode mode = LineBreakMode::WordWrap, size_t maxLines = 0);

    // Exact widths, not rounded: a string on one line with its kerning, and "..." (three full stops).
    static double width(std::string_view text, const Font& font);
    static double ellipsisWidth(const Font& font);

    struct Shrunk {
        double fontSize = 0;
        Size size;
    };
    // The largest whole font size from the font's size down to minimumSize at which the text fits the width on
    // one line, and the one-line size at it (truncated or clipped per mode when even minimumSize is too wide).
    static Shrunk shrinkToFit(std::string_view text, const Font& font, double width, double minimumSize,
                              LineBreakMode mode = LineBreakMode::TruncateTail);

    // The size an attributed string needs within a size, counting only its first maxLines lines (0: all),
    // rounded up; zero for an empty string.
    static Size size(const AttributedString& text, Size constraint, size_t maxLines = 0);

    // The lines that size() measures, for drawing.
    static std::vector<TextLine> lines(const AttributedString& text, const Font& font, Size constraint,
                                       LineBreakMode mode, size_t maxLines = 0);
    // The lines one of this thread's last plain size() measures gave for the text in the font and mode, where
    // they are the lines laying it out in `size` gives (the same breaks and the same last line); valid until the
    // thread's next measure. A label drawn after its text was measured draws these instead of shaping it again.
    static const std::vector<TextLine>* measuredLines(std::string_view text, const Font& font, Size size,
                                                      LineBreakMode mode, size_t maxLines = 0);
    // The size of lines that lines() gave for a box of that width: the widest visible line and the line heights,
    // rounded up as size() rounds.
    static Size sizeOf(const std::vector<TextLine>& lines, const Font& font, double width);
    // The one line that sizeForWidth() measures.
    static TextLine lineForWidth(const AttributedString& text, double width, LineBreakMode mode);
};

} // namespace gfx
