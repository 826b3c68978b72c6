#pragma once
// One page's document: HTML parsed by libxml2's forgiving HTML parser into a tree that the page's scripts
// read and change (title, elements by id, their inner HTML and text), and that the web view lays out as text
// with tappable links and pictures.
//
// Any bytes give a document: markup that is not HTML, or no markup at all, gives a document with whatever
// text the parser could make of it. Not for: style sheets, forms.
//
// Main thread only (the tree has no lock).

#include "platform/base/XmlDocument.h"

#include <libxml/HTMLparser.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace web {

class HtmlDocument {
public:
    struct Script {
        std::optional<std::string> src; // as written in the attribute
        std::string text;               // inline text, empty for an external script
    };
    // A link of the laid-out text, in text order.
    struct Link {
        std::string href; // as written in the attribute
    };
    // An <img> (or a <video>) of the page, shown as a block of its own between the text before and after it.
    struct Picture {
        std::string src; // as written in the attribute (a video's own or its first <source>'s)
        bool movie = false;
        // The size the page gives (points), when it gives a positive one.
        std::optional<double> width;
        std::optional<double> height;
        // The text from the picture to the next one (or to the end), in the form of `markup`.
        std::string markupAfter;
    };
    // The document as the view shows it: XHTML of the subset that gfx::StyledText lays out, each link's
    // href replaced by its index in `links`. `markup` is the text before the first picture; text split by a
    // picture closes its open elements before it and opens them again after it.
    struct Layout {
        std::string markup;
        std::vector<Link> links;
        std::vector<Picture> pictures;
    };

    // `encoding`: the character set the server named; empty lets the document's own declaration decide,
    // and UTF-8 is taken where it has none.
    HtmlDocument(std::span<const uint8_t> bytes, std::string_view encoding);
    // Plain text shown as it stands, line breaks kept.
    static std::unique_ptr<HtmlDocument> fromPlainText(std::span<const uint8_t> bytes);
    ~HtmlDocument();
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // The text of the first <title>, white space collapsed; empty without one.
    std::string title() const;
    // Replaces the first <title>'s text, making one in the head when there is none.
    void setTitle(std::string_view title);

    // The scripts of the document in document order, as they stood when the document was parsed.
    const std::vector<Script>& scripts() const { return scripts_; }

    bool hasElement(std::string_view id) const { return element(id) != nullptr; }
    std::optional<std::string> innerHTML(std::string_view id) const;
    // Replaces the element's content by the fragment parsed as HTML; false without such an element.
    bool setInnerHTML(std::string_view id, std::string_view html);
    std::optional<std::string> textContent(std::string_view id) const;
    bool setTextContent(std::string_view id, std::string_view text);

    Layout layout() const;

private:
    xmlNode* element(std::string_view id) const;
    void collectScripts(xmlNode* node, int depth);

    base::XmlDocument doc_;
    std::vector<Script> scripts_;
};

} // namespace web
