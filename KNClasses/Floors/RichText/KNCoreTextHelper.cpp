/*
 * Measures attributed strings by laying them out without drawing; both functions are stateless and
 * answer a missing string with zeros.
 */
#include "KNClasses/Floors/RichText/KNCoreTextHelper.h"

#include "platform/gfx/Framesetter.h"
#include "platform/gfx/TextMeasure.h"

gfx::Size KNCoreTextHelper::attributedStringSizeWithinSizeAndLines(const std::optional<gfx::AttributedString>& text,
                                                                   gfx::Size size, int lines) {
    if (!text) {
        return {};
    }
    // Negative counts become 0 before the cast; converted directly, -1 would turn into a huge
    // unsigned limit.
    return gfx::TextMeasure::size(*text, size, lines > 0 ? static_cast<size_t>(lines) : 0);
}

gfx::Rect KNCoreTextHelper::attributedStringLastLineRectWithinSize(const std::optional<gfx::AttributedString>& text,
                                                                   gfx::Size size) {
    if (!text || text->length() == 0) {
        return {};
    }
    const gfx::Framesetter framesetter(*text);
    const gfx::TextFrame frame = framesetter.createFrame({0, 0}, {0, 0, size.width, size.height});
    const auto& lines = frame.lines();
    if (lines.empty()) {
        return {};
    }
    double above = 0;
    // Stops before the last line. With three lines of ascent 12, descent 4 and leading 2, above is
    // 36 and the result is 18 high.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const gfx::TypographicBounds b = lines[i].typographicBounds();
        above += b.ascent + b.descent + b.leading;
    }
    const gfx::TypographicBounds last = lines.back().typographicBounds();
    return {0, above, last.width, last.ascent + last.descent + last.leading};
}
