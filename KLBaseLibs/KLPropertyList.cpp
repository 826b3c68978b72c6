/*
 * Translates between XML property lists and value trees by recursion in both directions. Reading
 * parses the text with libxml2, checks for a plist root with exactly one value under it, and turns
 * each element into a value; one bad element anywhere fails the whole read. Writing appends to a
 * single string and likewise gives up on the first value it cannot express, so callers get a
 * complete result or none.
 */
#include "KLBaseLibs/KLPropertyList.h"

#include "KLBaseLibs/Categories/NSDataBase64.h"
#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Date.h"
#include "platform/base/Text.h"
#include "platform/base/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Bounds the recursion of readNode, so deeply nested input ends in a failure and does not exhaust
// the stack. The top value has depth 0, so depth 256 still reads and 257 fails.
constexpr int kMaxDepth = 256;

bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// libxml2 hands over an allocated copy, which must be released with xmlFree once it is in the
// string. An element without content gives an empty text.
std::string contentOf(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// Skips the whitespace text and comments between elements. It may return the node it was given, so
// to advance, callers pass the next sibling.
const xmlNode* nextElement(const xmlNode* node) {
    while (node != nullptr && node->type != XML_ELEMENT_NODE) {
        node = node->next;
    }
    return node;
}

// Nothing means failure, and every level passes it up. Tag names are matched exactly, and an
// unknown tag fails at the end of the chain.
std::optional<base::Value> readNode(const xmlNode* node, int depth) {
    if (depth > kMaxDepth) {
        return std::nullopt;
    }
    if (named(node, "dict")) {
        base::Dictionary dictionary;
        // Children come as key and value in turn, so each round consumes two elements: for key a,
        // integer 1, key b, true, the second round starts at key b.
        for (const xmlNode* key = nextElement(node->children); key != nullptr;) {
            const xmlNode* value = nextElement(key->next);
            // Refuses a value without a key before it and a last key without a value.
            if (!named(key, "key") || value == nullptr) {
                return std::nullopt;
            }
            auto read = readNode(value, depth + 1);
            if (!read) {
                return std::nullopt;
            }
            dictionary.set(contentOf(key), std::move(*read));
            key = nextElement(value->next);
        }
        return base::Value(std::move(dictionary));
    }
    if (named(node, "array")) {
        base::Array array;
        for (const xmlNode* item = nextElement(node->children); item != nullptr; item = nextElement(item->next)) {
            auto read = readNode(item, depth + 1);
            if (!read) {
                return std::nullopt;
            }
            array.push_back(std::move(*read));
        }
        return base::Value(std::move(array));
    }
    if (named(node, "string")) {
        return base::Value(contentOf(node));
    }
    if (named(node, "integer")) {
        const std::string text = base::text::trim(contentOf(node));
        int64_t number = 0;
        // from_chars accepts a minus sign but no plus, so a leading plus is stepped over: "+42" is
        // parsed from the 4.
        const auto [end, error] =
            std::from_chars(text.data() + (text.starts_with('+') ? 1 : 0), text.data() + text.size(), number);
        // The number must use up the whole text: "12a" stops at the a and is refused, as is a
        // number beyond 64 bits.
        if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
            return std::nullopt;
        }
        return base::Value(number);
    }
    if (named(node, "real")) {
        const std::string text = base::text::trim(contentOf(node));
        double number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
            return std::nullopt;
        }
        return base::Value(number);
    }
    if (named(node, "true") || named(node, "false")) {
        return base::Value(named(node, "true"));
    }
    if (named(node, "data")) {
        return base::Value(NSDataBase64::dataFromBase64String(contentOf(node)));
    }
    if (named(node, "date")) {
        const auto date = base::Date::parse(base::text::trim(contentOf(node)), "yyyy-MM-dd'T'HH:mm:ss'Z'", "GMT");
        if (!date) {
            return std::nullopt;
        }
        // The value is a plain double from here on: 1970-01-02T00:00:00Z reads as 86400 and would
        // be written back as a real, not as a date.
        return base::Value(date->timeIntervalSince1970());
    }
    return std::nullopt;
}

