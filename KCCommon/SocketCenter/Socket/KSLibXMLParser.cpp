/*
 * Turns the bytes of the chat stream into one dictionary per stanza, using libxml2's push parser.
 * Bytes go in through parserData, and libxml2 calls back into Callbacks, which tracks the open
 * elements on a stack and fills currentObj_ with attributes and text. When only the root element
 * is left open, the stanza is complete and goes to the dictionary handler; the closing root is
 * reported as the end of the stream. After an error, resetXmlParser must run before a new document
 * is fed.
 */
#include "KCCommon/SocketCenter/Socket/KSLibXMLParser.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "platform/base/Log.h"

#include <libxml/parser.h>

#include <cstdarg>
#include <cstdio>

namespace {

std::string str(const xmlChar* s) {
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

} // namespace

struct KSLibXMLParser::Callbacks {
    static KSLibXMLParser& self(void* ctx) { return *static_cast<KSLibXMLParser*>(ctx); }

    static void startElement(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int nbNamespaces,
                             const xmlChar** namespaces, int nbAttributes, int, const xmlChar** attributes) {
        auto& p = self(ctx);
        const std::string name = str(localname);
        // Only the root is open, so this element starts a stanza and names its type: an "iq"
        // directly below the root gives type "iq".
        if (p.stack_.size() == 1) {
            p.currentObj_.set("type", name);
        }
        const std::string parent = p.getStackTop();
        p.stackPush(name);
        // Text before a child element is dropped: "<a>x<b/>y</a>" leaves only "y" as the text of
        // a.
        p.characterBuffer_.clear();

        auto attributeDictionary = [&] {
            base::Dictionary a;
            for (int i = 0; i < nbAttributes; ++i) {
                // libxml2 passes five pointers per attribute: local name, prefix, URI, start and
                // end of the value. The value has no terminating zero, so its length is end minus
                // start.
                const xmlChar** at = attributes + 5 * i;
                a.set(str(at[0]),
                      std::string(reinterpret_cast<const char*>(at[3]), static_cast<size_t>(at[4] - at[3])));
            }
            return a;
        };

        // Children of richbody go into a list of one-key dictionaries, which keeps their order and
        // repeats. "<text>hi</text>" first adds {text: {__attribute: ""}}; its end tag then adds
        // __value "hi".
        if (parent == "richbody") {
            base::Dictionary a = attributeDictionary();
            if (nbAttributes == 0) {
                a.set("__attribute", "");
            }
            base::Value content = p.currentObj_["richbody_content"];
            if (!content.isArray()) {
                content = base::Array();
            }
            content.append(base::Dictionary{{name, base::Value(std::move(a))}});
            p.currentObj_.set("richbody_content", std::move(content));
            return;
        }
        // Such an element gets no entry of its own; its text, if there is some, still arrives
        // under its name with "_value".
        if (nbNamespaces == 0 && nbAttributes == 0) {
            return;
        }
        base::Dictionary a = attributeDictionary();
        for (int i = 0; i < nbNamespaces; ++i) {
            const std::string prefix = str(namespaces[2 * i]);
            a.set(prefix.empty() ? std::string("xmlns") : "xmlns:" + prefix, str(namespaces[2 * i + 1]));
        }
        // The first element of a name is stored as a dictionary, the second turns the entry into
        // an array of both, and later ones are appended. Readers must accept either form. The
        // root's attributes are stored here too and leave with the first stanza.
        const base::Value& existing = p.currentObj_[name];
        if (existing.isNull()) {
            p.currentObj_.set(name, std::move(a));
        } else if (existing.isArray()) {
            base::Value list = existing;
            list.append(std::move(a));
            p.currentObj_.set(name, std::move(list));
        } else {
            p.currentObj_.set(name, base::Array{existing, base::Value(std::move(a))});
        }
    }

