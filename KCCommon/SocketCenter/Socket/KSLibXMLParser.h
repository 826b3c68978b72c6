#pragma once
// The dictionary path of the chat stream: a push parser that turns every element directly below the stream
// root into one flat dictionary (login answers, pushed notices, feed messages) and hands it on. Keys:
//   "type"                   the element's local name
//   "<name>"                 attributes and namespace declarations of a descendant that has any (a list when
//                            several elements of that name have them)
//   "<name>_value"           the text of the last element of that name
//   "richbody_content"       one {child name: {attributes, "__value": text}} per child of a richbody
//   "message_array"          {"type", "message", "richbody", "richbody_content"} per message with a richbody
//
// Feed it from one queue only; the callbacks run inside parserData() on that queue.

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class KSLibXMLParser {
public:
    struct Handlers {
        std::function<void(const base::Value& dictionary)> dictionary;
        // The stream's root element has closed.
        std::function<void()> streamClosed;
        // The document is not well-formed; called once per document.
        std::function<void(const std::string& message)> error;
    };

    KSLibXMLParser();
    ~KSLibXMLParser();
    KSLibXMLParser(const KSLibXMLParser&) = delete;
    KSLibXMLParser& operator=(const KSLibXMLParser&) = delete;

    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

    void parserData(std::string_view bytes);
    // A new document: the next bytes must open a stream again.
    void resetXmlParser();

    // Exactly one element is open: the stream root.
    bool isStackEmpty() const { return stack_.size() == 1; }
    std::string getStackTop() const { return stack_.empty() ? std::string() : stack_.back(); }

    struct Callbacks;

private:
    friend struct Callbacks;
    void createContext();
    void freeContext();
    void stackPush(std::string name) { stack_.push_back(std::move(name)); }
    void stackPop(const std::string& name);

    Handlers handlers_;
    void* context_ = nullptr; // xmlParserCtxtPtr
    std::string characterBuffer_;
    base::Value currentObj_{base::Dictionary()};
    std::vector<std::string> stack_;
    bool failed_ = false; // an error of this document was reported
    base::SequenceChecker sequence_;
};
