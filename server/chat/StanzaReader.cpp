/*
 * Cuts a chat stream that arrives in arbitrary chunks into headers, stanzas, stream ends and
 * blanks, each with its original text and, apart from blanks, its parsed element. The bytes go to
 * a libxml2 push parser whose callbacks build element trees and note events with byte offsets;
 * read() then uses the offsets to cut the same bytes out of pending_. base_ is the parser offset
 * of the first byte in pending_, so the two must move together. A client may start its stream over
 * on the same connection, which replaces the parser. XmlElement::parse() uses the same callbacks
 * for one complete document.
 */
#include "server/chat/StanzaReader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>

namespace server {

namespace {

// libxml2 passes null for an absent prefix or namespace, and building a std::string from null is
// undefined.
std::string xmlText(const xmlChar* s) {
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

std::string qualifiedName(const xmlChar* prefix, const xmlChar* local) {
    return prefix ? xmlText(prefix) + ":" + xmlText(local) : xmlText(local);
}

bool isBlank(char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

} // namespace

std::optional<std::string> XmlElement::attribute(std::string_view key) const {
    for (const auto& [name, value] : attributes) {
        if (name == key) {
            return value;
        }
    }
    return std::nullopt;
}

// Looks at direct children alone. The pointer is borrowed and lives as long as this element's
// tree.
const XmlElement* XmlElement::child(std::string_view childName) const {
    for (const auto& element : children) {
        if (element->name == childName) {
            return element.get();
        }
    }
    return nullptr;
}

std::vector<const XmlElement*> XmlElement::childrenNamed(std::string_view childName) const {
    std::vector<const XmlElement*> found;
    for (const auto& element : children) {
        if (element->name == childName) {
            found.push_back(element.get());
        }
    }
    return found;
}

std::optional<std::string> XmlElement::childText(std::string_view childName) const {
    const XmlElement* found = child(childName);
    return found ? std::optional<std::string>(found->text) : std::nullopt;
}

// The push parser and what its callbacks saw during one chunk.
struct StanzaReader::Parser {
    // Stream never completes as a tree, so each child of the outer element is handed out by
    // itself. Document keeps one tree from the root down.
    enum class Mode { Stream, Document };
    struct Event {
        enum class Kind { Header, Stanza, End, Restart };
        Kind kind;
        uint64_t offset = 0; // bytes the parser had consumed when it saw the event
        std::shared_ptr<XmlElement> element;
    };

    explicit Parser(Mode mode) : mode(mode) {
        xmlSAXHandler handler{};
        // This mark tells libxml2 that the handler has the SAX2 callbacks; without it the
        // namespace-aware start and end functions are not used.
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = &Parser::startElement;
        handler.endElementNs = &Parser::endElement;
        handler.characters = &Parser::characters;
        handler.cdataBlock = &Parser::characters;
        handler.error = &Parser::error;
        handler.fatalError = &Parser::error;
        // With no user data given, libxml2 passes the parser context itself to the callbacks;
        // self() finds the way back through _private. libxml2 copies the handler, so the local one
        // may go out of scope.
        context = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
        if (context) {
            context->_private = this;
            xmlCtxtUseOptions(context, XML_PARSE_NONET);
        }
    }
    ~Parser() {
        if (context) {
            xmlFreeParserCtxt(context);
        }
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // False when the bytes are not well-formed.
    bool parse(std::string_view bytes, bool last) {
        if (!context || failed) {
            return false;
        }
        // Stopping the parser for a restart also makes this call report an error, which is
        // expected and must not count as a fault of the input.
        if (xmlParseChunk(context, bytes.data(), static_cast<int>(bytes.size()), last ? 1 : 0) != 0 && !restarting) {
            failed = true;
        }
        return !failed;
    }

    static Parser& self(void* ctx) { return *static_cast<Parser*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }
    // libxml2 answers -1 when it cannot tell the position, which is taken as 0.
    uint64_t consumed() const { return static_cast<uint64_t>(std::max<long>(0, xmlByteConsumed(context))); }

    static void startElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*,
                             int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int,
                             const xmlChar** attributes) {
        Parser& parser = self(ctx);
        auto element = std::make_shared<XmlElement>();
        element->name = qualifiedName(prefix, localname);
        for (int i = 0; i < nbNamespaces; ++i) {
            // SAX2 reports namespace declarations apart from the attributes, as pairs of prefix
            // and URI. They are put back as xmlns attributes, which is how MucRooms finds a
            // query's namespace.
            const std::string name = namespaces[2 * i] ? "xmlns:" + xmlText(namespaces[2 * i]) : "xmlns";
            element->attributes.emplace_back(name, xmlText(namespaces[2 * i + 1]));
        }
        for (int i = 0; i < nbAttributes; ++i) {
            // Each attribute takes five slots: local name, prefix, URI, start and end of the
            // value. The value is not null-terminated, so its length comes from the two pointers.
            const xmlChar** a = attributes + 5 * i;
            element->attributes.emplace_back(qualifiedName(a[1], a[0]), std::string(reinterpret_cast<const char*>(a[3]),
                                                                                    static_cast<size_t>(a[4] - a[3])));
        }
        if (parser.mode == Mode::Stream) {
            if (parser.open.empty()) {
                parser.events.push_back({Event::Kind::Header, parser.consumed(), element});
            } else if (element->name == "stream:stream") {
                // A second stream header inside an open stream means that the client began again.
                // Parsing stops here, because the old parser would treat what follows as nested;
                // read() goes on with a new one.
                parser.events.push_back({Event::Kind::Restart, parser.consumed(), element});
                parser.restarting = true;
                xmlStopParser(parser.context);
                return;
            }
        }
        // In a stream the stream element holds no tree; a stanza is one from its own start.
        const size_t root = parser.mode == Mode::Stream ? 2 : 1;
        // In a stream the outer element is at depth one and must not collect children, or it would
        // grow for as long as the connection lasts. A stanza opens when one element is open and is
        // not attached; its child opens with two and is.
        if (parser.open.size() >= root) {
            parser.open.back()->children.push_back(element);
        }
        parser.open.push_back(element);
    }

    static void endElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        Parser& parser = self(ctx);
        if (parser.open.empty()) {
            return;
        }
        auto element = parser.open.back();
        parser.open.pop_back();
        if (parser.mode == Mode::Document) {
            if (parser.open.empty()) {
                parser.document = element;
            }
        } else if (parser.open.size() == 1) {
            parser.events.push_back({Event::Kind::Stanza, parser.consumed(), element});
        } else if (parser.open.empty()) {
            parser.events.push_back({Event::Kind::End, parser.consumed(), element});
        }
    }

    static void characters(void* ctx, const xmlChar* ch, int len) {
        Parser& parser = self(ctx);
        const size_t inside = parser.mode == Mode::Stream ? 2 : 1;
        if (parser.open.size() >= inside) {
            // Appended, since libxml2 may deliver one text in several calls. Text on both sides of
            // a child element ends up joined.
            parser.open.back()->text.append(reinterpret_cast<const char*>(ch), static_cast<size_t>(len));
        }
    }

    static void error(void* ctx, const char*, ...) {
        Parser& parser = self(ctx);
        if (!parser.restarting) {
            parser.failed = true;
        }
    }

    const Mode mode;
    xmlParserCtxtPtr context = nullptr;
    std::vector<std::shared_ptr<XmlElement>> open;
    std::vector<Event> events;
    std::shared_ptr<XmlElement> document;
    bool failed = false;
    bool restarting = false;
};

std::shared_ptr<XmlElement> XmlElement::parse(std::string_view text) {
    StanzaReader::Parser parser(StanzaReader::Parser::Mode::Document);
    // Passing true marks the end of the input, so text that breaks off before its root closes
    // gives null rather than a partial tree.
    if (!parser.parse(text, true)) {
        return nullptr;
    }
    return parser.document;
}

StanzaReader::StanzaReader() : parser_(std::make_unique<Parser>(Parser::Mode::Stream)) {}

StanzaReader::~StanzaReader() = default;

void StanzaReader::restart() {
    parser_ = std::make_unique<Parser>(Parser::Mode::Stream);
    // A new parser counts its bytes from zero. pending_ is left to the caller, which decides what
    // is to be read again.
    base_ = 0;
}

// Appends finished pieces to the list, including those found before a fault in the same chunk. An
// unfinished stanza stays in pending_ for the next call. Once failed_ is set, each later call
// fails too.
base::Result<void> StanzaReader::read(std::string_view bytes, std::vector<Piece>& pieces) {
    if (failed_) {
        return base::fail(base::kFormatDomain, 0, "chat stream: read on after its fault");
    }
    pending_.append(bytes);
    std::string_view next = bytes;
    // Goes round again just when a restart leaves bytes for a new parser.
    while (true) {
        const bool wellFormed = parser_->parse(next, false);
        const auto events = std::move(parser_->events);
        parser_->events.clear();
        std::optional<std::string> restartWith;
        for (const auto& event : events) {
            // The callbacks come at or just past the tag's '>'.
            const size_t at = static_cast<size_t>(event.offset - std::min(event.offset, base_));
            const size_t close = pending_.find('>', at > 0 ? at - 1 : 0);
            if (close == std::string::npos) {
                continue;
            }
            size_t start = 0;
            Piece piece;
            piece.name = event.element->name;
            piece.element = event.element;
            if (event.kind == Parser::Event::Kind::Header || event.kind == Parser::Event::Kind::Restart) {
                piece.kind = Piece::Kind::Header;
                // Going back to the nearest '<' leaves out an XML declaration in front of the
                // header; it is then erased along with it.
                start = pending_.rfind('<', close);
            } else {
                // Leading blanks become a piece of their own, so a stanza's text begins at its
                // tag.
                const size_t text = std::find_if_not(pending_.begin(), pending_.end(), isBlank) - pending_.begin();
                if (text > 0) {
                    pieces.push_back({Piece::Kind::Blanks, "", pending_.substr(0, text), nullptr});
                }
                start = text;
                piece.kind = event.kind == Parser::Event::Kind::End ? Piece::Kind::End : Piece::Kind::Stanza;
            }
            piece.text = pending_.substr(start == std::string::npos ? 0 : start,
                                         close + 1 - (start == std::string::npos ? 0 : start));
            pieces.push_back(std::move(piece));
            if (event.kind == Parser::Event::Kind::Restart) {
                restartWith = pending_.substr(close + 1);
                break;
            }
            // Both steps take the same number of bytes, which keeps the offsets of the remaining
            // events valid.
            pending_.erase(0, close + 1);
            base_ += close + 1;
            restartedHere_ = false;
        }
        if (restartWith) {
            // The new stream's parser gets the header again (unreported), then what followed it.
            const std::string header = pieces.back().text;
            restart();
            parser_->parse(header, false);
            parser_->events.clear();
            // The new parser has already counted the header, while pending_ begins after it. For a
            // 120-byte header, the next byte is at offset 120 and index 0.
            base_ = header.size();
            pending_ = std::move(*restartWith);
            next = pending_;
            continue;
        }
        if (!wellFormed) {
            // A client that starts over writes a new declaration and stream header between stanzas.
            const size_t text = std::find_if_not(pending_.begin(), pending_.end(), isBlank) - pending_.begin();
            const std::string_view rest = std::string_view(pending_).substr(text);
            // The flag allows one new start on the same bytes; if they fail in the fresh parser
            // too, it is a real fault, and without the flag the loop would not end. It is cleared
            // once a piece has been cut.
            if (!restartedHere_ && (rest.starts_with("<?xml") || rest.starts_with("<stream:stream"))) {
                restartedHere_ = true;
                pending_.erase(0, text);
                restart();
                next = pending_;
                continue;
            }
            failed_ = true;
            const xmlError* error = parser_->context ? xmlCtxtGetLastError(parser_->context) : nullptr;
            return base::fail(base::kFormatDomain, error ? error->code : 0,
                              std::string("chat stream: not well-formed XML") +
                                  (error && error->message ? std::string(": ") + error->message : std::string()));
        }
        break;
    }
    // Blanks between stanzas are complete as soon as they arrive.
    if (parser_->open.size() == 1) {
        const size_t blanks = std::find_if_not(pending_.begin(), pending_.end(), isBlank) - pending_.begin();
        if (blanks > 0) {
            pieces.push_back({Piece::Kind::Blanks, "", pending_.substr(0, blanks), nullptr});
            pending_.erase(0, blanks);
            base_ += blanks;
        }
    }
    return {};
}

} // namespace server
