#pragma once
// The chat host reads what clients write with libxml2's push parser, as the client reads the host: the
// stream's start tag, each stanza (a child of the stream element) as a small tree together with the bytes it
// came in, the blanks between stanzas (a client's heartbeat) and the stream's end. A declaration or a start tag
// of the stream between stanzas starts it over, as a client does when the offered mechanisms do not suit it.
// Bytes that are not well-formed XML end the reading.
//
// One reader per connection, used on that connection's thread.

#include "platform/base/Status.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// An element as read: its qualified name, its attributes (entities resolved), its child elements and the text
// directly inside it.
struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::shared_ptr<XmlElement>> children;
    std::string text;

    std::optional<std::string> attribute(std::string_view key) const;
    // The first child of the name, or null.
    const XmlElement* child(std::string_view childName) const;
    // Children of the name, in order.
    std::vector<const XmlElement*> childrenNamed(std::string_view childName) const;
    // The text directly inside the first child of the name.
    std::optional<std::string> childText(std::string_view childName) const;

    // One element from its text; nothing when the text is not one well-formed element.
    static std::shared_ptr<XmlElement> parse(std::string_view text);
};

class StanzaReader {
public:
    struct Piece {
        enum class Kind { Header, Stanza, Blanks, End };
        Kind kind = Kind::Stanza;
        std::string name; // the element's qualified name ("stream:stream" for the header)
        std::string text; // as received (the header's start tag, the stanza, the blanks)
        std::shared_ptr<XmlElement> element;
    };

    StanzaReader();
    ~StanzaReader();
    StanzaReader(const StanzaReader&) = delete;
    StanzaReader& operator=(const StanzaReader&) = delete;

    // Reads more bytes and appends the pieces they complete; fails (kFormatDomain, libxml2's code) once the
    // stream is not well-formed (the pieces before the fault are appended).
    base::Result<void> read(std::string_view bytes, std::vector<Piece>& pieces);

    struct Parser;

private:
    void restart();

    std::unique_ptr<Parser> parser_;
    // Bytes since the last piece; `base_` is their offset in what the current parser was given.
    std::string pending_;
    uint64_t base_ = 0;
    bool failed_ = false;
    bool restartedHere_ = false; // started over at the bytes now pending, without a piece since
};

} // namespace server
