/*
 * Turns markup or plain text into a tree of nodes, and that tree into attributed text that is
 * measured, drawn and searched for links. fromXHTML parses with libxml2 and convert copies the
 * elements into nodes; fromText goes through appendText; detectUrls can then split addresses out
 * as links. build flattens the tree with the current style sheet, and layout keeps the resulting
 * frame, links and image boxes for the queries and draw. The frame counts y upwards from its
 * bottom, so rectsForRange and draw turn it to y downwards.
 */
#include "platform/gfx/StyledText.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/XmlDocument.h"
#include "platform/gfx/Context.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace gfx {

namespace {

constexpr double kMaxImageSide = 10000;

// XML itself knows five entities (amp, lt, gt, quot, apos), so the others are declared here. The x
// element is left open: fromXHTML appends the markup and closes it, which lets several nodes stand
// at the top.
constexpr const char* kDocumentStart =
    "<!DOCTYPE x ["
    "<!ENTITY nbsp \"&#160;\"><!ENTITY copy \"&#169;\"><!ENTITY reg \"&#174;\"><!ENTITY trade \"&#8482;\">"
    "<!ENTITY hellip \"&#8230;\"><!ENTITY mdash \"&#8212;\"><!ENTITY ndash \"&#8211;\">"
    "<!ENTITY lsquo \"&#8216;\"><!ENTITY rsquo \"&#8217;\"><!ENTITY ldquo \"&#8220;\"><!ENTITY rdquo \"&#8221;\">"
    "<!ENTITY middot \"&#183;\"><!ENTITY bull \"&#8226;\"><!ENTITY times \"&#215;\"><!ENTITY yen \"&#165;\">"
    "<!ENTITY laquo \"&#171;\"><!ENTITY raquo \"&#187;\">"
    "]><x>";

struct Loader {
    std::mutex mutex;
    StyledText::ImageLoader loader;
};

Loader& imageLoader() {
    static base::NoDestructor<Loader> loader;
    static const base::ResetRegistry::Registration reset("gfx::StyledText image loader", [] {
        std::lock_guard lock(loader->mutex);
        loader->loader = nullptr;
    });
    return *loader;
}

std::string property(xmlNode* node, const char* name) {
    // xmlGetProp hands over an allocated copy, freed with xmlFree once it is in the string. A
    // missing attribute and an empty one both give an empty string.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    std::string out(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
}

double dimension(const std::string& text) {
    const double v = base::text::doubleValue(text);
    // Negative and non-finite values become 0; 20000 becomes 10000.
    return std::isfinite(v) && v > 0 ? std::min(v, kMaxImageSide) : 0;
}

// Text as nodes: with lineBreaks each "\n" is a line break, otherwise a space.
void appendText(std::vector<StyledTextNode>& out, std::string_view text, bool lineBreaks) {
    // Without lineBreaks "a\nb" becomes the one node "a b"; with it, text a, a break, text b. An
    // empty line gives no text of its own, just its break or space.
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        const std::string_view piece = text.substr(0, nl);
        if (!piece.empty()) {
            StyledTextNode node;
            node.text = std::string(piece);
            // Joined to the text before it, so that detectUrls sees one string where the parser
            // gave several neighbouring nodes.
            if (!out.empty() && out.back().kind == StyledTextNode::Kind::Text)
                out.back().text += node.text;
            else
                out.push_back(std::move(node));
        }
        if (nl == std::string_view::npos)
            break;
        if (lineBreaks) {
            out.push_back({StyledTextNode::Kind::LineBreak, {}, {}, {}, 0, 0, {}});
        } else if (!out.empty() && out.back().kind == StyledTextNode::Kind::Text) {
            out.back().text += ' ';
        } else {
            out.push_back({StyledTextNode::Kind::Text, " ", {}, {}, 0, 0, {}});
        }
        text.remove_prefix(nl + 1);
    }
}

