/*
 * Parses a page with libxml2's forgiving HTML parser, keeps the tree in doc_, and reads or edits
 * it by element id. The constructor tries several readings until one gives a tree, then collects
 * the scripts in a single pass, so content put in later by setInnerHTML adds none here. layout()
 * walks the tree as it stands at the call and has LayoutWriter flatten it into simple markup, cut
 * into pieces at each picture. Strings that libxml2 hands out are copied into std::string and
 * freed at once, while nodes stay owned by the tree.
 */
#include "platform/web/HtmlDocument.h"

#include "platform/base/Text.h"

#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace web {

namespace {

const xmlChar* xml(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

std::string lowerName(const xmlNode* node) {
    return node->name ? base::text::toLower(reinterpret_cast<const char*>(node->name)) : std::string();
}

// A missing attribute gives nullopt and an empty one gives an empty string; collectScripts relies
// on the difference. xmlGetProp returns an allocated copy, hence the xmlFree.
std::optional<std::string> attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, xml(name));
    if (!value) {
        return std::nullopt;
    }
    std::string out(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
}

// Joins the text of the node and all its descendants, white space untouched.
std::string nodeText(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    if (!content) {
        return {};
    }
    // The parser lets ill-formed UTF-8 of a page through as it stands.
    std::string out = base::text::toValidUtf8(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return out;
}

// Deeper nesting than this is not walked: a hostile page cannot exhaust the stack, and the laid-out markup stays
// within the nesting that the XML reader of the layout accepts.
constexpr int kMaxDepth = 200;

// Unlike std::isspace, this does not depend on the locale and accepts negative char values, which
// UTF-8 bytes can be.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A run of white space is only remembered, and written as one space when another character
// follows, so both ends come out trimmed: "  a \n b " gives "a b". LayoutWriter::text looks at the
// ends of the original itself.
std::string collapseWhitespace(std::string_view text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (isSpace(c)) {
            space = true;
            continue;
        }
        if (space && !out.empty()) {
            out.push_back(' ');
        }
        space = false;
        out.push_back(c);
    }
    return out;
}

// Depth first over the node, its descendants and its later siblings. Only the step down to
// children recurses, so long sibling lists cost no stack. The name must be given in lower case; a
// null node finds nothing.
xmlNode* findFirst(xmlNode* node, std::string_view name, int depth = 0) {
    if (depth > kMaxDepth) {
        return nullptr;
    }
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && lowerName(node) == name) {
            return node;
        }
        if (xmlNode* found = findFirst(node->children, name, depth + 1)) {
            return found;
        }
    }
    return nullptr;
}

