#pragma once
// The attributes of a range of an attributed string: font, colour, underline, link, paragraph style and the
// run delegate of an inline object. Attributes left empty take the layout's defaults (Helvetica 12, black, no
// underline, natural alignment with word wrap).

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ParagraphStyle.h"

#include <memory>
#include <optional>
#include <string>

namespace gfx {

// Numbered as the client numbers them.
enum class UnderlineStyle : int { None = 0, Single = 1, Thick = 2, Double = 9 };

// The size of an inline object (a picture in the text): the layout leaves a gap of width() on the line and
// makes the line tall enough for ascent() above and descent() below the baseline. Usually given to a U+FFFC
// character. Asked while a text is laid out, on the thread that lays it out.
class RunDelegate {
public:
    virtual ~RunDelegate() = default;
    virtual double ascent() const = 0;
    virtual double descent() const = 0;
    virtual double width() const = 0;
};

// A delegate of fixed values.
class FixedRunDelegate : public RunDelegate {
public:
    FixedRunDelegate(double ascent, double descent, double width) : ascent_(ascent), descent_(descent), width_(width) {}
    double ascent() const override { return ascent_; }
    double descent() const override { return descent_; }
    double width() const override { return width_; }

private:
    double ascent_, descent_, width_;
};

struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    UnderlineStyle underline = UnderlineStyle::None;
    std::optional<std::string> link;
    std::optional<ParagraphStyle> paragraphStyle;
    std::shared_ptr<const RunDelegate> runDelegate;

    bool operator==(const TextAttributes&) const = default;
};

// The font of the layout when a range has none.
Font defaultTextFont();

} // namespace gfx
