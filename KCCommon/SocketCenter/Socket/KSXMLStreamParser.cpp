/*
 * Feeds stream bytes to a libxml2 push parser and builds node trees from its callbacks.
 * parseData() hands over a piece, and the callbacks run inside that call, keeping the chain of
 * open elements in open_: one entry means only the root is open, two or more mean a stanza is
 * being built. A stanza goes to the delegate when its end tag leaves the root alone. fail() is
 * final: it stops libxml2, reports once, and later data is ignored.
 */
#include "KCCommon/SocketCenter/Socket/KSXMLStreamParser.h"

#include <libxml/dict.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

std::string xmlText(const xmlChar* s) {
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

std::string qualifiedName(const xmlChar* prefix, const xmlChar* local) {
    return prefix ? xmlText(prefix) + ":" + xmlText(local) : xmlText(local);
}

} // namespace

struct KSXMLStreamParser::Callbacks {
    // The context was created without user data, in which case libxml2 passes the parser context
    // itself to the callbacks. Its _private field leads back to this object.
    static KSXMLStreamParser& self(void* ctx) {
        return *static_cast<KSXMLStreamParser*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    }

    static void startElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*,
                             int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int,
                             const xmlChar** attributes) {
        auto& parser = self(ctx);
        if (parser.failed_) {
            return;
        }
        // Checked before the push, so with the root counted 256 elements may be open and the 257th
        // fails the stream.
        if (parser.open_.size() >= kMaxDepth) {
            parser.fail("elements nest deeper than " + std::to_string(kMaxDepth));
            return;
        }
        auto node = std::make_shared<KSXMLNode>(KSXMLNode::Kind::Element, qualifiedName(prefix, localname));
        // The array holds pairs of prefix and URI; the prefix is null for the default namespace
        // and is stored as an empty string.
        for (int i = 0; i < nbNamespaces; ++i) {
            node->addNamespace(xmlText(namespaces[2 * i]), xmlText(namespaces[2 * i + 1]));
        }
        node->reserveAttributes(static_cast<size_t>(std::max(nbAttributes, 0)));
        for (int i = 0; i < nbAttributes; ++i) {
            // Each attribute takes five pointers: local name, prefix, URI, start of value and end
            // of value. The value is not null-terminated, so its length is the distance between
            // the last two.
            const xmlChar** a = attributes + 5 * i;
            node->addAttribute(qualifiedName(a[1], a[0]),
                               std::string(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3])));
        }
        // A stanza is not attached to the root, so finished stanzas do not pile up there over the
        // life of the connection. Only elements inside a stanza get a parent.
        if (!parser.open_.empty() && parser.open_.size() > 1) {
            parser.open_.back()->addChild(node);
        }
        parser.open_.push_back(node);
        if (parser.open_.size() == 1) {
            parser.settled_ = parser.fed_;
            if (auto d = parser.delegate_.lock()) {
                d->xmlStreamDidOpen(node);
            }
        }
    }

    static void endElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        auto& parser = self(ctx);
        if (parser.open_.empty()) {
            return;
        }
        auto node = parser.open_.back();
        parser.open_.pop_back();
        // The size is that after the pop. With root, message and body open, closing body leaves
        // two and reports nothing, closing message leaves one and reports the stanza, and closing
        // the root leaves none and ends the stream.
        if (parser.open_.size() == 1) {
            // Counted from the end of the piece that completes the stanza: at most one piece too generous.
            parser.settled_ = parser.fed_;
            if (auto d = parser.delegate_.lock()) {
                d->xmlStreamDidReadElement(node);
            }
        } else if (parser.open_.empty()) {
            if (auto d = parser.delegate_.lock()) {
                d->xmlStreamDidClose();
            }
        }
    }

    static void addText(void* ctx, const xmlChar* ch, int len, KSXMLNode::Kind kind) {
        auto& parser = self(ctx);
        if (parser.open_.size() < 2) {
            return; // blanks between stanzas
        }
        auto& parent = *parser.open_.back();
        const std::string_view piece(reinterpret_cast<const char*>(ch), static_cast<size_t>(len));
        // libxml2 hands text over in pieces; one run of text is one node.
        if (kind == KSXMLNode::Kind::Text && !parent.children().empty() &&
            parent.children().back()->kind() == KSXMLNode::Kind::Text) {
            // The node can still be changed because its stanza has not been reported yet. Text
            // with an escaped ampersand may come as "a ", "&" and " b" and ends up as one node "a
            // & b". CDATA is not joined this way.
            const_cast<KSXMLNode&>(*parent.children().back()).appendContent(piece);
            return;
        }
        parent.addChild(std::make_shared<KSXMLNode>(kind, std::string(piece)));
    }
    static void characters(void* ctx, const xmlChar* ch, int len) { addText(ctx, ch, len, KSXMLNode::Kind::Text); }
    static void cdata(void* ctx, const xmlChar* ch, int len) { addText(ctx, ch, len, KSXMLNode::Kind::CData); }
    static void comment(void* ctx, const xmlChar* value) {
        auto& parser = self(ctx);
        if (parser.open_.size() >= 2) {
            parser.open_.back()->addChild(std::make_shared<KSXMLNode>(KSXMLNode::Kind::Comment, xmlText(value)));
        }
    }
    static void processingInstruction(void* ctx, const xmlChar* target, const xmlChar* data) {
        auto& parser = self(ctx);
        if (parser.open_.size() >= 2) {
            auto pi = std::make_shared<KSXMLNode>(KSXMLNode::Kind::ProcessingInstruction, xmlText(target));
            pi->setContent(xmlText(data));
            parser.open_.back()->addChild(pi);
        }
    }

    // Installed for both error levels, so an error that libxml2 could recover from also ends the
    // stream. The message is cut to fit the buffer.
    static void error(void* ctx, const char* format, ...) {
        auto& parser = self(ctx);
        if (parser.failed_) {
            return;
        }
        char message[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
        parser.fail(message);
    }
};

