/*
 * Draws plain text into a y-down context by shaping it into lines coloured with the context's fill
 * colour, measuring them, and placing each on a baseline computed from the top and the font's
 * ascent. Text drawn at a bare point goes through a per-thread cache of shaped lines, while text
 * bound to a width or a rectangle is laid out on each call. The drawing paths end in drawLine(),
 * which flips the y axis around the baseline.
 */
#include "platform/gfx/TextDrawing.h"

#include "platform/base/Text.h"
#include "platform/base/ThreadExit.h"
#include "platform/gfx/Typesetter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>

namespace gfx {

namespace {

// The colour is stored in the string's attributes and so travels with the shaped line, which is
// why the cache has to compare colours too.
AttributedString colored(std::string_view text, const Font& font, const Color& color) {
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    return AttributedString::fromUtf8(text, attributes);
}

// The lines drawn at a point, by text, font and colour, newest first: a view that draws the same text again (a
// time or a rich-text piece, on every frame it shows) draws the line shaped the first time. Per thread, since
// any thread may draw; a few hundred lines bound it.
class DrawnLines {
public:
    struct Drawn {
        TextLine line;
        Size size;
    };

    const Drawn& get(std::string_view text, const Font& font, const Color& color) {
        // The hash leaves out the font's other traits and the fixed-face switch, so different
        // entries can share a value and the full comparison below decides.
        const size_t hash = std::hash<std::string_view>()(text) ^ (std::hash<double>()(font.pointSize()) * 31) ^
                            (size_t(color.rgba8()) * 131);
        auto [first, last] = byHash_.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            Entry& entry = *it->second;
            if (entry.text == text && entry.font == font && entry.fixedFace == font.usesFixedFace() &&
                entry.color == color) {
                // Splicing relinks the node without moving it, so the iterators held in byHash_
                // stay valid.
                lines_.splice(lines_.begin(), lines_, it->second);
                return entry.drawn;
            }
        }
        const Typesetter typesetter(colored(text, font, color));
        // The small tolerance absorbs rounding noise: 12.0000000001 gives 12, while 12.3 gives 13.
        auto roundUp = [](double v) { return v > 0 ? std::ceil(v - 1e-9) : 0; }; // as TextMeasure rounds
        const Size size{roundUp(typesetter.width({0, typesetter.length()})), roundUp(font.lineHeight())};
        lines_.push_front(
            Entry{std::string(text), font, font.usesFixedFace(), color, hash,
                  Drawn{size.width > 0 ? typesetter.createLine({0, typesetter.length()}) : TextLine(), size}});
        byHash_.emplace(hash, lines_.begin());
        // The 257th entry pushes out the oldest. Its index entry goes first, found by iterator
        // because others may share the hash; popping the list first would leave a dangling
        // iterator in the index.
        if (lines_.size() > kKept) {
            auto [oldFirst, oldLast] = byHash_.equal_range(lines_.back().hash);
            for (auto it = oldFirst; it != oldLast; ++it) {
                if (it->second == std::prev(lines_.end())) {
                    byHash_.erase(it);
                    break;
                }
            }
            lines_.pop_back();
        }
        // The reference holds until a later call evicts the entry, so use it before asking for
        // many more lines.
        return lines_.front().drawn;
    }

private:
    static constexpr size_t kKept = 256;
    struct Entry {
        std::string text;
        Font font;
        bool fixedFace; // the process-wide switch to the fixed face changes how a font measures
        Color color;
        // Kept so that eviction can find the index entry without hashing again.
        size_t hash;
        Drawn drawn;
    };
    std::list<Entry> lines_;
    std::unordered_multimap<size_t, std::list<Entry>::iterator> byHash_;
};

} // namespace

void TextDrawing::drawLine(Context& context, const TextLine& line, Point baselineOrigin) {
    Context::StateGuard guard(context);
    // The translation comes before the flip, so the origin is read in y-down units; after it, the
    // y offset would be negated.
    context.translate(baselineOrigin.x, baselineOrigin.y);
    context.scaleBy(1, -1);
    line.draw(context, {0, 0});
}

// Measured and drawn from one shaping (kept for the next draw): the size is what TextMeasure gives for the same text.
Size TextDrawing::drawAtPoint(Context& context, std::string_view text, Point topLeft, const Font& font) {
    if (text.empty() || !font.isValid() || !base::text::isValidUtf8(text))
        return {};
    constinit thread_local base::ThreadOwned<DrawnLines> drawnLines;
    const auto& drawn = drawnLines.get().get(text, font, context.fillColor());
    // The top becomes a baseline by adding the ascent: a top of 10 and an ascent of 9 put it at
    // 19.
    if (drawn.size.width > 0)
        drawLine(context, drawn.line, {topLeft.x, topLeft.y + font.ascent()});
    return drawn.size;
}

Size TextDrawing::drawAtPoint(Context& context, std::string_view text, Point topLeft, double width, const Font& font,
                              LineBreakMode mode) {
    // Written as a negated comparison so that a NaN width is refused along with zero and negative
    // ones.
    if (!font.isValid() || !(width > 0))
        return {};
    const AttributedString attributed = colored(text, font, context.fillColor());
    if (attributed.empty())
        return {};
    const TextLine line = TextMeasure::lineForWidth(attributed, width, mode);
    const Size size = TextMeasure::sizeOf({line}, font, width);
    if (size.width <= 0)
        return size;
    Context::StateGuard guard(context);
    // In modes that do not truncate, the line may run past the width, so it is cut at the box. The
    // clip must be set before drawing, and the guard keeps it from later drawing.
    if (!isTruncating(mode))
        context.clipToRect({topLeft.x, topLeft.y, width, size.height});
    drawLine(context, line, {topLeft.x, topLeft.y + font.ascent()});
    return size;
}

// The colour is fixed here: lines kept by a caller do not follow a later change of the context's
// fill colour.
std::vector<TextLine> TextDrawing::linesInRect(std::string_view text, Size size, const Font& font, LineBreakMode mode,
                                               const Color& color, size_t maxLines) {
    return TextMeasure::lines(colored(text, font, color), font, size, mode, maxLines);
}

void TextDrawing::drawLines(Context& context, const std::vector<TextLine>& lines, const Rect& rect, const Font& font,
                            TextAlignment alignment) {
    const double lineHeight = font.lineHeight();
    for (size_t i = 0; i < lines.size(); ++i) {
        // With a width of 100 and a line of 60, 40 is free: right alignment starts at 40, centred
        // at 20, the others at 0. A line wider than the rectangle gives a negative value, which is
        // clamped below so that it starts at the left edge.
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
