#pragma once
// Styled text: a small subset of XHTML laid out for a width, drawn, and hit-tested for links. It is the model of
// the styled-text labels of the chat and notice screens; their views wrap it.
//
// Markup: text, <br>, <a href="...">, <img src="..." width="19" height="19" class="..."> (sources "bundle://"
// and "documents://" are resolved by the image loader the application sets), <span class="..."> and
// <div>/<p> (a line break around them), <b>/<strong> (bold); any other element shows its content. Entities: the
// XML ones, numeric references and the common HTML ones (&nbsp;, &copy;,
// &hellip;, quotes, dashes ...). Markup that is not well-formed XML gives no styled text, so that
// the caller can show it escaped instead. With lineBreaks, "\n" in the text breaks the line (otherwise it is a
// space); with urls, web addresses in the text ("http://", "https://", "www.") become links.
//
// Layout: the font and colour of the text (named styles of class attributes may change them), links in the
// sheet's "linkText" colour, an image as wide as its width plus its class's left and right margins and as tall
// as its height plus its top and bottom margins, standing on the baseline. Lines wrap by word (Chinese between
// characters) at the width. The layout is computed on first use after a change and kept.
//
// A StyledText is a value owned by one thread at a time.

#include "platform/base/Status.h"
#include "platform/gfx/Framesetter.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/StyleSheet.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

struct StyledTextNode {
    enum class Kind { Text, LineBreak, Link, Image, Span, Block, Bold };
    Kind kind = Kind::Text;
    std::string text;      // Text
    std::string url;       // Link: href; Image: src
    std::string className; // Span, Block, Image
    double width = 0;      // Image
    double height = 0;     // Image
    std::vector<StyledTextNode> children;
};

class StyledText {
public:
    using ImageLoader = std::function<ImagePtr(const std::string& src)>;

    // Fails (kFormatDomain) when the markup is not well-formed (or not UTF-8).
    static base::Result<StyledText> fromXHTML(std::string_view markup, bool lineBreaks = false, bool urls = false);
    // Plain text, taken as it stands; ill-formed UTF-8 gives an empty text.
    static StyledText fromText(std::string_view text, bool lineBreaks = false, bool urls = false);

    StyledText();

    const std::vector<StyledTextNode>& nodes() const { return nodes_; }
    // The text without markup: line breaks as "\n", images as nothing.
    std::string plainText() const;

    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& color);
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment alignment);
    // Drawn under the glyphs when set.
    void setShadow(std::optional<Color> color, Size offset);
    double width() const { return width_; }
    void setWidth(double width);

    // The height of the lines at the width; 0 without a width or a text.
    double height() const;
    // The widest line and the height.
    Size size() const;

    struct Link {
        std::string url;
        TextRange range; // in the laid-out text
    };
    const std::vector<Link>& links() const;
    // The link under a point of the text's own space (y down from the top of the first line), or nothing.
    std::optional<size_t> linkAt(Point point) const;
    // The boxes of a link's text, one per line it spans.
    std::vector<Rect> rectsForLink(size_t link) const;

    // Draws with the top left at origin of a y-down space; the highlighted link (if any) in the sheet's
    // highlighted "linkText" colour.
    void draw(Context& context, Point origin, std::optional<size_t> highlightedLink = std::nullopt) const;

    // Loads the pictures of <img> sources when drawing; nullptr draws nothing. Process-wide.
    static void setImageLoader(ImageLoader loader);

private:
    struct InlineImage {
        std::string src;
        Rect box;        // the picture within the inline box: x from the box's left, y from its top
        size_t position; // UTF-16 index of its placeholder
    };
    struct Layout {
        TextFrame frame;
        Size size;
        std::vector<Link> links;
        std::vector<InlineImage> images;
    };

    const Layout& layout() const;
    void invalidate() { layout_.reset(); }
    AttributedString build(std::vector<Link>& links, std::vector<InlineImage>& images,
                           std::optional<size_t> highlightedLink) const;
    // The line and run boxes of a range, y down from the top.
    std::vector<Rect> rectsForRange(TextRange range) const;

    std::vector<StyledTextNode> nodes_;
    Font font_;
    Color textColor_ = Color::blackColor();
    TextAlignment alignment_ = TextAlignment::Natural;
    std::optional<Color> shadowColor_;
    Size shadowOffset_;
    double width_ = 0;
    mutable std::optional<Layout> layout_;
};

} // namespace gfx