KSXMLStreamParser::KSXMLStreamParser(std::weak_ptr<KSXMLStreamParserDelegate> delegate)
    : delegate_(std::move(delegate)) {
    // libxml2 copies the handler, so a local one is enough. Callbacks left null are skipped, and
    // libxml2 builds no tree of its own. The magic number is what makes it use the namespace-aware
    // element callbacks.
    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = &Callbacks::startElement;
    handler.endElementNs = &Callbacks::endElement;
    handler.characters = &Callbacks::characters;
    handler.cdataBlock = &Callbacks::cdata;
    handler.comment = &Callbacks::comment;
    handler.processingInstruction = &Callbacks::processingInstruction;
    handler.error = &Callbacks::error;
    handler.fatalError = &Callbacks::error;
    xmlParserCtxtPtr ctx = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
    if (ctx) {
        // Has to be set before the first piece is parsed, since every callback finds its parser
        // through it.
        ctx->_private = this;
        xmlCtxtUseOptions(ctx, XML_PARSE_NONET);
        // libxml2 keeps every distinct name of the document in one dictionary whose look-ups slow down as it
        // grows: a stream of ever new names would cost time with the square of its length.
        xmlDictSetLimit(ctx->dict, kMaxNameBytes);
    }
    context_ = ctx;
}

// Must not run from within a delegate call, because xmlParseChunk() is then still working on this
// context.
KSXMLStreamParser::~KSXMLStreamParser() {
    if (auto* ctx = static_cast<xmlParserCtxtPtr>(context_)) {
        xmlFreeParserCtxt(ctx);
    }
}

void KSXMLStreamParser::fail(const std::string& message) {
    if (failed_) {
        return;
    }
    // Set before libxml2 is stopped and the delegate is told, so that a further failure on the way
    // returns at once and the first message is the one reported.
    failed_ = true;
    if (auto* ctx = static_cast<xmlParserCtxtPtr>(context_)) {
        xmlStopParser(ctx);
    }
    if (auto d = delegate_.lock()) {
        d->xmlStreamDidFail(message);
    }
}

void KSXMLStreamParser::parseData(std::string_view bytes) {
    auto* ctx = static_cast<xmlParserCtxtPtr>(context_);
    if (!ctx || failed_) {
        return;
    }
    // Small pieces, so that a stanza's size is checked while it grows and not only after a large read.
    constexpr size_t kPiece = 16 * 1024;
    while (!bytes.empty() && !failed_) {
        // 40000 bytes, for example, go in as pieces of 16384, 16384 and 7232.
        const size_t n = std::min(bytes.size(), kPiece);
        // Counted before parsing, because the callbacks copy fed_ into settled_ while the piece is
        // being parsed.
        fed_ += n;
        // The final 0 tells libxml2 that more may follow. If a callback has already failed the
        // stream, the call also returns an error, but fail() then ignores the general message
        // below in favour of the specific one.
        if (xmlParseChunk(ctx, bytes.data(), static_cast<int>(n), 0) != 0) {
            fail("not well-formed");
        } else if (fed_ - settled_ > kMaxStanzaBytes) {
            fail("more than " + std::to_string(kMaxStanzaBytes) + " bytes without a complete stanza");
        }
        bytes.remove_prefix(n);
    }
}