    static void endElement(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*) {
        auto& p = self(ctx);
        const std::string name = str(localname);
        std::string text;
        const bool hadText = !p.characterBuffer_.empty();
        if (hadText) {
            text = std::move(p.characterBuffer_);
            p.characterBuffer_.clear();
            // Must come before the pop, since the key is the name of the element still open:
            // "<body>hi</body>" gives body_value "hi". A later element of the same name replaces
            // the text.
            p.currentObj_.set(p.getStackTop() + "_value", text);
        }
        p.stackPop(name);
        if (p.stack_.empty()) {
            if (p.handlers_.streamClosed) {
                p.handlers_.streamClosed();
            }
            return;
        }
        if (p.getStackTop() == "richbody" && hadText) {
            base::Value content = p.currentObj_["richbody_content"];
            if (content.isArray() && content.size() > 0) {
                base::Array& list = content.mutableArray();
                // Only direct children of richbody are appended, so the last entry is still the
                // one this element's start added.
                base::Value& last = list.back();
                base::Value inner = last[name];
                if (inner.isDictionary()) {
                    inner.set("__value", name == "font" || name == "emotion" ? NSStringEx::afterParseER(text) : text);
                    last.set(name, std::move(inner));
                    p.currentObj_.set("richbody_content", std::move(content));
                }
            }
        }
        // Each finished message moves into message_array, so the fields of several messages in one
        // stanza do not mix. Two messages inside an iq give two entries. The test needs a richbody
        // entry, which exists only if that element had attributes or a namespace.
        if (name == "message" && p.currentObj_.contains("richbody")) {
            base::Dictionary entry{{"type", "message"}};
            for (const char* key : {"message", "richbody", "richbody_content"}) {
                if (p.currentObj_.contains(key)) {
                    entry.set(key, p.currentObj_[key]);
                    p.currentObj_.erase(key);
                }
            }
            base::Value list = p.currentObj_["message_array"];
            if (!list.isArray()) {
                list = base::Array();
            }
            list.append(std::move(entry));
            p.currentObj_.set("message_array", std::move(list));
        }
        if (p.stack_.size() == 1) {
            // The object is moved out and replaced before the handler runs, so the next stanza
            // starts empty.
            base::Value done = std::move(p.currentObj_);
            p.currentObj_ = base::Dictionary();
            if (p.handlers_.dictionary) {
                p.handlers_.dictionary(done);
            }
        }
    }

    static void characters(void* ctx, const xmlChar* ch, int len) {
        // libxml2 may deliver one text in several pieces, hence append; the piece is not
        // zero-terminated.
        self(ctx).characterBuffer_.append(reinterpret_cast<const char*>(ch), static_cast<size_t>(len));
    }

    static void error(void* ctx, const char* format, ...) {
        char message[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
        std::string text(message);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
            text.pop_back();
        }
        auto& p = self(ctx);
        // One report per document: the first error already restarts the session, and a broken stream can make
        // libxml2 complain for every byte that follows.
        if (!p.handlers_.error || p.failed_) {
            return; // finishing a document that nobody reads any more
        }
        p.failed_ = true;
        base::log(base::LogLevel::Warning, "error:" + text);
        p.handlers_.error(text);
    }
};

KSLibXMLParser::KSLibXMLParser() {
    createContext();
}

KSLibXMLParser::~KSLibXMLParser() {
    if (auto* ctx = static_cast<xmlParserCtxtPtr>(context_)) {
        // Finishing the document must not call back into an owner that is going away.
        handlers_ = {};
        xmlParseChunk(ctx, nullptr, 0, 1);
    }
    freeContext();
}

void KSLibXMLParser::createContext() {
    // The magic value makes libxml2 use the namespace-aware element callbacks. It copies the
    // handler, so a local is enough, but it keeps `this` as the callbacks' context.
    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = &Callbacks::startElement;
    handler.endElementNs = &Callbacks::endElement;
    handler.characters = &Callbacks::characters;
    handler.error = &Callbacks::error;
    context_ = xmlCreatePushParserCtxt(&handler, this, nullptr, 0, nullptr);
    if (context_) {
        xmlCtxtUseOptions(static_cast<xmlParserCtxtPtr>(context_), XML_PARSE_NONET);
    }
}

void KSLibXMLParser::freeContext() {
    if (auto* ctx = static_cast<xmlParserCtxtPtr>(context_)) {
        xmlFreeParserCtxt(ctx);
    }
    context_ = nullptr;
}

void KSLibXMLParser::resetXmlParser() {
    sequence_.check();
    // A push context serves a single document, so a new stream needs a new one. The half-built
    // stanza goes with it, the handlers stay, and clearing failed_ lets the next error be
    // reported.
    freeContext();
    createContext();
    stack_.clear();
    characterBuffer_.clear();
    currentObj_ = base::Dictionary();
    failed_ = false;
}

void KSLibXMLParser::stackPop(const std::string& name) {
    if (!stack_.empty() && stack_.back() == name) {
        stack_.pop_back();
    } else {
        base::log(base::LogLevel::Debug, "KSLibXMLParser: end of " + name + " does not match the open element");
    }
}

void KSLibXMLParser::parserData(std::string_view bytes) {
    sequence_.check();
    auto* ctx = static_cast<xmlParserCtxtPtr>(context_);
    constexpr size_t kPiece = 1 << 20;
    while (ctx && !bytes.empty()) {
        // xmlParseChunk takes an int length, so large input is fed in pieces of at most 1 MiB: 2.5
        // MiB makes three calls. The context keeps its state between calls, so a stanza may be
        // split anywhere. The handlers run inside this call.
        const size_t n = std::min(bytes.size(), kPiece);
        xmlParseChunk(ctx, bytes.data(), static_cast<int>(n), 0);
        bytes.remove_prefix(n);
    }
}
