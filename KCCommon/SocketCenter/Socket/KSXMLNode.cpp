#include "KCCommon/SocketCenter/Socket/KSXMLNode.h"

#include "KLBaseLibs/Categories/NSStringEx.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace {

std::string text(const xmlChar* s) {
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

// Text content escaped as an XML serialiser writes it.
std::string escapeText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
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
        case '\r':
            out += "&#13;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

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

std::shared_ptr<KSXMLNode> convert(xmlNodePtr node) {
    switch (node->type) {
    case XML_ELEMENT_NODE: {
        auto element = std::make_shared<KSXMLNode>(KSXMLNode::Kind::Element,
                                                   qualified(node->ns ? node->ns->prefix : nullptr, node->name));
        for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
            element->addNamespace(text(ns->prefix), text(ns->href));
        }
        for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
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

KSXMLNode::KSXMLNode(Kind kind, std::string nameOrContent) : kind_(kind) {
    if (kind == Kind::Element || kind == Kind::ProcessingInstruction) {
        name_ = std::move(nameOrContent);
    } else {
        content_ = std::move(nameOrContent);
    }
}

KSXMLNodePtr KSXMLNode::parseDocument(std::string_view input) {
    if (input.empty() || input.size() > static_cast<size_t>(INT32_MAX)) {
        return nullptr;
    }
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
    std::string out;
    for (const auto& child : children_) {
        out += child->stringValue();
    }
    return out;
}

std::string KSXMLNode::XMLString() const {
    switch (kind_) {
    case Kind::Text:
        return escapeText(content_);
    case Kind::CData:
        return "<![CDATA[" + content_ + "]]>";
    case Kind::Comment:
        return "<!--" + content_ + "-->";
    case Kind::ProcessingInstruction:
        return content_.empty() ? "<?" + name_ + "?>" : "<?" + name_ + " " + content_ + "?>";
    case Kind::Element:
        break;
    }
    std::string out = "<" + name_;
    for (const auto& [prefix, uri] : namespaces_) {
        out += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
        out += escapeAttribute(uri) + "\"";
    }
    for (const auto& [key, value] : attributes_) {
        out += " " + key + "=\"" + escapeAttribute(value) + "\"";
    }
    if (children_.empty()) {
        return out + "/>";
    }
    out += ">";
    for (const auto& child : children_) {
        out += child->XMLString();
    }
    return out + "</" + name_ + ">";
}

std::string KSXMLNode::KVXMLString() const {
    if (!isElement()) {
        return XMLString();
    }
    std::string out = "<" + name_;
    for (const auto& [key, value] : attributes_) {
        out += " " + key + "='" + NSStringEx::preParseER(value) + "'";
    }
    out += ">";
    for (const auto& child : children_) {
        out += child->KVXMLString();
    }
    return out + "</" + name_ + ">";
}