void removeChildren(xmlNode* node) {
    while (xmlNode* child = node->children) {
        // Unlinking moves node->children on to the next child, which ends the loop; xmlFreeNode
        // alone would leave the parent pointing at freed memory.
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
}

// Replaces the node's content by a text node (ill-formed UTF-8 mended, nothing for an empty text).
void replaceWithText(xmlDoc* doc, xmlNode* node, std::string_view text) {
    removeChildren(node);
    const std::string valid = base::text::toValidUtf8(text);
    if (!valid.empty()) {
        // The text is stored raw, so "<b>" in it stays four visible characters less one, not an
        // element. The length parameter is an int, hence the cap.
        xmlAddChild(node, xmlNewDocTextLen(doc, xml(valid.c_str()), int(std::min(valid.size(), size_t(INT_MAX)))));
    }
}

void initParser() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

constexpr std::array kHidden = {"head", "script", "style", "title", "noscript", "template", "iframe", "object"};
// Each of these gets a line of its own as a div. td and th are not among them, so the cells of a
// row run on in one line, parted by the space that element() asks for.
constexpr std::array kBlocks = {"p",     "div",      "ul",   "ol",         "li",      "dl",      "dt",         "dd",
                                "table", "tr",       "pre",  "blockquote", "section", "article", "header",     "footer",
                                "nav",   "aside",    "form", "center",     "address", "figure",  "figcaption", "main",
                                "hr",    "fieldset", "h1",   "h2",         "h3",      "h4",      "h5",         "h6"};
// Overlaps with kBlocks: "<h1>Hi</h1>" becomes "<div><b>Hi</b></div>".
constexpr std::array kBold = {"b", "strong", "th", "h1", "h2", "h3", "h4", "h5", "h6"};

template <size_t N> bool among(const std::array<const char*, N>& names, std::string_view name) {
    for (const char* candidate : names) {
        if (name == candidate) {
            return true;
        }
    }
    return false;
}

// Writes the visible content of a tree as the markup that StyledText lays out.
class LayoutWriter {
public:
    HtmlDocument::Layout result;

    // Depth is a member because the recursion runs through element() and back. Content below the
    // limit is left out, but the tags already opened above it are still closed. Comments and other
    // node kinds write nothing.
    void write(xmlNode* first) {
        if (depth_ > kMaxDepth) {
            return;
        }
        ++depth_;
        for (xmlNode* node = first; node; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                if (node->content) {
                    text(reinterpret_cast<const char*>(node->content));
                }
            } else if (node->type == XML_ELEMENT_NODE) {
                element(node);
            }
        }
        --depth_;
    }

private:
    // Opens div, b and a in that order, writes the children, then closes in reverse, since close()
    // ends whatever was opened last. The flags are worked out once at the top, so each open has
    // its close although inLink_ changes in between.
    void element(xmlNode* node) {
        const std::string name = lowerName(node);
        if (among(kHidden, name)) {
            return;
        }
        if (name == "br") {
            out("<br/>");
            lineStart_ = true;
            return;
        }
        if (name == "img" || name == "video") {
            picture(node, name == "video");
            return;
        }
        // Inside a link no div is opened: "<a href="u"><div>x</div></a>" becomes "<a
        // href="0">x</a>".
        const bool block = among(kBlocks, name) && !inLink_;
        const bool bold = among(kBold, name);
        // An anchor without href, or one nested in a link, is written as plain content.
        std::optional<std::string> href = name == "a" && !inLink_ ? attribute(node, "href") : std::nullopt;
        if (block) {
            open("<div>");
            lineStart_ = true;
            if (name == "li") {
                // lineStart_ stays true after the bullet, so white space at the start of the item
                // adds no second space.
                out("\u2022 ");
            }
        }
        if (bold) {
            open("<b>");
        }
        if (href) {
            // The markup carries the link's index, not its address: the first link is "0" and its
            // address is links[0]. The size is read before the push so that the two agree, and the
            // address needs no escaping.
            open("<a href=\"" + std::to_string(result.links.size()) + "\">");
            result.links.push_back({*href});
            inLink_ = true;
        }
        const bool wasPre = pre_;
        pre_ = pre_ || name == "pre";
        if (name == "td" || name == "th") {
            // Nothing happens for the first cell of a row, as the line has just begun; cells "a"
            // and "b" give "a b".
            space();
        }
        write(node->children);
        pre_ = wasPre;
        if (href) {
            close();
            inLink_ = false;
        }
        if (bold) {
            close();
        }
        if (block) {
            close();
            lineStart_ = true;
        }
    }

    // Where the text goes now: before the first picture, or after the last one.
    std::string& current() { return result.pictures.empty() ? result.markup : result.pictures.back().markupAfter; }

    void open(std::string tag) {
        out(tag);
        // Kept whole, attributes included, so that picture() can write the same tag again.
        open_.push_back(std::move(tag));
    }
    void close() {
        const std::string& tag = open_.back();
        // Takes the name between "<" and the first space or ">": "<a href="0">" gives "</a>" and
        // "<div>" gives "</div>".
        out("</" + tag.substr(1, tag.find_first_of(" >") - 1) + ">");
        open_.pop_back();
    }

    // The text before the picture ends with its open elements closed; the text after it opens them again.
    void picture(xmlNode* node, bool movie) {
        std::string src = base::text::trim(attribute(node, "src").value_or(""));
        // A video without a src of its own takes the first source child that has one. The loop
        // does not run for an img.
        for (xmlNode* child = node->children; movie && src.empty() && child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE && lowerName(child) == "source") {
                src = base::text::trim(attribute(child, "src").value_or(""));
            }
        }
        if (src.empty()) {
            return;
        }
        // open_ itself is left alone, since the elements are still open in the tree. For
        // "<div><b>x<img src="p">y</b></div>" the part before the picture is "<div><b>x</b></div>"
        // and the part after it "<div><b>y</b></div>".
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            current() += "</" + it->substr(1, it->find_first_of(" >") - 1) + ">";
        }
        HtmlDocument::Picture picture;
        picture.src = src;
        picture.movie = movie;
        picture.width = length(node, "width");
        picture.height = length(node, "height");
        // From this push on, current() is the new picture's markupAfter; the closing tags have to
        // be written before it and the opening ones after it.
        result.pictures.push_back(std::move(picture));
        for (const std::string& tag : open_) {
            current() += tag;
        }
        lineStart_ = true;
        pendingSpace_ = false;
    }
    static std::optional<double> length(xmlNode* node, const char* name) {
        const std::string text = base::text::trim(attribute(node, name).value_or(""));
        char* end = nullptr;
        const double value = text.empty() ? 0 : std::strtod(text.c_str(), &end);
        // strtod takes the leading number, so "120px" gives 120. Missing, zero, negative, infinite
        // and non-numeric values all give nullopt.
        return value > 0 && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    }

    void text(std::string_view content) {
        if (pre_) {
            // Line breaks in preformatted text become br elements and other spaces are kept:
            // "a\nb" gives "a<br/>b".
            const auto lines = base::text::split(content, "\n");
            for (size_t i = 0; i < lines.size(); ++i) {
                if (i > 0) {
                    out("<br/>");
                }
                escaped(lines[i]);
            }
            lineStart_ = !lines.empty() && lines.back().empty();
            return;
        }
        // collapseWhitespace drops the spaces at both ends, so they are turned into a pending
        // space here and below. That keeps the words apart in "a <b>b</b>".
        if (!content.empty() && isSpace(content.front())) {
            space();
        }
        const std::string collapsed = collapseWhitespace(content);
        if (!collapsed.empty()) {
            escaped(collapsed);
            lineStart_ = false;
            pendingSpace_ = false;
        }
        // Text of white space alone has already asked for its space above.
        if (!content.empty() && isSpace(content.back()) && !collapsed.empty()) {
            space();
        }
    }

    // Only a request: the space is written by the next text or opening inline tag, and forgotten
    // at a div or br, so lines neither start nor end with it.
    void space() {
        if (!lineStart_) {
            pendingSpace_ = true;
        }
    }

    void escaped(std::string_view raw) {
        const std::string text = base::text::toValidUtf8(raw);
        if (pendingSpace_ && !lineStart_) {
            current().push_back(' ');
        }
        pendingSpace_ = false;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // U+FFFE and U+FFFF are no characters of XML either.
            if (c == '\xEF' && i + 2 < text.size() && text[i + 1] == '\xBF' &&
                (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
                // Two here and one from the loop step over the three bytes.
                i += 2;
                continue;
            }
            switch (c) {
            case '&':
                current() += "&amp;";
                break;
            case '<':
                current() += "&lt;";
                break;
            case '>':
                current() += "&gt;";
                break;
            case '"':
                current() += "&quot;";
                break;
            // The cast below matters: bytes from 0x80 up belong to multi-byte UTF-8 characters and
            // would count as negative, and be dropped, where char is signed.
            default:
                // Control characters are not allowed in the XML that StyledText reads.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
                    current().push_back(c);
                }
            }
        }
    }

    void out(std::string_view markup) {
        if (markup.starts_with("<div") || markup.starts_with("</div") || markup.starts_with("<br")) {
            pendingSpace_ = false;
        }
        // A closing tag does not take the pending space, which moves behind it: "<b>a </b>b"
        // becomes "<b>a</b> b".
        if (pendingSpace_ && !lineStart_ && !markup.starts_with("</")) {
            current().push_back(' ');
            pendingSpace_ = false;
        }
        current() += markup;
    }

    // The tags now open, outermost first.
    std::vector<std::string> open_;
    int depth_ = 0;
    bool inLink_ = false;
    bool pre_ = false;
    // True while the current line has no text yet; spaces asked for then are ignored.
    bool lineStart_ = true;
    bool pendingSpace_ = false;
};

} // namespace

