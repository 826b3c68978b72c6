/*
 * Copies a complete XML document from libxml2's tree into KSXMLNode trees and writes such trees
 * back as text. parseDocument() lets libxml2 parse, convert() copies the result node by node, and
 * the libxml2 document is freed on return, so a tree holds no pointer into it. Both text forms of
 * an element run through serialise(), which keeps its own stack of open elements; the other kinds
 * are written directly by XMLString(). The destructor and stringValue() use a work list in the
 * same way.
 */
#include "KCCommon/SocketCenter/Socket/KSXMLNode.h"

#include "KLBaseLibs/Categories/NSStringEx.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <iterator>
#include <vector>

namespace {

// libxml2 marks an absent prefix, URI or content with a null pointer; here that becomes an empty
// string.
std::string text(const xmlChar* s) {
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

// Text content escaped as an XML serialiser writes it.
void appendEscapedText(std::string_view s, std::string& out) {
    for (char c : s) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        // A bare carriage return would be read back as a newline, because XML parsers normalise
        // line ends. As a character reference it survives the round trip.
        case '\r':
            out += "&#13;";
            break;
        default:
            out += c;
        }
    }
}

std::string escapeText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    appendEscapedText(s, out);
    return out;
}

// For values between double quotes, so a single quote stays as it is. Newline and tab become
// character references because a parser turns the bare characters into spaces inside an attribute.
std::string escapeAttribute(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\t':
            out += "&#9;";
            break;
        default:
            out += escapeText(std::string_view(&c, 1));
        }
    }
    return out;
}

std::string qualified(const xmlChar* prefix, const xmlChar* local) {
    return prefix ? text(prefix) + ":" + text(local) : text(local);
}

// Recurses once per level of elements. The parse options do not include XML_PARSE_HUGE, so
// libxml2's own depth limit bounds the recursion. Node types without a counterpart give null,
// which the loop over the children skips.
std::shared_ptr<KSXMLNode> convert(xmlNodePtr node) {
    switch (node->type) {
    case XML_ELEMENT_NODE: {
        auto element = std::make_shared<KSXMLNode>(KSXMLNode::Kind::Element,
                                                   qualified(node->ns ? node->ns->prefix : nullptr, node->name));
        // nsDef lists only what this element itself declares. A namespace inherited from an
        // ancestor shows up in the element's prefix but is not repeated here.
        for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
            element->addNamespace(text(ns->prefix), text(ns->href));
        }
        for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
            // The string is allocated by libxml2 and has to go back through xmlFree() once copied.
            // It can be null for an empty value, which text() turns into an empty string.
            xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
            element->addAttribute(qualified(attr->ns ? attr->ns->prefix : nullptr, attr->name), text(value));
            xmlFree(value);
        }
        for (xmlNodePtr child = node->children; child; child = child->next) {
            if (auto converted = convert(child)) {
                element->addChild(std::move(converted));
            }
        }
        return element;
    }
    case XML_TEXT_NODE:
        return std::make_shared<KSXMLNode>(KSXMLNode::Kind::Text, text(node->content));
    case XML_CDATA_SECTION_NODE:
        return std::make_shared<KSXMLNode>(KSXMLNode::Kind::CData, text(node->content));
    case XML_COMMENT_NODE:
        return std::make_shared<KSXMLNode>(KSXMLNode::Kind::Comment, text(node->content));
    case XML_PI_NODE: {
        auto pi = std::make_shared<KSXMLNode>(KSXMLNode::Kind::ProcessingInstruction, text(node->name));
        pi->setContent(text(node->content));
        return pi;
    }
    default:
        return nullptr;
    }
}

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

} // namespace

// The one string goes where the kind needs it. A processing instruction has both parts: its target
// is given here and its data follows through setContent().
KSXMLNode::KSXMLNode(Kind kind, std::string nameOrContent) : kind_(kind) {
    if (kind == Kind::Element || kind == Kind::ProcessingInstruction) {
        name_ = std::move(nameOrContent);
    } else {
        content_ = std::move(nameOrContent);
    }
}

KSXMLNode::~KSXMLNode() {
    // Children this node alone holds are let go one level at a time, so that a deep tree does not end in a
    // chain of nested destructor calls.
    std::vector<KSXMLNodePtr> pending = std::move(children_);
    while (!pending.empty()) {
        KSXMLNodePtr node = std::move(pending.back());
        pending.pop_back();
        // The pointer was moved out of the list, so a count of one means nobody else holds the
        // node and its children may be taken. A node still held elsewhere keeps its children, and
        // only this reference is dropped.
        if (node && node.use_count() == 1) {
            auto& grandchildren = const_cast<KSXMLNode&>(*node).children_;
            std::move(grandchildren.begin(), grandchildren.end(), std::back_inserter(pending));
            // Moving leaves null pointers behind. With the list cleared, the node's own
            // destructor, run at the end of this pass, finds nothing to do.
            grandchildren.clear();
        }
    }
}

