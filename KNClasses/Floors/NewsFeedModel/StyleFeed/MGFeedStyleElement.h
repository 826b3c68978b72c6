#pragma once
// One component of a feed style (a header, a text, a photo, the comments ...): its kind, colours, font,
// margins and which action buttons it carries, read from one element of a style file. Attribute values that
// do not match their syntax leave the property unset (colour, font), zero (margin) or off (buttons).
//
// Not for: laying the component out or drawing it; styles only describe.

#include "platform/base/Status.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class MGFeedStyleElement : public std::enable_shared_from_this<MGFeedStyleElement> {
public:
    // Margins in points, as the style file gives them in the order top, right, bottom, left.
    struct Rect {
        int16_t top = 0;
        int16_t left = 0;
        int16_t bottom = 0;
        int16_t right = 0;
        bool operator==(const Rect&) const = default;
    };

    // Kinds named by the element: "header" 0, "footer" 1, "textContent" 2, "location" 3, "comments" 4,
    // "author" 5, "photo" 6, "photoDescription" 7, "audio" 9, "video" 10, "container" 11, any other 12.
    static constexpr int kContainerType = 11;
    static constexpr int kUnknownType = 12;

    MGFeedStyleElement() = default;
    virtual ~MGFeedStyleElement() = default;
    MGFeedStyleElement(const MGFeedStyleElement&) = delete;
    MGFeedStyleElement& operator=(const MGFeedStyleElement&) = delete;

    // "rgba(r,g,b,a)" with digit runs only, letter case ignored; the components go to the colour unscaled
    // (so only 0 and 1 mean anything). The first match anywhere in the text counts.
    // A text without one fails (kFormatDomain), as does a font of an unknown name.
    static base::Result<gfx::Color> parseColorAttribute(std::string_view value);
    // "Name-size": the font of that name at the integer size.
    static base::Result<gfx::Font> parseFontAttribute(std::string_view value);
    // "top,right,bottom,left" with digit runs only, each kept in 16 bits; all zero without a match.
    static Rect parseMarginAttribute(std::string_view value);
    // Exact names, letter case included.
    static int parseTypeFromElementName(std::string_view name);
    // "YES" in any letter case.
    static bool parseFlagAttribute(std::string_view value);

    // An XML name or an attribute's value as text (entity references written out).
    static std::string_view xmlName(const xmlChar* name);
    static std::string attributeValue(const xmlAttr* attribute);

    // Fills the component from the element's name and attributes (an attribute that does not read is left
    // unset); fails only without an element.
    virtual base::Result<void> parse(const xmlNode* element);

    int type() const { return type_; }
    void setType(int value) { type_ = value; }
    const std::optional<gfx::Color>& foreground() const { return foreground_; }
    void setForeground(std::optional<gfx::Color> value) { foreground_ = std::move(value); }
    const std::optional<gfx::Color>& background() const { return background_; }
    void setBackground(std::optional<gfx::Color> value) { background_ = std::move(value); }
    const std::optional<gfx::Font>& font() const { return font_; }
    void setFont(std::optional<gfx::Font> value) { font_ = std::move(value); }
    const Rect& margin() const { return margin_; }
    void setMargin(const Rect& value) { margin_ = value; }
    bool hasLikeButton() const { return hasLikeButton_; }
    void setHasLikeButton(bool value) { hasLikeButton_ = value; }
    bool hasShareButton() const { return hasShareButton_; }
    void setHasShareButton(bool value) { hasShareButton_ = value; }
    bool hasCommentButton() const { return hasCommentButton_; }
    void setHasCommentButton(bool value) { hasCommentButton_ = value; }
    // The container the component sits in; empty at the top level of a style.
    std::shared_ptr<MGFeedStyleElement> parentElement() const { return parentElement_.lock(); }
    void setParentElement(const std::shared_ptr<MGFeedStyleElement>& value) { parentElement_ = value; }

private:
    int type_ = 0;
    std::optional<gfx::Color> foreground_;
    std::optional<gfx::Color> background_;
    std::optional<gfx::Font> font_;
    Rect margin_;
    bool hasLikeButton_ = false;
    bool hasShareButton_ = false;
    bool hasCommentButton_ = false;
    std::weak_ptr<MGFeedStyleElement> parentElement_;
};
