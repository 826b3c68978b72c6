/*
 * Breaks a range of shaped text into lines and stacks them from the top down until the height, the
 * line limit or the range runs out. Both public calls first resolve the range and then share one
 * layout pass: the size query keeps its extents, while the frame keeps its lines and turns their
 * baselines into y-up origins. The pass works on indices of the whole string, so its end index
 * minus the range's start is the length that fitted.
 */
#include "platform/gfx/Framesetter.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

constexpr double kEpsilon = 1e-6;
bool positive(double v) {
    return v > 0;
} // false for NaN

} // namespace

Framesetter::Framesetter(AttributedString text) : typesetter_(std::move(text)) {}

// Clamps a range to the string, with length 0 meaning the rest of it. For a string of 10, {4, 0}
// becomes {4, 6} and {12, 0} becomes {10, 0}.
TextRange Framesetter::resolve(TextRange range) const {
    const size_t n = typesetter_.length();
    const size_t start = std::min(range.location, n);
    if (range.length == 0)
        return {start, n - start};
    return intersectRanges(range, {0, n});
}

Framesetter::Layout Framesetter::layout(TextRange range, double width, double height, size_t maxLines,
                                        bool align) const {
    Layout out;
    // Set before the early return, so that a layout without lines yields a fitted length of 0.
    out.end = range.location;
    if (!positive(width) || !positive(height))
        return out;
    const auto& text = typesetter_.attributedString();
    double top = 0;
    size_t pos = range.location;
    while (pos < range.end() && (maxLines == 0 || out.lines.size() < maxLines)) {
        const ParagraphStyle style = text.attributesAt(pos).paragraphStyle.value_or(ParagraphStyle{});
        const LineBreakMode mode = style.lineBreakMode;
        const bool wraps = mode == LineBreakMode::WordWrap || mode == LineBreakMode::CharWrap;
        // The typesetter looks at the whole string, so its break can lie beyond the requested
        // range and is cut back to it.
        const size_t end = std::min(
            wraps ? typesetter_.suggestLineBreak(pos, width, mode) : typesetter_.paragraphEnd(pos), range.end());
        TextLine line = typesetter_.createLine({pos, end - pos});
        if (!wraps && mode != LineBreakMode::Clip && line.visibleWidth() > width + kEpsilon) {
            size_t last = end;
            // Steps back over the line end so that the ellipsis takes the attributes of the last
            // character before it; at least one character stays.
            while (last > pos + 1 && typesetter_.endsWithLineEnd(last))
                --last;
            const TextLine token = TextLine::ellipsisToken(text.attributesAt(last - 1));
            if (auto cut = line.truncated(width, truncationTypeFor(mode), token))
                line = std::move(*cut);
        }
        const auto bounds = line.typographicBounds();
        const double natural = bounds.ascent + bounds.descent + bounds.leading;
        double box = natural;
        if (style.minimumLineHeight > 0)
            box = std::max(box, style.minimumLineHeight);
        if (style.maximumLineHeight > 0)
            box = std::min(box, style.maximumLineHeight);
        // Extra or missing box height goes above the text: a natural height of 14 in a box of 20
        // lowers the baseline by 6.
        const double baseline = top + (box - natural) + bounds.ascent;
        // Only the descent has to fit; the leading of the last line may hang below the height.
        if (baseline + bounds.descent > height + kEpsilon)
            break;
        const bool paragraphGoesOn = end < text.length() && !typesetter_.endsWithLineEnd(end);
        double x = 0;
        // Measured before justification, so the reported width is that of the unstretched line.
        const double visible = line.visibleWidth();
        if (align && std::isfinite(width)) {
            switch (style.alignment) {
            case TextAlignment::Right:
                x = width - visible;
                break;
            case TextAlignment::Center:
                x = (width - visible) / 2;
                break;
            case TextAlignment::Justified:
                if (paragraphGoesOn && wraps)
                    line = line.justified(width);
                break;
            default:
                break;
            }
        }
        out.width = std::max(out.width, visible);
        out.height = top + box;
        out.lines.push_back({std::move(line), baseline, x});
        top += box + style.lineSpacing;
        pos = end;
    }
    out.end = pos;
    return out;
}

Framesetter::Suggestion Framesetter::suggestFrameSize(TextRange range, Size constraints, size_t maxLines) const {
    range = resolve(range);
    const Layout l = layout(range, constraints.width, constraints.height, maxLines, false);
    if (l.lines.empty())
        return {{}, {range.location, 0}};
    return {{l.width, l.height}, {range.location, l.end - range.location}};
}

TextFrame Framesetter::createFrame(TextRange range, const Rect& rect, size_t maxLines) const {
    TextFrame frame;
    range = resolve(range);
    frame.rect_ = rect.standardized();
    frame.stringRange_ = range;
    frame.visibleRange_ = {range.location, 0};
    Layout l = layout(range, frame.rect_.width(), frame.rect_.height(), maxLines, true);
    for (auto& placed : l.lines) {
        // Placed baselines count down from the top, origins up from the bottom: a baseline at 12
        // in a height of 100 gives y = 88.
        frame.origins_.push_back({placed.x, frame.rect_.height() - placed.baseline});
        frame.lines_.push_back(std::move(placed.line));
    }
    frame.visibleRange_.length = l.end - range.location;
    return frame;
}

} // namespace gfx
