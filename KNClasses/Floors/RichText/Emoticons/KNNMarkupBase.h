#pragma once
// One piece of markup of a processed text (KNNMarkupParser): where it sits in the processed string (UTF-16
// units), the token it came from, the text it put there, and an optional style. A record applies itself to
// the attributed-text label of the markup engine (prepareMarkupForLabel) or to its Core Text rich text
// (attributingWithText) through the small target interfaces below; the base record applies only its style.
//
// Records are plain values behind std::shared_ptr; applying them is main-thread work, like all drawing.

#include "platform/base/Text.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNGifImage;

// A picture put into a text: an emoticon (animated when its file is a GIF) or a still skin image.
struct KNNMarkupPicture {
    std::shared_ptr<KNGifImage> animated;
    gfx::ImagePtr still;
};

// What a rich text offers the records. A link without a URL (its text is no well-formed URL) is a range that
// highlights but opens nothing.
class KNNMarkupTextTarget {
public:
    virtual ~KNNMarkupTextTarget() = default;
    virtual void addLink(const std::optional<std::string>& url, base::text::Range range) = 0;
    // A null picture when the file could not be read.
    virtual void insertImage(const KNNMarkupPicture& picture, size_t index) = 0;
};

// What a label offers besides.
class KNNMarkupLabelTarget : public KNNMarkupTextTarget {
public:
    virtual gfx::Font font() const = 0;
    virtual void setFont(const gfx::Font& font, base::text::Range range) = 0;
    virtual void setTextColor(const gfx::Color& color, base::text::Range range) = 0;
    virtual void setLineHeight(double height, base::text::Range range) = 0;
};

// Font, colour and extra line spacing for a record's range; the parser never sets one.
struct KNNMarkupStyle {
    std::optional<gfx::Font> font;
    std::optional<gfx::Color> textColor;
    // Points added to the font's line height; 0: no change.
    double lineSpace = 0;
};

class KNNMarkupBase {
public:
    virtual ~KNNMarkupBase() = default;

    // The base applies the style only.
    virtual void prepareMarkupForLabel(KNNMarkupLabelTarget& label) const { prepareMarkupStyleForLabel(label); }
    void prepareMarkupStyleForLabel(KNNMarkupLabelTarget& label) const;
    virtual void attributingWithText(KNNMarkupTextTarget& /*text*/) const {}

    const base::text::Range& range() const { return range_; }
    void setRange(base::text::Range range) { range_ = range; }
    const std::string& originalStr() const { return originalStr_; }
    void setOriginalStr(std::string text) { originalStr_ = std::move(text); }
    const std::string& currentStr() const { return currentStr_; }
    void setCurrentStr(std::string text) { currentStr_ = std::move(text); }
    const std::optional<KNNMarkupStyle>& style() const { return style_; }
    void setStyle(std::optional<KNNMarkupStyle> style) { style_ = std::move(style); }

    // The text as a URL when it is a well-formed one (a scheme, then only characters a URL may carry).
    static std::optional<std::string> urlFromString(std::string_view text);

private:
    base::text::Range range_;
    std::string originalStr_;
    std::string currentStr_;
    std::optional<KNNMarkupStyle> style_;
};
