#include "platform/ui/Label.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/TextDrawing.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

namespace {

constexpr double kUnlimited = std::numeric_limits<double>::infinity();
constexpr double kDefaultFontSize = 17;
constexpr double kSmallestShrunkSize = 1;

} // namespace

std::shared_ptr<Label> Label::create(const gfx::Rect& frame) {
    return std::make_shared<Label>(frame);
}

Label::Label(const gfx::Rect& frame) : View(frame), font_(gfx::Font::systemFont(kDefaultFontSize)) {
    setBackgroundColor(gfx::Color::whiteColor());
    setUserInteractionEnabled(false);
    setContentMode(ContentMode::Redraw);
}

struct Label::Layout {
    gfx::Size size; // of the rectangle laid out in
    gfx::Font font;
    gfx::Size measured;
    std::vector<gfx::TextLine> lines;
    std::vector<gfx::TextLine> shadowLines;
    // The last sizeThatFits() answer by the width it measured in: a button asks it of its title twice on every
    // layout, and a cell's layout asks again what its last one asked.
    std::optional<std::pair<double, gfx::Size>> fits;
    // The lines that answer was measured from (uncoloured), until a draw takes them: a label sized to fit and
    // then drawn is shaped once.
    std::vector<gfx::TextLine> fitsLines;
    size_t fitsLength = 0; // of the text measured, in UTF-16 units
};

Label::~Label() = default;

void Label::setText(std::string text) {
    if (text != text_) {
        update(text_, std::move(text));
    }
}

void Label::setFont(const gfx::Font& font) {
    update(font_, font);
}

void Label::setTextColor(const gfx::Color& color) {
    update(textColor_, color);
}

void Label::setHighlightedTextColor(std::optional<gfx::Color> color) {
    update(highlightedTextColor_, std::move(color));
}

void Label::setHighlighted(bool highlighted) {
    update(highlighted_, highlighted);
}

void Label::setShadowColor(std::optional<gfx::Color> color) {
    update(shadowColor_, std::move(color));
}

void Label::setShadowOffset(gfx::Size offset) {
    update(shadowOffset_, offset);
}

void Label::setTextAlignment(gfx::TextAlignment alignment) {
    update(alignment_, alignment);
}

void Label::setLineBreakMode(gfx::LineBreakMode mode) {
    update(lineBreakMode_, mode);
}

void Label::setNumberOfLines(size_t lines) {
    update(numberOfLines_, lines);
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
    update(adjustsFontSize_, adjusts);
}

void Label::setMinimumFontSize(double size) {
    update(minimumFontSize_, std::max(0.0, size));
}

gfx::Color Label::currentTextColor() const {
    if (highlighted_ && highlightedTextColor_) {
        return *highlightedTextColor_;
    }
    return textColor_;
}

namespace {

// The font a one-line label shrinks to in `width` (the label's font when it need not or may not shrink).
gfx::Font shrunkFont(const Label& label, double width) {
    const gfx::Font& font = label.font();
    if (!label.adjustsFontSizeToFitWidth() || label.numberOfLines() != 1 || label.text().empty() || width <= 0) {
        return font;
    }
    double minimum = label.minimumFontSize() > 0 ? label.minimumFontSize() : kSmallestShrunkSize;
    if (minimum >= font.pointSize()) {
        return font;
    }
    auto shrunk = gfx::TextMeasure::shrinkToFit(label.text(), font, width, minimum, label.lineBreakMode());
    if (shrunk.fontSize <= 0 || shrunk.fontSize >= font.pointSize()) {
        return font;
    }
    return font.withSize(shrunk.fontSize);
}

} // namespace

gfx::Font Label::fontForDrawing() const {
    return shrunkFont(*this, bounds().width());
}

gfx::Rect Label::textRectForBounds(const gfx::Rect& bounds, size_t numberOfLines) const {
    if (text_.empty()) {
        return {bounds.origin, {}};
    }
    gfx::Font font = shrunkFont(*this, bounds.width());
    gfx::Size size = gfx::TextMeasure::size(text_, font, bounds.size, lineBreakMode_, numberOfLines);
    return {bounds.origin, size};
}

namespace {

// Whether the lines measured in `measuredWidth` (unbounded in height) are the lines that laying the same text out
// in `size` with the same font makes: the same width, or one unbounded line that holds the whole text and fits in
// the new width; and room in the height (and in the line count) for all of them. The break rule only looks at the
// width, so these make the same breaks and the same last line.
bool measuredLinesServe(const std::vector<gfx::TextLine>& lines, double measuredWidth, size_t textLength,
                        const gfx::Font& font, gfx::Size size, size_t maxLines) {
    constexpr double kEpsilon = 1e-6; // as the text measure rounds line counts and break widths
    const double lineHeight = font.lineHeight();
    if (lines.empty() || !(size.width > 0) || !(size.height > 0) || !(lineHeight > 0)) {
        return false;
    }
    double rows = std::max(1.0, std::floor(size.height / lineHeight + kEpsilon));
    if (maxLines > 0) {
        rows = std::min(rows, double(maxLines));
    }
    if (rows < double(lines.size())) {
        return false;
    }
    if (measuredWidth == size.width) {
        return true;
    }
    const gfx::TextLine& line = lines.front();
    return measuredWidth == kUnlimited && lines.size() == 1 && line.range().location == 0 &&
           line.range().length == textLength && line.visibleWidth() <= size.width + kEpsilon;
}

} // namespace