KSXMLNodePtr KSXMLNode::parseDocument(std::string_view input) {
    // xmlReadMemory() takes the length as an int, so a longer input is refused before the cast.
    if (input.empty() || input.size() > static_cast<size_t>(INT32_MAX)) {
        return nullptr;
    }
    // External resources are not fetched over the network, and libxml2 prints no messages.
    // Malformed input shows only as a null document.
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(input.data(), static_cast<int>(input.size()), nullptr, nullptr,
                                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        return nullptr;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    return root ? convert(root) : nullptr;
}

std::string KSXMLNode::localName() const {
    const auto colon = name_.find(':');
    return colon == std::string::npos ? name_ : name_.substr(colon + 1);
}

// Compares the full qualified name, prefix included. An attribute that is present but empty gives
// an empty string, not nullopt.
std::optional<std::string> KSXMLNode::attributeStringValue(std::string_view name) const {
    for (const auto& [key, value] : attributes_) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

KSXMLNodePtr KSXMLNode::elementForName(std::string_view name) const {
    for (const auto& child : children_) {
        if (child->isElement() && child->name() == name) {
            return child;
        }
    }
    return nullptr;
}

std::string KSXMLNode::stringValue() const {
    if (!isElement()) {
        return kind_ == Kind::Comment || kind_ == Kind::ProcessingInstruction ? std::string() : content_;
    }
    // Depth first, in document order, without recursion (see serialise below).
    std::string out;
    std::vector<const KSXMLNode*> pending{this};
    while (!pending.empty()) {
        const KSXMLNode* node = pending.back();
        pending.pop_back();
        if (!node->isElement()) {
            out += node->stringValue();
            continue;
        }
        // Pushed last to first because the list is popped from its end: children A, B, C go in as
        // C, B, A and come out as A, B, C.
        for (auto child = node->children_.rbegin(); child != node->children_.rend(); ++child) {
            pending.push_back(child->get());
        }
    }
    return out;
}

namespace {

// The opening of an element in either form; its children and closing tag follow.
void openElement(const KSXMLNode& node, bool compact, std::string& out) {
    // Appended piece by piece: every stored message writes its content this way.
    out += '<';
    out += node.name();
    if (!compact) {
        for (const auto& [prefix, uri] : node.namespaces()) {
            out += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
            out += escapeAttribute(uri) + "\"";
        }
    }
    for (const auto& [key, value] : node.attributes()) {
        out += ' ';
        out += key;
        if (compact) {
            out += "='";
            out += NSStringEx::preParseER(value);
            out += '\'';
        } else {
            out += "=\"";
            out += escapeAttribute(value);
            out += '"';
        }
    }
    // The ordinary form closes an empty element in its start tag; the compact form never does.
    out += !compact && node.children().empty() ? "/>" : ">";
}

// Both forms walk the tree with a stack of their own: a stanza nested thousands deep must not use up the
// thread's stack.
std::string serialise(const KSXMLNode& root, bool compact) {
    std::string out;
    struct Frame {
        const KSXMLNode* node;
        size_t next; // the child to write next
    };
    // Elements whose start tag is written and whose closing tag is still due, outermost first. For
    // an element a holding the text x and an empty b, the compact form writes a's start tag, x,
    // b's start tag, then closes b and a.
    std::vector<Frame> open;
    const auto enter = [&](const KSXMLNode& node) {
        if (node.kind() == KSXMLNode::Kind::Text) {
            appendEscapedText(node.content(), out);
            return;
        }
        if (!node.isElement()) {
            // Cannot recurse: for these kinds XMLString() returns before it reaches serialise().
            out += node.XMLString();
            return;
        }
        openElement(node, compact, out);
        // An ordinary element without children was already closed in its start tag, so it must not
        // get a frame, or a second closing tag would follow.
        if (compact || !node.children().empty()) {
            open.push_back({&node, 0});
        }
    };
    enter(root);
    while (!open.empty()) {
        Frame& top = open.back();
        if (top.next < top.node->children().size()) {
            // The index advances before the child is entered, so that the frame resumes at the
            // next sibling when the child is done.
            const KSXMLNode& child = *top.node->children()[top.next++];
            enter(child); // may grow the stack: `top` is not used after this
            continue;
        }
        out += "</";
        out += top.node->name();
        out += '>';
        open.pop_back();
    }
    return out;
}

} // namespace

std::string KSXMLNode::XMLString() const {
    switch (kind_) {
    case Kind::Text:
        return escapeText(content_);
    case Kind::CData:
        return "<![CDATA[" + content_ + "]]>";
    case Kind::Comment:
        return "<!--" + content_ + "-->";
    case Kind::ProcessingInstruction:
        // The separating space is written only when there is data after the target.
        return content_.empty() ? "<?" + name_ + "?>" : "<?" + name_ + " " + content_ + "?>";
    case Kind::Element:
        break;
    }
    return serialise(*this, false);
}

std::string KSXMLNode::KVXMLString() const {
    return isElement() ? serialise(*this, true) : XMLString();
}
