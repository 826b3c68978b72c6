#pragma once
// A marked-up text (mentions, emoticon codes, short links, anchors) as one attributed string for the frame
// layout: the processed text in one font and colour at a fixed line height, a U+FFFC placeholder for each
// inline picture whose size a run delegate gives, and the links with their ranges in the final string. It
// measures itself for a width and counts its lines. KLRichTextLabel draws it.
//
// Invariant after a build: every link range indexes the final text, placeholders included, and every
// placeholder carries the run delegate of exactly one unit of images().
//
// Main thread only.

#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupBase.h"
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupValue.h"

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNGifImageView;

// One inline picture and the data behind its run delegate: the picture stands on the font's descent line and
// is as tall as the picture.
class KLCallBackUnit : public gfx::RunDelegate {
public:
    size_t index = 0;
    KNNMarkupPicture image;
    // The animated view of an emoticon picture; none for a still picture.
    std::shared_ptr<KNGifImageView> gifview;
    double fontAscent = 0;
    double fontDescent = 0;

    gfx::Size boxSize() const;
    double ascent() const override { return boxSize().height - fontDescent; }
    double descent() const override { return fontDescent; }
    double width() const override { return boxSize().width; }
};

class KLRichText : public KNNMarkupTextTarget {
public:
    struct Link {
        base::text::Range range;
        std::optional<std::string> url;
    };

    KLRichText();

    // A new build from the marked-up text; an empty text builds one blank.
    void buildWithOriginString(std::string_view text);
    void addLink(const std::optional<std::string>& url, base::text::Range range) override;
    void insertImage(const KNNMarkupPicture& picture, size_t index) override;

    // The height for the size (all lines), the frame set to the measured size.
    int sizeFit(gfx::Size size) { return sizeFit(size, 0); }
    int sizeFit(gfx::Size size, int numberOfLines);
    int totalLines() const;

    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& font) { font_ = font; }
    const gfx::Color& fontcolor() const { return fontcolor_; }
    void setFontcolor(const gfx::Color& color) { fontcolor_ = color; }
    double linespace() const { return linespace_; }
    void setLinespace(double space) { linespace_ = space; }
    const gfx::Color& linkcolor() const { return linkcolor_; }
    void setLinkcolor(const gfx::Color& color) { linkcolor_ = color; }
    const std::optional<gfx::AttributedString>& text() const { return text_; }
    const std::string& originString() const { return originString_; }
    const std::vector<std::shared_ptr<KNGifImageView>>& emotions() const { return emotions_; }
    const std::vector<Link>& linkLocations() const { return linkLocations_; }
    const std::vector<std::shared_ptr<KLCallBackUnit>>& images() const { return images_; }
    const std::optional<KNNMarkupValue>& markup() const { return markup_; }
    const gfx::Rect& frame() const { return frame_; }

private:
    void buildWithImages();
    void applyLinkStyle();

    gfx::Font font_ = gfx::Font::boldSystemFont(12);
    gfx::Color fontcolor_ = gfx::Color::redColor();
    double linespace_ = 3.5;
    gfx::Color linkcolor_ = gfx::Color::rgba(0, 0, 1);
    std::optional<gfx::AttributedString> text_;
    std::string originString_;
    std::vector<std::shared_ptr<KNGifImageView>> emotions_;
    std::vector<Link> linkLocations_;
    std::vector<std::shared_ptr<KLCallBackUnit>> images_;
    std::optional<KNNMarkupValue> markup_;
    gfx::Rect frame_;
    base::SequenceChecker sequence_;
};