std::string lower(const xmlChar* name) {
    std::string s(name ? reinterpret_cast<const char*>(name) : "");
    // std::tolower is undefined for most negative values, so bytes are read as unsigned.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Copies libxml2's sibling list into out, recursing for children. The nodes own their strings, so
// the parsed document can be freed afterwards.
void convert(xmlNode* first, std::vector<StyledTextNode>& out, bool lineBreaks) {
    for (xmlNode* node = first; node; node = node->next) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content)
                appendText(out, reinterpret_cast<const char*>(node->content), lineBreaks);
            continue;
        }
        if (node->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = lower(node->name);
        StyledTextNode element;
        if (name == "br") {
            element.kind = StyledTextNode::Kind::LineBreak;
        } else if (name == "img") {
            element.kind = StyledTextNode::Kind::Image;
            element.url = property(node, "src");
            element.className = property(node, "class");
            element.width = dimension(property(node, "width"));
            element.height = dimension(property(node, "height"));
        } else if (name == "a") {
            element.kind = StyledTextNode::Kind::Link;
            element.url = property(node, "href");
        } else if (name == "span") {
            element.kind = StyledTextNode::Kind::Span;
            element.className = property(node, "class");
        } else if (name == "div" || name == "p") {
            element.kind = StyledTextNode::Kind::Block;
            element.className = property(node, "class");
        } else if (name == "b" || name == "strong") {
            element.kind = StyledTextNode::Kind::Bold;
        } else {
            // Converted into out, not into a node of its own, so its text can join the text around
            // it.
            convert(node->children, out, lineBreaks); // an unknown element shows its content
            continue;
        }
        // What a br or img encloses is dropped.
        if (element.kind != StyledTextNode::Kind::LineBreak && element.kind != StyledTextNode::Kind::Image)
            convert(node->children, element.children, lineBreaks);
        out.push_back(std::move(element));
    }
}

// Where the web address starting at i ends (i itself when none starts there).
size_t urlEnd(std::string_view text, size_t i) {
    size_t prefix = 0;
    // Matched in lower case only, at any position, even inside a word.
    for (std::string_view scheme : {"http://", "https://", "www."}) {
        if (text.substr(i, scheme.size()) == scheme) {
            prefix = scheme.size();
            break;
        }
    }
    if (prefix == 0)
        return i;
    size_t end = i + prefix;
    while (end < text.size()) {
        const auto c = static_cast<unsigned char>(text[end]);
        if (c <= 0x20 || c >= 0x7F || c == '<' || c == '>' || c == '"' || c == '\'')
            break;
        ++end;
    }
    // Punctuation that ends a sentence is not part of the address.
    while (end > i + prefix && std::string_view(".,;:!?)").find(text[end - 1]) != std::string_view::npos)
        --end;
    // A bare prefix with nothing after it is no address: i comes back, which detectUrls takes as
    // no match.
    return end > i + prefix ? end : i;
}

void detectUrls(std::vector<StyledTextNode>& nodes) {
    std::vector<StyledTextNode> out;
    for (auto& node : nodes) {
        // Links are not entered, so an address inside an a element keeps that element's target.
        if (node.kind == StyledTextNode::Kind::Span || node.kind == StyledTextNode::Kind::Block ||
            node.kind == StyledTextNode::Kind::Bold)
            detectUrls(node.children);
        if (node.kind != StyledTextNode::Kind::Text) {
            out.push_back(std::move(node));
            continue;
        }
        std::string_view text = node.text;
        size_t plainStart = 0;
        // plainStart marks the text not yet put out. At a match the text before it goes out first,
        // then the link, and both positions jump past it; the rest follows after the loop.
        for (size_t i = 0; i < text.size();) {
            const size_t end = urlEnd(text, i);
            if (end == i) {
                ++i;
                continue;
            }
            if (i > plainStart)
                out.push_back({StyledTextNode::Kind::Text,
                               std::string(text.substr(plainStart, i - plainStart)),
                               {},
                               {},
                               0,
                               0,
                               {}});
            StyledTextNode link{StyledTextNode::Kind::Link, {}, std::string(text.substr(i, end - i)), {}, 0, 0, {}};
            // The target gets a scheme; the shown text stays as written.
            if (link.url.starts_with("www."))
                link.url = "http://" + link.url;
            link.children.push_back(
                {StyledTextNode::Kind::Text, std::string(text.substr(i, end - i)), {}, {}, 0, 0, {}});
            out.push_back(std::move(link));
            i = plainStart = end;
        }
        if (plainStart < text.size())
            out.push_back({StyledTextNode::Kind::Text, std::string(text.substr(plainStart)), {}, {}, 0, 0, {}});
    }
    // Replaced at the end, because the loop still reads and moves from the old nodes.
    nodes = std::move(out);
}

