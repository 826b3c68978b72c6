#pragma once
// Parses the bytes of one chat stream, chunk by chunk, into trees: the stream's root start tag is reported
// on its own (without children), then every element directly below the root once it is complete. Whitespace
// between stanzas (heartbeats) is skipped. A stream lives for one connection; the owner makes a new parser
// for the next.
//
// What a peer may feed one stream is bounded, so that neither memory nor the time spent parsing grows faster
// than the bytes read; past a bound the stream fails:
// - at most kMaxStanzaBytes without a complete stanza (an endless element, start tag or prologue);
// - elements nested at most kMaxDepth deep, the stream's root counted;
// - at most kMaxNameBytes of distinct names (element, attribute and prefix names, namespace URIs) per stream.
//
// Not thread-safe: feed it from one queue. The delegate is called on that queue, inside parseData().

#include "KCCommon/SocketCenter/Socket/KSXMLNode.h"

#include "platform/base/Value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KSXMLStreamParserDelegate {
public:
    virtual ~KSXMLStreamParserDelegate() = default;
    virtual void xmlStreamDidOpen(const KSXMLNodePtr& root) = 0;
    virtual void xmlStreamDidReadElement(const KSXMLNodePtr& element) = 0;
    virtual void xmlStreamDidClose() = 0;
    // The stream is not well-formed; nothing more is parsed.
    virtual void xmlStreamDidFail(const std::string& message) = 0;
};

class KSXMLStreamParser {
public:
    // Far above any real stanza: a chat message is a few KB, a page of history some tens.
    static constexpr uint64_t kMaxStanzaBytes = uint64_t(1) << 20;
    // The client's own stanzas nest fewer than ten levels.
    static constexpr size_t kMaxDepth = 256;
    // The chat's whole vocabulary takes a few KB.
    static constexpr size_t kMaxNameBytes = 64 * 1024;

    explicit KSXMLStreamParser(std::weak_ptr<KSXMLStreamParserDelegate> delegate);
    ~KSXMLStreamParser();
    KSXMLStreamParser(const KSXMLStreamParser&) = delete;
    KSXMLStreamParser& operator=(const KSXMLStreamParser&) = delete;

    void parseData(std::string_view bytes);
    // The delegate is let go: nothing more is reported.
    void detachDelegate() { delegate_.reset(); }
    bool failed() const { return failed_; }

    struct Callbacks;

private:
    friend struct Callbacks;
    std::weak_ptr<KSXMLStreamParserDelegate> delegate_;
    void* context_ = nullptr;                      // xmlParserCtxtPtr
    std::vector<std::shared_ptr<KSXMLNode>> open_; // open elements, root first
    bool failed_ = false;
    uint64_t fed_ = 0;     // bytes handed to the parser
    uint64_t settled_ = 0; // fed_ when the root opened or the last stanza completed
    void fail(const std::string& message);
};
