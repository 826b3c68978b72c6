#pragma once
// Named styles for styled text (StyledText) and the default fonts and colours of labels and table cells, from
// one process-wide sheet that the application replaces at launch with its own subclass. A style is looked up
// by name and control state each time it is needed, so a subclass may answer from the current skin.
//
// Styles are plain values: text (font, colour, minimum font size, shadow, line breaking, alignment), box
// (margins and padding of an inline element), inset, shape and fill. The sheet is read on any thread that
// lays styled text out; a subclass must answer from any thread.
//
// Not for: laying out or drawing (StyledText, the views).

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/ParagraphStyle.h"

#include <memory>
#include <optional>
#include <string_view>

namespace gfx {

// Control states as the client numbers them.
enum StyleState : unsigned { kStyleNormal = 0, kStyleHighlighted = 1, kStyleDisabled = 2, kStyleSelected = 4 };

struct TextStyle {
    std::optional<Font> font;
    std::optional<Color> color;
    double minimumFontSize = 0;
    std::optional<Color> shadowColor;
    Size shadowOffset;
    std::optional<LineBreakMode> lineBreakMode;
    std::optional<TextAlignment> alignment;
};

struct BoxStyle {
    EdgeInsets margin;
    EdgeInsets padding;
};

struct ShapeStyle {
    double cornerRadius = 0; // a rectangle with rounded corners
};

struct Style {
    std::optional<TextStyle> text;
    std::optional<BoxStyle> box;
    std::optional<EdgeInsets> inset;
    std::optional<ShapeStyle> shape;
    std::optional<Color> fill;
};

class StyleSheet {
public:
    virtual ~StyleSheet() = default;

    // The style of a name in a state, or nothing for a name the sheet does not know. The base sheet knows
    // "linkText" (the colour of links in styled text).
    virtual std::optional<Style> styleNamed(std::string_view name, unsigned state) const;

    // Defaults of labels and table cells.
    virtual Font font() const { return Font::systemFont(14); }
    virtual Color textColor() const { return Color::blackColor(); }
    virtual Color highlightedTextColor() const { return Color::whiteColor(); }
    virtual Color linkTextColor() const { return Color::rgb255(34, 85, 153); }
    virtual Font tableFont() const { return Font::boldSystemFont(17); }
    virtual Font tableSmallFont() const { return Font::boldSystemFont(15); }
    virtual Color tableSubTextColor() const { return Color::rgb255(79, 89, 105); }
    virtual int tableSelectionStyle() const { return 1; }

    // The sheet in use (the base sheet until one is set); setting nullptr restores the base sheet.
    static std::shared_ptr<const StyleSheet> globalStyleSheet();
    static void setGlobalStyleSheet(std::shared_ptr<const StyleSheet> sheet);
};

} // namespace gfx