Font boldOf(const Font& font) {
    if (font.isBold())
        return font;
    // A fixed-width font stays fixed-width; others fall back to the bold system font of the same
    // size.
    if (font.isExplicitlyFixed())
        return Font::fixedFont(font.pointSize(), true);
    return Font::boldSystemFont(font.pointSize());
}

} // namespace

StyledText::StyledText() : font_(Font::systemFont(14)) {}

base::Result<StyledText> StyledText::fromXHTML(std::string_view markup, bool lineBreaks, bool urls) {
    if (!base::text::isValidUtf8(markup))
        return base::fail(base::kFormatDomain, 0, "markup: not UTF-8");
    // xmlReadMemory takes an int length. Half of INT_MAX leaves room for the declarations in front
    // and for each bare br growing by its slash.
    if (markup.size() > size_t(INT_MAX / 2))
        return base::fail(base::kFormatDomain, 0, "markup: too long");
    static std::once_flag init;
    std::call_once(init, [] { xmlInitParser(); });
    // The markup is the content of one element; the one entity HTML text uses beyond XML's is declared.
    // A bare <br> is taken as the empty element it means; the HTML entities that texts use are declared.
    std::string document = kDocumentStart;
    document.append(base::text::replaceAll(base::text::replaceAll(markup, "<br>", "<br/>"), "<BR>", "<br/>"));
    document.append("</x>");
    // NOENT puts the entities' characters into the text, so convert meets text nodes and not
    // entity references; NONET keeps the parser off the network.
    base::XmlDocument doc(xmlReadMemory(document.data(), int(document.size()), nullptr, "UTF-8",
                                        XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc)
        return base::fail(base::kFormatDomain, 0, "markup: not well-formed");
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root)
        return base::fail(base::kFormatDomain, 0, "markup: no root");
    StyledText out;
    convert(root->children, out.nodes_, lineBreaks);
    if (urls)
        detectUrls(out.nodes_);
    return out;
}

StyledText StyledText::fromText(std::string_view text, bool lineBreaks, bool urls) {
    StyledText out;
    // Text that is not UTF-8 gives an empty result, where fromXHTML gives an error.
    if (!base::text::isValidUtf8(text))
        return out;
    appendText(out.nodes_, text, lineBreaks);
    if (urls)
        detectUrls(out.nodes_);
    return out;
}

void StyledText::setFont(const Font& font) {
    font_ = font;
    invalidate();
}

void StyledText::setTextColor(const Color& color) {
    textColor_ = color;
    invalidate();
}

void StyledText::setAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    invalidate();
}

void StyledText::setShadow(std::optional<Color> color, Size offset) {
    // The shadow changes neither line breaks nor sizes and draw reads it directly, so the layout
    // is kept.
    shadowColor_ = color;
    shadowOffset_ = offset;
}

void StyledText::setWidth(double width) {
    // A width of 0 means no layout: layout() then makes no frame and the size stays at its
    // default.
    width_ = std::isfinite(width) && width > 0 ? width : 0;
    invalidate();
}

void StyledText::setImageLoader(ImageLoader loader) {
    auto& l = imageLoader();
    std::lock_guard lock(l.mutex);
    l.loader = std::move(loader);
}

