#pragma once
// A view that shows a piece of plain text: one font and colour, an optional hard shadow, an alignment, a
// line-break mode and a limit on the number of lines. It measures, wraps and truncates exactly as
// gfx::TextMeasure does and draws with gfx::TextDrawing, so a label shows what the text measures of the
// graphics layer predict.
//
// Layout within the bounds: the lines that fit the bounds (and the line limit) are measured with
// TextMeasure::size, the block of lines is centred vertically in the bounds, and each line is aligned within
// the bounds' width. A one-line label may shrink its font (adjustsFontSizeToFitWidth) down to
// minimumFontSize to fit its width, in whole points, as TextMeasure::shrinkToFit chooses.
//
// Defaults follow the platform: system font of 17 points, black text, no shadow (offset 0, -1 when one is
// set), left alignment, tail truncation, one line, a white background, and no touches (user interaction
// off).
//
// Not for: attributed or styled text (the rich-text labels of the client draw those), editing.
//
// Main thread only.

#include "platform/gfx/Font.h"
#include "platform/gfx/ParagraphStyle.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class Label : public View {
public:
    static std::shared_ptr<Label> create(const gfx::Rect& frame = {});
    explicit Label(const gfx::Rect& frame = {});
    ~Label() override;

    const std::string& text() const { return text_; }
    void setText(std::string text);
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& font);
    const gfx::Color& textColor() const { return textColor_; }
    void setTextColor(const gfx::Color& color);
    // Used instead of the text colour while highlighted.
    const std::optional<gfx::Color>& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<gfx::Color> color);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    // A copy of the text drawn under it, moved by the offset; none draws no shadow.
    const std::optional<gfx::Color>& shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<gfx::Color> color);
    gfx::Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(gfx::Size offset);
    gfx::TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(gfx::TextAlignment alignment);
    gfx::LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(gfx::LineBreakMode mode);
    // 0: as many lines as the height allows.
    size_t numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(size_t lines);
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    // The smallest size shrinking may reach; 0 allows any whole size down to 1 point.
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double size);

    // The font the text is drawn with in the current bounds: the font, or the shrunk one.
    gfx::Font fontForDrawing() const;
    // The colour the text is drawn with now.
    gfx::Color currentTextColor() const;

    // The block of lines for `bounds` with at most `numberOfLines` lines (0: no limit): the origin of
    // `bounds` and the measured size.
    virtual gfx::Rect textRectForBounds(const gfx::Rect& bounds, size_t numberOfLines) const;
    // Draws the text in `rect` (the bounds when the label draws itself): the shadow first, then the text.
    virtual void drawTextInRect(gfx::Context& context, const gfx::Rect& rect);

    // One line: the natural size of the text, whatever the width. Several: the text wrapped to the width
    // (none when it is 0) and limited to numberOfLines.
    gfx::Size sizeThatFits(gfx::Size size) const override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    template <class T, class V> void update(T& field, V&& value) {
        // The same look again (a reused cell styling its labels) keeps the shaped lines.
        if (field == value) {
            return;
        }
        field = std::forward<V>(value);
        layout_.reset();
        setNeedsDisplay();
    }

    // The lines of the last draw, kept until the text, its look or the rectangle's size changes: shaping text
    // is the dear part of drawing a label.
    struct Layout;
    const Layout& layoutFor(gfx::Size size);
    std::unique_ptr<Layout> layout_;

    std::string text_;
    gfx::Font font_;
    gfx::Color textColor_ = gfx::Color::blackColor();
    std::optional<gfx::Color> highlightedTextColor_;
    std::optional<gfx::Color> shadowColor_;
    gfx::Size shadowOffset_{0, -1};
    gfx::TextAlignment alignment_ = gfx::TextAlignment::Left;
    gfx::LineBreakMode lineBreakMode_ = gfx::LineBreakMode::TruncateTail;
    size_t numberOfLines_ = 1;
    double minimumFontSize_ = 0;
    bool adjustsFontSize_ = false;
    bool highlighted_ = false;
};

using LabelPtr = std::shared_ptr<Label>;

} // namespace ui
