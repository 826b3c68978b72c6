#pragma once
// The base of the content elements of a chat message's rich body (text, voice, photo, emoticon, card, ...).
// An element is a message itself: it carries a copy of its message's header fields (configureWithMessage)
// and an elementId, a 36-character UUID text given when it is made, kept by archiving and copying.
//
// The message store keeps a message's elements as one keyed archive: each class writes its own keys after
// its parent's; the header fields are not archived but restored from the message when it is loaded.

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"

class KSMessageContentElement : public KSChatMessage, public base::Archivable {
public:
    KSMessageContentElement();
    // Made to be read from an archive, which holds the element id: no id is generated only to be replaced
    // (that was a fifth of loading a page of a conversation). Every element class takes this constructor.
    struct Decoding {
        explicit Decoding() = default;
    };
    explicit KSMessageContentElement(Decoding) {}

    // A new element of the same class with the source's message fields and element id, and the fields the
    // class copies.
    virtual KSElementPtr copyElement() const = 0;
    // The element's child for the rich body; nullptr when it has none.
    virtual std::shared_ptr<KSXMLNode> toXMPPElementNode() const { return nullptr; }
    // A new element id; subclasses also reset their transient fields.
    virtual void resetAttributes();
    void configureWithMessage(const KSChatMessage& message);

    const std::string& elementId() const { return elementId_; }
    void setElementId(std::string value) { elementId_ = std::move(value); }
    static std::string generateUUID();

    std::string summary() const override { return {}; }

    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    // Reads what the base wrote ("elementId").
    void decodeWithCoder(base::KeyedUnarchiver& coder);

    // The elements as one archive, and back; a damaged archive gives no elements.
    static base::Bytes archiveElements(const KSElementList& elements);
    static KSElementList unarchiveElements(std::span<const uint8_t> data);

    // Archived local paths: a chat file path in its short form ("/chatfile/..."), any other path as nothing,
    // a URL as it is; read back, a short form becomes the full path under today's documents folder.
    static std::optional<std::string> archivedPath(const std::optional<std::string>& value);
    static std::optional<std::string> restoredPath(const std::optional<std::string>& value);

protected:
    // Writes a value that is there; an absent one stays absent.
    static void encodeOptional(base::KeyedArchiver& coder, const std::optional<std::string>& value,
                               std::string_view key) {
        if (value) {
            coder.encodeString(*value, key);
        }
    }
    // The base half of a copy: same class (made by makeEmpty), the source's message fields and element id.
    template <class T> std::shared_ptr<T> copyBase() const {
        auto copy = std::static_pointer_cast<T>(makeEmpty());
        copy->initWithChatMessage(*this);
        copy->setElementId(elementId_);
        return copy;
    }

private:
    std::string elementId_;
};

// Registers the archive factory of an element class under its archive name.
template <class T> struct KSElementArchiveRegistration {
    explicit KSElementArchiveRegistration(std::string name)
        : registration(std::move(name), [](base::KeyedUnarchiver& coder) -> std::shared_ptr<base::Archivable> {
              auto element = std::make_shared<T>(KSMessageContentElement::Decoding());
              element->decodeWithCoder(coder);
              return element;
          }) {}
    base::ArchiveRegistration registration;
};