// Flattens the tree, appending to links and images in text order with their offsets into the
// result. layout, plainText and draw each run it; the same tree gives the same link indices, which
// lets draw highlight a link found through the cached layout.
AttributedString StyledText::build(std::vector<Link>& links, std::vector<InlineImage>& images,
                                   std::optional<size_t> highlightedLink) const {
    // Held for the whole call, so one sheet answers throughout even if another is set meanwhile.
    const auto sheet = StyleSheet::globalStyleSheet();
    auto linkColor = [&](bool highlighted) {
        auto style = sheet->styleNamed("linkText", highlighted ? kStyleHighlighted : kStyleNormal);
        return style && style->text && style->text->color ? *style->text->color : sheet->linkTextColor();
    };
    ParagraphStyle paragraph;
    paragraph.alignment = alignment_;
    AttributedString out;
    TextAttributes base;
    base.font = font_;
    base.foregroundColor = textColor_;
    base.paragraphStyle = paragraph;

    // Empty output counts as ended, so a first block adds no blank line. For a p holding "a"
    // inside a div, the p adds the break and the div finds it there: a following "b" gives "a\nb",
    // not two breaks.
    auto endsWithBreak = [&] { return out.empty() || out.string().back() == u'\n'; };
    // A std::function because the lambda calls itself; elements change a copy of the attributes,
    // so a change ends with its element.
    std::function<void(const std::vector<StyledTextNode>&, const TextAttributes&)> emit =
        [&](const std::vector<StyledTextNode>& nodes, const TextAttributes& attributes) {
            for (const auto& node : nodes) {
                switch (node.kind) {
                case StyledTextNode::Kind::Text:
                    out.append(AttributedString::fromUtf8(node.text, attributes));
                    break;
                case StyledTextNode::Kind::LineBreak:
                    out.append(AttributedString(u"\n", attributes));
                    break;
                case StyledTextNode::Kind::Image: {
                    EdgeInsets margin;
                    if (auto style = sheet->styleNamed(node.className, kStyleNormal); style && style->box)
                        margin = style->box->margin;
                    // The box stands on the baseline: height 20 with margins 2 above and 3 below
                    // gives ascent 25, descent 0.
                    const double ascent = std::max(0.0, margin.top + node.height + margin.bottom);
                    const double width = std::max(0.0, margin.left + node.width + margin.right);
                    // Recorded before the placeholder is appended, so position is its index; draw
                    // finds the image again by it.
                    images.push_back({node.url, {margin.left, margin.top, node.width, node.height}, out.length()});
                    out.append(AttributedString::placeholder(std::make_shared<FixedRunDelegate>(ascent, 0, width),
                                                             attributes));
                    break;
                }
                case StyledTextNode::Kind::Link: {
                    // Kept as an index, since a nested link can make the vector grow and move. The
                    // length is not known until the children are out.
                    const size_t index = links.size();
                    links.push_back({node.url, {out.length(), 0}});
                    TextAttributes inner = attributes;
                    // An empty highlightedLink equals no index. The link colour replaces the
                    // inherited one, but a styled span inside can set its own.
                    inner.foregroundColor = linkColor(highlightedLink == index);
                    inner.link = node.url;
                    emit(node.children, inner);
                    links[index].range.length = out.length() - links[index].range.location;
                    break;
                }
                case StyledTextNode::Kind::Bold: {
                    TextAttributes inner = attributes;
                    inner.font = boldOf(attributes.font.value_or(font_));
                    emit(node.children, inner);
                    break;
                }
                case StyledTextNode::Kind::Span:
                case StyledTextNode::Kind::Block: {
                    TextAttributes inner = attributes;
                    if (auto style = sheet->styleNamed(node.className, kStyleNormal); style && style->text) {
                        if (style->text->font)
                            inner.font = style->text->font;
                        if (style->text->color)
                            inner.foregroundColor = style->text->color;
                    }
                    const bool block = node.kind == StyledTextNode::Kind::Block;
                    if (block && !endsWithBreak())
                        out.append(AttributedString(u"\n", attributes));
                    emit(node.children, inner);
                    if (block && !endsWithBreak())
                        out.append(AttributedString(u"\n", attributes));
                    break;
                }
                }
            }
        };
    emit(nodes_, base);
    return out;
}

std::string StyledText::plainText() const {
    std::vector<Link> links;
    std::vector<InlineImage> images;
    std::u16string text = build(links, images, std::nullopt).string();
    // Images leave a placeholder character, which means nothing as plain text; the breaks around
    // blocks stay.
    std::erase(text, AttributedString::kObjectReplacementCharacter);
    return base::text::fromUtf16(text);
}

const StyledText::Layout& StyledText::layout() const {
    // Made on first use and kept. A style sheet set later is not seen until the layout is made
    // again.
    if (layout_)
        return *layout_;
    Layout l;
    const AttributedString text = build(l.links, l.images, std::nullopt);
    // Links and images are filled even without a width; the frame then has no lines.
    if (width_ > 0 && !text.empty()) {
        const Framesetter framesetter(text);
        // Measured at unbounded height first, then framed at exactly that height, so that the
        // frame's top edge is the text's top.
        l.size = framesetter.suggestFrameSize({0, 0}, {width_, std::numeric_limits<double>::infinity()}).size;
        l.frame = framesetter.createFrame({0, 0}, {0, 0, width_, l.size.height});
    }
    layout_ = std::move(l);
    return *layout_;
}