HtmlDocument::HtmlDocument(std::span<const uint8_t> bytes, std::string_view encoding) {
    initParser();
    // htmlReadMemory takes an int length, so anything beyond INT_MAX bytes is cut off.
    const size_t size = std::min(bytes.size(), size_t(INT_MAX));
    // The caller's encoding wins. With none given, the word "charset" within the first 2048 bytes
    // leaves the choice to the parser.
    std::string charset(encoding);
    if (charset.empty()) {
        // Without a declaration of its own a page is UTF-8, not the parser's Latin-1.
        const std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(size, 2048));
        if (!base::text::contains(base::text::toLower(head), "charset")) {
            charset = "UTF-8";
        }
    }
    // Builds a tree from broken markup too, reports no errors or warnings, and fetches nothing
    // from the network.
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    // An empty buffer gives no document at all; an empty page is still a page.
    static const char kEmpty[] = "<html></html>";
    const char* data = size ? reinterpret_cast<const char*>(bytes.data()) : kEmpty;
    const int length = size ? int(size) : int(sizeof kEmpty - 1);
    doc_.reset(htmlReadMemory(data, length, nullptr, charset.empty() ? nullptr : charset.c_str(), options));
    if (!doc_ && !charset.empty()) {
        // A character set the converter does not know: read the bytes as the document declares them.
        doc_.reset(htmlReadMemory(data, length, nullptr, nullptr, options));
    }
    if (!doc_) {
        doc_.reset(htmlReadMemory(kEmpty, int(sizeof kEmpty - 1), nullptr, "UTF-8", options));
    }
    if (doc_) {
        collectScripts(xmlDocGetRootElement(doc_.get()), 0);
    }
}

