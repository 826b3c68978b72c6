#include "platform/gfx/TextDrawing.h"

#include <algorithm>

namespace gfx {

namespace {

AttributedString colored(std::string_view text, const Font& font, const Color& color) {
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    return AttributedString::fromUtf8(text, attributes);
}

} // namespace

void TextDrawing::drawLine(Context& context, const TextLine& line, Point baselineOrigin) {
    Context::StateGuard guard(context);
    context.translate(baselineOrigin.x, baselineOrigin.y);
    context.scaleBy(1, -1);
    line.draw(context, {0, 0});
}

Size TextDrawing::drawAtPoint(Context& context, std::string_view text, Point topLeft, const Font& font) {
    const Size size = TextMeasure::sizeOfLine(text, font);
    if (size.width > 0)
        drawLine(context, TextLine::withAttributedString(colored(text, font, context.fillColor())),
                 {topLeft.x, topLeft.y + font.ascent()});
    return size;
}

Size TextDrawing::drawAtPoint(Context& context, std::string_view text, Point topLeft, double width, const Font& font,
                              LineBreakMode mode) {
    const Size size = TextMeasure::sizeForWidth(text, font, width, mode);
    if (size.width <= 0)
        return size;
    Context::StateGuard guard(context);
    if (!isTruncating(mode))
        context.clipToRect({topLeft.x, topLeft.y, width, size.height});
    drawLine(context, TextMeasure::lineForWidth(colored(text, font, context.fillColor()), width, mode),
             {topLeft.x, topLeft.y + font.ascent()});
    return size;
}

std::vector<TextLine> TextDrawing::linesInRect(std::string_view text, Size size, const Font& font, LineBreakMode mode,
                                               const Color& color, size_t maxLines) {
    return TextMeasure::lines(colored(text, font, color), font, size, mode, maxLines);
}

void TextDrawing::drawLines(Context& context, const std::vector<TextLine>& lines, const Rect& rect, const Font& font,
                            TextAlignment alignment) {
    const double lineHeight = font.lineHeight();
    for (size_t i = 0; i < lines.size(); ++i) {
        const double free = rect.width() - lines[i].visibleWidth();
        const double x = alignment == TextAlignment::Right ? free : alignment == TextAlignment::Center ? free / 2 : 0;
        drawLine(context, lines[i], {rect.x() + std::max(0.0, x), rect.y() + double(i) * lineHeight + font.ascent()});
    }
}

Size TextDrawing::drawInRect(Context& context, std::string_view text, const Rect& rect, const Font& font,
                             LineBreakMode mode, TextAlignment alignment) {
    // Measured and drawn from one layout.
    const auto lines = linesInRect(text, rect.size, font, mode, context.fillColor());
    const Size size = TextMeasure::sizeOf(lines, font, rect.width());
    if (size.width <= 0)
        return size;
    drawLines(context, lines, rect, font, alignment);
    return size;
}

} // namespace gfx
