#pragma once
// A node of an XML tree as the chat stream delivers it: an element with its qualified name, attributes and
// namespace declarations (kept apart, in document order) and child nodes, or a text, CDATA, comment or
// processing-instruction node. Trees are built by the stream parser (one per stanza) or parsed from a
// complete document, and are not changed afterwards, so several queues may read one at once.
//
// KVXMLString() is the client's compact form of an element, which is both stored and sent: attributes in
// single quotes, never a self-closing tag, no namespace declarations, no added whitespace.
//
// Writing, reading the text and letting a tree go take no stack per level of nesting.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KSXMLNode;
using KSXMLNodePtr = std::shared_ptr<const KSXMLNode>;

class KSXMLNode {
public:
    enum class Kind { Element, Text, CData, Comment, ProcessingInstruction };
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    KSXMLNode(Kind kind, std::string nameOrContent);
    ~KSXMLNode();
    KSXMLNode(const KSXMLNode&) = delete;
    KSXMLNode& operator=(const KSXMLNode&) = delete;

    // A complete document's root element; nothing when the text is not well-formed or has no root.
    static KSXMLNodePtr parseDocument(std::string_view text);

    Kind kind() const { return kind_; }
    bool isElement() const { return kind_ == Kind::Element; }
    // Qualified name of an element ("stream:features"), target of a processing instruction, else empty.
    const std::string& name() const { return name_; }
    // The name without its prefix.
    std::string localName() const;
    // Text of a text, CDATA, comment or processing-instruction node.
    const std::string& content() const { return content_; }
    // Attributes by qualified name, in document order.
    const Pairs& attributes() const { return attributes_; }
    // Namespace declarations: prefix ("" for the default namespace) and URI.
    const Pairs& namespaces() const { return namespaces_; }
    const std::vector<KSXMLNodePtr>& children() const { return children_; }

    // The attribute's value; nothing when the element has none of that name.
    std::optional<std::string> attributeStringValue(std::string_view name) const;
    // The first child element with that qualified name.
    KSXMLNodePtr elementForName(std::string_view name) const;
    // The concatenated text of the node and everything below it.
    std::string stringValue() const;

    // The ordinary serialisation of the node (text escaped, elements with their declarations).
    std::string XMLString() const;
    // The compact form of an element; for any other node, XMLString().
    std::string KVXMLString() const;

    // --- Building (parsers only)
    void reserveAttributes(size_t count) { attributes_.reserve(count); }
    void addAttribute(std::string name, std::string value) {
        attributes_.emplace_back(std::move(name), std::move(value));
    }
    void addNamespace(std::string prefix, std::string uri) {
        namespaces_.emplace_back(std::move(prefix), std::move(uri));
    }
    void addChild(KSXMLNodePtr child) { children_.push_back(std::move(child)); }
    void appendContent(std::string_view text) { content_.append(text); }
    void setContent(std::string text) { content_ = std::move(text); }

private:
    Kind kind_;
    std::string name_;
    std::string content_;
    Pairs attributes_;
    Pairs namespaces_;
    std::vector<KSXMLNodePtr> children_;
};