std::unique_ptr<HtmlDocument> HtmlDocument::fromPlainText(std::span<const uint8_t> bytes) {
    // Starts from the empty page and adds body and pre by hand, so the text never passes through
    // the HTML parser: tags in it show as text, and layout() keeps its line breaks.
    auto document = std::make_unique<HtmlDocument>(std::span<const uint8_t>(), "UTF-8");
    xmlNode* html = xmlDocGetRootElement(document->doc_.get());
    if (!html) {
        return document;
    }
    xmlNode* body = xmlNewChild(html, nullptr, xml("body"), nullptr);
    xmlNode* pre = xmlNewChild(body, nullptr, xml("pre"), nullptr);
    replaceWithText(document->doc_.get(), pre,
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return document;
}

HtmlDocument::~HtmlDocument() = default;

// Gathers scripts in document order.
void HtmlDocument::collectScripts(xmlNode* node, int depth) {
    if (depth > kMaxDepth) {
        return;
    }
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (lowerName(node) == "script") {
            const std::string type = base::text::toLower(base::text::trim(attribute(node, "type").value_or("")));
            // No type, a type containing "javascript" or exactly "module" counts as a script;
            // others, such as "application/json", are passed over.
            if (type.empty() || base::text::contains(type, "javascript") || type == "module") {
                Script script;
                script.src = attribute(node, "src");
                // A src attribute, even an empty one, means that the inline text is not read.
                if (!script.src) {
                    script.text = nodeText(node);
                }
                scripts_.push_back(std::move(script));
            }
            continue;
        }
        collectScripts(node->children, depth + 1);
    }
}

std::string HtmlDocument::title() const {
    xmlNode* title = findFirst(xmlDocGetRootElement(doc_.get()), "title");
    return title ? collapseWhitespace(nodeText(title)) : std::string();
}

// Creates whatever is missing of html, head and title on the way down.
void HtmlDocument::setTitle(std::string_view text) {
    xmlNode* root = xmlDocGetRootElement(doc_.get());
    if (!root) {
        root = xmlNewDocNode(doc_.get(), nullptr, xml("html"), nullptr);
        xmlDocSetRootElement(doc_.get(), root);
    }
    xmlNode* title = findFirst(root, "title");
    if (!title) {
        xmlNode* head = findFirst(root, "head");
        if (!head) {
            head = xmlNewDocNode(doc_.get(), nullptr, xml("head"), nullptr);
            if (root->children) {
                // Put before the first child, so the head precedes an existing body.
                xmlAddPrevSibling(root->children, head);
            } else {
                xmlAddChild(root, head);
            }
        }
        title = xmlNewChild(head, nullptr, xml("title"), nullptr);
    }
    replaceWithText(doc_.get(), title, text);
}