// On false, out already holds the part written so far, so the caller must discard it, as write
// does. Each line is indented with one tab per level of depth.
bool writeNode(std::string& out, const base::Value& value, int depth) {
    const std::string indent(static_cast<size_t>(depth), '\t');
    switch (value.kind()) {
    case base::Value::Kind::Null:
        return false;
    case base::Value::Kind::Bool:
        out += indent + (*value.asBool() ? "<true/>\n" : "<false/>\n");
        return true;
    case base::Value::Kind::Int64:
        out += indent + "<integer>" + std::to_string(*value.asInt64()) + "</integer>\n";
        return true;
    case base::Value::Kind::Double: {
        const double number = *value.asDouble();
        // Infinity and NaN are refused, so no real element is written for them.
        if (!std::isfinite(number)) {
            return false;
        }
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, at most 24 characters. 1.0 comes out as "1"; the real tag, not the text, keeps
        // it a double.
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
        out += indent + "<real>" + std::string(buffer, end) + "</real>\n";
        return true;
    }
    case base::Value::Kind::String:
        // Ill-formed bytes would make the document, declared as UTF-8, unreadable as XML.
        if (!base::text::isValidUtf8(*value.asString())) {
            return false;
        }
        out += indent + "<string>" + NSStringEx::preParseERNotAt(*value.asString()) + "</string>\n";
        return true;
    case base::Value::Kind::Bytes:
        out += indent + "<data>\n" + indent + NSDataBase64::base64Encode(value.asBytes()) + "\n" + indent + "</data>\n";
        return true;
    case base::Value::Kind::Array:
        if (value.size() == 0) {
            out += indent + "<array/>\n";
            return true;
        }
        out += indent + "<array>\n";
        for (const base::Value& item : value.asArray()) {
            if (!writeNode(out, item, depth + 1)) {
                return false;
            }
        }
        out += indent + "</array>\n";
        return true;
    case base::Value::Kind::Dictionary:
        if (value.size() == 0) {
            out += indent + "<dict/>\n";
            return true;
        }
        out += indent + "<dict>\n";
        for (const auto& [key, item] : value.asDictionary()) {
            // The key stands one tab deeper than its dict, level with the value, which is written
            // at depth + 1.
            out += indent + "\t<key>" + NSStringEx::preParseERNotAt(key) + "</key>\n";
            if (!writeNode(out, item, depth + 1)) {
                return false;
            }
        }
        out += indent + "</dict>\n";
        return true;
    }
    return false;
}

} // namespace

base::Result<base::Value> KLPropertyList::read(std::string_view xml) {
    // The parser takes the length as an int, so a larger size would not survive the cast below.
    if (xml.size() > static_cast<size_t>(INT32_MAX)) {
        return base::fail(base::kFormatDomain, 0, "property list: too large");
    }
    // No network, no entity expansion: a property list needs neither.
    const base::XmlDocument document(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!document) {
        return base::fail(base::kFormatDomain, 0, "property list: not XML");
    }
    const xmlNode* root = xmlDocGetRootElement(document.get());
    if (root == nullptr || !named(root, "plist")) {
        return base::fail(base::kFormatDomain, 0, "property list: no plist root");
    }
    const xmlNode* top = nextElement(root->children);
    // Whitespace and comments around the value are allowed; an empty plist or a second element is
    // not.
    if (top == nullptr || nextElement(top->next) != nullptr) {
        return base::fail(base::kFormatDomain, 0, "property list: not one value under the root");
    }
    auto value = readNode(top, 0);
    if (!value)
        return base::fail(base::kFormatDomain, 0, "property list: a value that does not read");
    return std::move(*value);
}

base::Result<base::Value> KLPropertyList::readFile(const std::filesystem::path& file) {
    // The parse runs only when the file could be read; otherwise the read error is the result.
    return base::AtomicFile::read(file).and_then([](const base::Bytes& bytes) {
        return read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    });
}

std::optional<std::string> KLPropertyList::write(const base::Value& value) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    // The top value starts at depth 0, level with the plist tag itself.
    if (!writeNode(out, value, 0)) {
        return std::nullopt;
    }
    out += "</plist>\n";
    return out;
}
