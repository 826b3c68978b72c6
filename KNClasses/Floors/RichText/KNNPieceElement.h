#pragma once
// The common half of the elements made of line pieces (text, @-mention, range text): one piece per line, the
// geometry read off the pieces, and the line breaking itself.
//
// First layout: characters are placed one by one (a surrogate pair, with whatever composes with it, as
// one); when the running sum passes the line's limit the line so far is measured exactly (kerning), and only
// if it still does not fit is the line broken. A broken line's piece reaches the limit. On the last line a
// limit allows, room is kept for "..." and the first character that does not fit ends the element with the
// line's text and "...": the element becomes plain text (type 0) and params.isClipCompleted is set. Line ends
// are characters like any other.
//
// Layout again (another width): the same walk over the text the pieces hold, without limit, "..." or padding.

#include "KNClasses/Floors/RichText/KNNElementBase.h"
#include "KNClasses/Floors/RichText/KNNTextUIElement.h"

#include <string_view>

class KNNPieceElement : public KNNElementBase {
public:
    const std::vector<KNNTextUIElement>& textEleArray() const { return pieces_; }
    void setTextEleArray(std::vector<KNNTextUIElement> pieces) { pieces_ = std::move(pieces); }

    // 1 draws with the label's bold font (names in comments and publishers); 0 by default.
    int32_t style() const { return style_; }
    void setStyle(int32_t style) { style_ = style; }
    bool isHighlighted() const { return highlighted_; }
    void setElementHighlighted(bool highlighted) override { highlighted_ = highlighted; }

    // The first layout. An empty text (or no font) gives no pieces and writes nothing back.
    void setText(std::string_view text, KNNLayoutParams& params);
    void layoutWithParams(KNNLayoutParams& params) override;

    // The texts of the pieces joined in order.
    std::string joinedText() const;
    std::string text() const override { return joinedText(); }

    void move(gfx::Point offset) override;
    void moveTo(gfx::Point point) override;
    void lastLineMove(gfx::Point offset) override;

    gfx::Rect lastElementFrame() const override;
    gfx::Point origin() const override;
    double top() const override;
    double bottom() const override;
    double left() const override;
    double right() const override;
    double width() const override;
    double height() const override;
    gfx::Point lastLineTopRight() const override;
    bool isPointInElement(gfx::Point point) const override;

protected:
    explicit KNNPieceElement(int32_t type) : KNNElementBase(type) {}

    // How a kind of element bends the first layout.
    struct FirstLayoutRules {
        bool wholeLineSpace = false; // line space truncated to whole points
        bool lastLinePadding = true; // lastLinePaddingEnd kept free on the last line
        bool wholeLimit = true;      // line limit truncated to whole points
    };
    virtual FirstLayoutRules firstLayoutRules() const { return {}; }
    // The font of the first layout and of a layout again.
    virtual std::optional<gfx::Font> firstLayoutFont(const KNNLayoutParams& params) { return params.resolveFont(); }
    virtual std::optional<gfx::Font> relayoutFont(const KNNLayoutParams& params) { return params.resolveFont(); }
    // The text a layout again starts from.
    virtual std::string relayoutText() const { return joinedText(); }

private:
    void firstLayout(std::string_view text, KNNLayoutParams& params, const gfx::Font& font);
    void relayout(std::string_view text, const KNNLayoutParams& params, const gfx::Font& font);
    void lineLayout(std::string_view text, KNNLayoutParams& params, const gfx::Font& font,
                    const FirstLayoutRules& rules);

    std::vector<KNNTextUIElement> pieces_;
    int32_t style_ = 0;
    bool highlighted_ = false;
};