xmlNode* HtmlDocument::element(std::string_view id) const {
    if (id.empty()) {
        return nullptr;
    }
    // Depth first, in document order: the first element with the id wins, as in a browser.
    std::vector<xmlNode*> stack;
    for (xmlNode* node = xmlDocGetRootElement(doc_.get()); node; node = node->next) {
        stack.push_back(node);
    }
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        xmlNode* node = stack.back();
        stack.pop_back();
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (auto value = attribute(node, "id"); value && *value == id) {
            return node;
        }
        std::vector<xmlNode*> children;
        for (xmlNode* child = node->children; child; child = child->next) {
            children.push_back(child);
        }
        // Pushed last child first, so that the first child is popped next and document order
        // holds.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

// Returns nullopt when no element has the id, and an empty string when the element has no
// children. The element's own tag is not included.
std::optional<std::string> HtmlDocument::innerHTML(std::string_view id) const {
    xmlNode* node = element(id);
    if (!node) {
        return std::nullopt;
    }
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
    if (!buffer) {
        return std::string();
    }
    for (xmlNode* child = node->children; child; child = child->next) {
        htmlNodeDump(buffer.get(), doc_.get(), child);
    }
    return base::text::toValidUtf8(std::string_view(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                                                    size_t(xmlBufferLength(buffer.get()))));
}

// The result tells only whether the element exists; its old content is gone even if the new
// fragment yields nothing.
bool HtmlDocument::setInnerHTML(std::string_view id, std::string_view html) {
    xmlNode* node = element(id);
    if (!node) {
        return false;
    }
    removeChildren(node);
    const std::string fragment = base::text::toValidUtf8(html);
    if (fragment.empty()) {
        return true;
    }
    // The fragment is parsed as the body of a document of its own and its nodes moved in.
    const int options =
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED;
    const std::string wrapped = "<html><body>" + fragment + "</body></html>";
    base::XmlDocument parsed(
        htmlReadMemory(wrapped.data(), int(std::min(wrapped.size(), size_t(INT_MAX))), nullptr, "UTF-8", options));
    xmlNode* body = parsed ? findFirst(xmlDocGetRootElement(parsed.get()), "body") : nullptr;
    if (!body) {
        return true;
    }
    while (xmlNode* child = body->children) {
        xmlUnlinkNode(child);
        // A deep copy made for doc_, because names in a parsed node can live in its own document's
        // dictionary, which is freed together with parsed.
        xmlNode* copy = xmlDocCopyNode(child, doc_.get(), 1);
        xmlFreeNode(child);
        if (copy) {
            // xmlAddChild may merge a text node into its neighbour and free it, so copy must not
            // be used after this.
            xmlAddChild(node, copy);
        }
    }
    return true;
}

std::optional<std::string> HtmlDocument::textContent(std::string_view id) const {
    xmlNode* node = element(id);
    if (!node) {
        return std::nullopt;
    }
    return nodeText(node);
}

bool HtmlDocument::setTextContent(std::string_view id, std::string_view text) {
    xmlNode* node = element(id);
    if (!node) {
        return false;
    }
    // The text is not parsed; use setInnerHTML for markup.
    replaceWithText(doc_.get(), node, text);
    return true;
}

HtmlDocument::Layout HtmlDocument::layout() const {
    // A new writer for each call, as its flags and open tags must start from the initial state.
    LayoutWriter writer;
    xmlNode* root = xmlDocGetRootElement(doc_.get());
    if (xmlNode* body = findFirst(root, "body")) {
        writer.write(body->children);
    } else {
        // Without a body the walk starts at the root itself; a null root gives an empty layout.
        writer.write(root);
    }
    // The move is needed because a member of a local is not moved out by itself; without it the
    // whole result would be copied.
    return std::move(writer.result);
}

} // namespace web