const Label::Layout& Label::layoutFor(gfx::Size size) {
    if (layout_ && layout_->size == size) {
        return *layout_;
    }
    auto layout = std::make_unique<Layout>(Layout{size, shrunkFont(*this, size.width), {}, {}, {}, {}, {}, 0});
    std::vector<gfx::TextLine> measured;
    size_t measuredLength = 0;
    if (layout_) {
        layout->fits = layout_->fits;
        measured = std::move(layout_->fitsLines);
        measuredLength = layout_->fitsLength;
    }
    const std::vector<gfx::TextLine>* kept = nullptr;
    if (layout->fits && layout->font == font_ &&
        measuredLinesServe(measured, layout->fits->first, measuredLength, font_, size, numberOfLines_)) {
        kept = &measured;
    } else {
        // Measured by whoever framed the label (a cell being filled)?
        kept = gfx::TextMeasure::measuredLines(text_, layout->font, size, lineBreakMode_, numberOfLines_);
    }
    if (kept) {
        const gfx::Color color = currentTextColor();
        layout->lines.reserve(kept->size());
        for (const gfx::TextLine& line : *kept) {
            layout->lines.push_back(line.recoloured(color));
        }
    } else {
        layout->lines = gfx::TextDrawing::linesInRect(text_, size, layout->font, lineBreakMode_, currentTextColor(),
                                                      numberOfLines_);
    }
    layout->measured = gfx::TextMeasure::sizeOf(layout->lines, layout->font, size.width);
    if (shadowColor_) {
        layout->shadowLines.reserve(layout->lines.size());
        for (const gfx::TextLine& line : layout->lines)
            layout->shadowLines.push_back(line.recoloured(*shadowColor_));
    }
    layout_ = std::move(layout);
    return *layout_;
}

void Label::drawTextInRect(gfx::Context& context, const gfx::Rect& rect) {
    if (text_.empty()) {
        return;
    }
    const Layout& layout = layoutFor(rect.size);
    if (layout.measured.isEmpty()) {
        return;
    }
    // The measured block, centred vertically.
    const gfx::Rect block{rect.x(), rect.y() + (rect.height() - layout.measured.height) / 2, rect.width(),
                          layout.measured.height};
    gfx::Context::StateGuard guard(context);
    if (shadowColor_) {
        gfx::TextDrawing::drawLines(context, layout.shadowLines,
                                    block.offsetBy(shadowOffset_.width, shadowOffset_.height), layout.font, alignment_);
    }
    gfx::TextDrawing::drawLines(context, layout.lines, block, layout.font, alignment_);
}

gfx::Size Label::sizeThatFits(gfx::Size size) const {
    if (text_.empty()) {
        return {};
    }
    double width = (numberOfLines_ != 1 && size.width > 0) ? size.width : kUnlimited;
    // Kept with the lines (a change of the text or its look drops both); a label measured but not yet drawn
    // keeps an empty layout that the first draw replaces.
    auto& layout = const_cast<Label*>(this)->layout_;
    if (layout && layout->fits && layout->fits->first == width) {
        return layout->fits->second;
    }
    gfx::TextAttributes attributes;
    attributes.font = font_;
    const gfx::AttributedString measured = gfx::AttributedString::fromUtf8(text_, attributes);
    // Whoever framed the label may have measured its text just now (a cell's fill measures a name to place it):
    // where those lines are the ones this box lays out, the text is not shaped a second time.
    const std::vector<gfx::TextLine>* recent =
        gfx::TextMeasure::measuredLines(text_, font_, {width, kUnlimited}, lineBreakMode_, numberOfLines_);
    std::vector<gfx::TextLine> lines =
        recent ? *recent
               : gfx::TextMeasure::lines(measured, font_, {width, kUnlimited}, lineBreakMode_, numberOfLines_);
    const gfx::Size fits = gfx::TextMeasure::sizeOf(lines, font_, width);
    if (!layout) {
        constexpr double kNone = std::numeric_limits<double>::quiet_NaN(); // equals no size
        layout = std::make_unique<Layout>(Layout{{kNone, kNone}, font_, {}, {}, {}, {}, {}, 0});
    }
    layout->fits = std::pair{width, fits};
    layout->fitsLines = std::move(lines);
    layout->fitsLength = measured.length();
    return fits;
}

void Label::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    (void)rect;
    drawTextInRect(context, bounds());
}

} // namespace ui