double StyledText::height() const {
    return layout().size.height;
}

Size StyledText::size() const {
    return layout().size;
}

const std::vector<StyledText::Link>& StyledText::links() const {
    return layout().links;
}

std::vector<Rect> StyledText::rectsForRange(TextRange range) const {
    std::vector<Rect> out;
    const Layout& l = layout();
    const auto& lines = l.frame.lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        // A range over several lines gives one rectangle a line, cut to that line's part.
        const TextRange common = intersectRanges(line.range(), range);
        if (common.length == 0)
            continue;
        const Point origin = l.frame.lineOrigins()[i];
        const auto bounds = line.typographicBounds();
        // Turned from the frame's bottom to the text's top: height 40 and origin.y 25 give a
        // baseline 15 down; with ascent 12 the rectangle starts at 3.
        const double baseline = l.size.height - origin.y;
        const double x0 = origin.x + line.offsetForStringIndex(common.location);
        const double x1 = origin.x + line.offsetForStringIndex(common.end());
        if (x1 > x0)
            out.push_back({x0, baseline - bounds.ascent, x1 - x0, bounds.ascent + bounds.descent});
    }
    return out;
}

std::vector<Rect> StyledText::rectsForLink(size_t link) const {
    const auto& all = links();
    return link < all.size() ? rectsForRange(all[link].range) : std::vector<Rect>{};
}

std::optional<size_t> StyledText::linkAt(Point point) const {
    const auto& all = links();
    // Tested line by line, so the space beside a wrapped link's short line does not hit. The index
    // is the one draw takes as highlightedLink.
    for (size_t k = 0; k < all.size(); ++k) {
        for (const Rect& r : rectsForRange(all[k].range)) {
            if (r.contains(point))
                return k;
        }
    }
    return std::nullopt;
}

void StyledText::draw(Context& context, Point origin, std::optional<size_t> highlightedLink) const {
    const Layout& l = layout();
    if (l.frame.lines().empty())
        return;
    // Declared out here because frame may point to it down to the image loop.
    TextFrame highlighted;
    const TextFrame* frame = &l.frame;
    if (highlightedLink && *highlightedLink < l.links.size()) {
        std::vector<Link> links;
        std::vector<InlineImage> images;
        // Built anew with the one link's colour changed and set in the same rectangle; an index
        // out of range draws the ordinary frame.
        highlighted = Framesetter(build(links, images, highlightedLink)).createFrame({0, 0}, l.frame.rect());
        frame = &highlighted;
    }
    {
        // Closed before the images, which are drawn in the caller's y-down space.
        Context::StateGuard guard(context);
        if (shadowColor_)
            context.setShadow(shadowOffset_, 0, *shadowColor_);
        // Moves to the text's bottom and flips: with origin.y 10 and height 40, a baseline at 30
        // lands at 10 + 40 - 30 = 20.
        context.translate(origin.x, origin.y + l.size.height);
        context.scaleBy(1, -1);
        frame->draw(context);
    }
    if (l.images.empty())
        return;
    ImageLoader loader;
    {
        auto& shared = imageLoader();
        std::lock_guard lock(shared.mutex);
        // Copied and then called without the lock, so a loader may take its time or call
        // setImageLoader itself.
        loader = shared.loader;
    }
    if (!loader)
        return;
    for (size_t i = 0; i < frame->lines().size(); ++i) {
        const Point lineOrigin = frame->lineOrigins()[i];
        for (const auto& run : frame->lines()[i].runs()) {
            if (!run.runDelegate())
                continue;
            // A placeholder's run starts at the position build recorded for its image.
            const auto image = std::find_if(l.images.begin(), l.images.end(),
                                            [&](const InlineImage& im) { return im.position == run.range().location; });
            if (image == l.images.end())
                continue;
            const ImagePtr picture = loader(image->src);
            if (!picture)
                continue;
            // Top of the box including its margin: height 40, line origin 15 and ascent 25 give 0
            // below origin.y; box.y then adds the top margin.
            const double boxTop = origin.y + l.size.height - lineOrigin.y - run.typographicBounds().ascent;
            context.drawImage(*picture, {origin.x + lineOrigin.x + run.xOffset() + image->box.x(),
                                         boxTop + image->box.y(), image->box.width(), image->box.height()});
        }
    }
}

} // namespace gfx
