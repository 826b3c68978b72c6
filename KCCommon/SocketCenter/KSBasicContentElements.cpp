/*
 * Turns the children of a message's rich body into typed elements and back, and also copies and
 * archives them. Each reader returns null for a child that is not its own, so a caller can offer
 * one child to several readers. Encoding and decoding run the parent class's step first and then
 * handle the class's own keys. Text has a second stage: parsedText builds the display form from
 * the raw text on first use, and setText discards it.
 */
#include "KCCommon/SocketCenter/KSBasicContentElements.h"

#include "KCCommon/SocketCenter/KSChatCoreHooks.h"

#include "KLBaseLibs/KVDataDetector.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/Regex.h"
#include "platform/base/Text.h"

#include <charconv>

namespace {

// Each name here is the one its class returns from archiveClassName(), so the two have to change
// together.
const KSElementArchiveRegistration<KSTextElement> textRegistration("KSTextElement");
const KSElementArchiveRegistration<KSInfoElement> infoRegistration("KSInfoElement");
const KSElementArchiveRegistration<KSAudioElement> audioRegistration("KSAudioElement");
const KSElementArchiveRegistration<KSPhotoElement> photoRegistration("KSPhotoElement");
const KSElementArchiveRegistration<KSGifEmotionElement> gifRegistration("KSGifEmotionElement");
const KSElementArchiveRegistration<KSNameCardElement> cardRegistration("KSNameCardElement");

// Reads a whole number leniently. Missing text gives 0, and leading spaces are skipped by hand
// because from_chars does not skip them. Parsing stops at the first character that does not fit,
// so " 12s" gives 12; text without a leading number, or a number too large for 32 bits, leaves the
// 0.
int32_t integerValue(const std::optional<std::string>& text) {
    if (!text) {
        return 0;
    }
    int32_t value = 0;
    std::string_view view(*text);
    while (!view.empty() && view.front() == ' ') {
        view.remove_prefix(1);
    }
    std::from_chars(view.data(), view.data() + view.size(), value);
    return value;
}

} // namespace

// --- XML helpers

std::shared_ptr<KSXMLNode> KSElementXml::element(std::string name) {
    return std::make_shared<KSXMLNode>(KSXMLNode::Kind::Element, std::move(name));
}

void KSElementXml::setText(KSXMLNode& element, std::string_view text) {
    element.addChild(std::make_shared<KSXMLNode>(KSXMLNode::Kind::Text, std::string(text)));
}

void KSElementXml::attribute(KSXMLNode& element, std::string name, const std::optional<std::string>& value) {
    if (value) {
        element.addAttribute(std::move(name), *value);
    }
}

// --- Text

KSElementPtr KSTextElement::elementWithXMPPElement(const KSXMLNode& child) {
    if (!child.isElement() || child.name() != "font") {
        return nullptr;
    }
    auto element = std::make_shared<KSTextElement>();
    element->setText(child.stringValue());
    return element;
}

std::shared_ptr<KSXMLNode> KSTextElement::toXMPPElementNode() const {
    auto node = KSElementXml::element("font");
    KSElementXml::setText(*node, text_);
    return node;
}

KSElementPtr KSTextElement::copyElement() const {
    auto copy = copyBase<KSTextElement>();
    copy->setText(text_);
    return copy;
}

void KSTextElement::encodeWithCoder(base::KeyedArchiver& coder) const {
    KSMessageContentElement::encodeWithCoder(coder);
    coder.encodeString(text_, "text");
}

void KSTextElement::decodeWithCoder(base::KeyedUnarchiver& coder) {
    KSMessageContentElement::decodeWithCoder(coder);
    setText(coder.decodeStringForKey("text").value_or(std::string()));
}

void KSTextElement::setText(std::string text) {
    text_ = std::move(text);
    // The display form belongs to the old text. Dropping it also destroys the string that earlier
    // parsedText() calls returned by reference, so such a reference must not be kept across
    // setText.
    std::lock_guard lock(parsedLock_);
    parsedText_.reset();
}

const std::string& KSTextElement::parsedText() const {
    std::lock_guard lock(parsedLock_);
    if (!parsedText_) {
        // Numbers are linked before the emoticon step, so digits in whatever markup that step
        // inserts are not taken for telephone numbers. The call is virtual: a KSInfoElement gets
        // its text back unlinked here.
        const std::string linked = textAfterParsingPhoneNumbersInText(text_);
        parsedText_ = KSAddZeroWidthSpacesAfterEmoji(KSChatEmoticons::get()->preParseEmotion(linked));
    }
    return *parsedText_;
}

// A number is an optional + with 2 or 3 digits, then a dashed, split or bracketed form or a plain
// run of 5 to 20 digits, and no digit may touch either end. So 1234 on its own stays text, and so
// does a run of 21 digits, instead of being linked in part.
std::string KSTextElement::textAfterParsingPhoneNumbersInText(std::string_view text) const {
    static base::NoDestructor<base::Regex> numbers(
        R"((?<!\d)((\+\d{2,3})?(\d{3,4}-\d{3}-\d{1,4}|\d{3,7}[\-,\ ]\d{4,10}|\(\d{2,4}\)\d{4,11}|\d{5,20}))(?=(\D|$)))");
    static base::NoDestructor<KVDataDetector> detector(KVTextCheckingTypeLink | KVTextCheckingTypePhoneNumber);
    // The offsets below refer to this cleaned text, so both searches and the replacement have to
    // use it and not the argument.
    const std::string valid = base::text::toValidUtf8(text);
    const auto links = detector->matches(valid);
    const auto matches = numbers->findAll(valid);
    std::string result = valid;
    // Goes from the last match to the first: an anchor is longer than its number, and replacing
    // from the front would shift the byte offsets of the matches still to come.
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        const size_t start = it->range().location;
        bool insideWebLink = false;
        for (const auto& link : links) {
            const size_t linkStart = link.range.location;
            // The detector is also asked for telephone numbers; results with a tel: address must
            // not count as web links, or those numbers would stay unlinked. The end is exclusive:
            // a link at 0 with length 20 covers starts 0 to 19.
            if (linkStart <= start && start < linkStart + link.range.length && !link.url.starts_with("tel:")) {
                insideWebLink = true;
                break;
            }
        }
        if (insideWebLink) {
            continue;
        }
        const std::string& number = it->text();
        // Commas and spaces are shown but not dialled: 12345 67890 keeps its space on screen and
        // dials 1234567890.
        std::string dial;
        for (char c : number) {
            if (std::string_view("0123456789+-()").find(c) != std::string_view::npos) {
                dial.push_back(c);
            }
        }
        const std::string anchor = "<a href=\"tel://" + dial + "\">" + number + "</a>";
        result.replace(it->groups[0].byteOffset, it->groups[0].byteLength, anchor);
    }
    return result;
}

// --- Notice

KSElementPtr KSInfoElement::elementWithXMPPElement(const KSXMLNode& child) {
    if (!child.isElement()) {
        return nullptr;
    }
    const std::string& name = child.name();
    if (name != "info" && name != "error" && name != "alert") {
        return nullptr;
    }
    auto element = std::make_shared<KSInfoElement>();
    auto text = child.attributeStringValue("richdesc");
    // Only an absent richdesc falls back to description; a notice with neither gets an empty text.
    if (!text) {
        text = child.attributeStringValue("description");
    }
    element->setText(text.value_or(std::string()));
    element->setAuxMessageKey(child.attributeStringValue("msgkey"));
    return element;
}

KSElementPtr KSInfoElement::copyElement() const {
    auto copy = copyBase<KSInfoElement>();
    copy->setText(text());
    copy->setAuxMessageKey(auxMessageKey_);
    return copy;
}

void KSInfoElement::encodeWithCoder(base::KeyedArchiver& coder) const {
    KSTextElement::encodeWithCoder(coder);
    encodeOptional(coder, auxMessageKey_, "auxMessageKey");
}

void KSInfoElement::decodeWithCoder(base::KeyedUnarchiver& coder) {
    KSTextElement::decodeWithCoder(coder);
    auxMessageKey_ = coder.decodeStringForKey("auxMessageKey");
}

// --- Voice

KSElementPtr KSAudioElement::elementWithXMPPElement(const KSXMLNode& child) {
    if (!child.isElement() || child.name() != "voice") {
        return nullptr;
    }
    auto element = std::make_shared<KSAudioElement>();
    element->setAudioUrl(child.attributeStringValue("src"));
    element->setAudioDuration(integerValue(child.attributeStringValue("playtime")));
    return element;
}

std::shared_ptr<KSXMLNode> KSAudioElement::toXMPPElementNode() const {
    auto node = KSElementXml::element("voice");
    KSElementXml::attribute(*node, "src", audioUrl_);
    node->addAttribute("playtime", std::to_string(audioDuration()));
    return node;
}

KSElementPtr KSAudioElement::copyElement() const {
    auto copy = copyBase<KSAudioElement>();
    copy->setAudioUrl(audioUrl_);
    return copy;
}

// Puts playback back to its idle start; the address and the duration stay.
void KSAudioElement::resetAttributes() {
    KSMessageContentElement::resetAttributes();
    timePlayed_ = 0;
    audioState_ = 0;
}

void KSAudioElement::encodeWithCoder(base::KeyedArchiver& coder) const {
    KSMessageContentElement::encodeWithCoder(coder);
    // Paths pass through archivedPath here and restoredPath in decodeWithCoder; the two calls must
    // stay paired, as they do in KSPhotoElement.
    encodeOptional(coder, archivedPath(audioUrl_), "audioUrl");
    coder.encodeInt64(audioDuration(), "audioDuration");
}

void KSAudioElement::decodeWithCoder(base::KeyedUnarchiver& coder) {
    KSMessageContentElement::decodeWithCoder(coder);
    audioUrl_ = restoredPath(coder.decodeStringForKey("audioUrl"));
    setAudioDuration(static_cast<int32_t>(coder.decodeInt64ForKey("audioDuration")));
}

// --- Photo

KSElementPtr KSPhotoElement::elementWithXMPPElement(const KSXMLNode& child) {
    if (!child.isElement() || child.name() != "img") {
        return nullptr;
    }
    auto element = std::make_shared<KSPhotoElement>();
    element->setMainUrl(child.attributeStringValue("headsrc"));
    element->setLargeUrl(child.attributeStringValue("originalsrc"));
    return element;
}

std::shared_ptr<KSXMLNode> KSPhotoElement::toXMPPElementNode() const {
    auto node = KSElementXml::element("img");
    KSElementXml::attribute(*node, "headsrc", mainUrl_);
    KSElementXml::attribute(*node, "originalsrc", largeUrl_);
    return node;
}

void KSPhotoElement::copyPhotoFieldsInto(KSPhotoElement& copy) const {
    copy.setMainUrl(mainUrl_);
    copy.setLargeUrl(largeUrl_);
}

KSElementPtr KSPhotoElement::copyElement() const {
    auto copy = copyBase<KSPhotoElement>();
    copyPhotoFieldsInto(*copy);
    return copy;
}

void KSPhotoElement::encodeWithCoder(base::KeyedArchiver& coder) const {
    KSMessageContentElement::encodeWithCoder(coder);
    encodeOptional(coder, archivedPath(mainUrl_), "mainUrl");
    encodeOptional(coder, archivedPath(largeUrl_), "largeUrl");
    // The img node written above has no attribute for this text, so the archive is what keeps it.
    encodeOptional(coder, watermarkText_, "watermarkText");
}

void KSPhotoElement::decodeWithCoder(base::KeyedUnarchiver& coder) {
    KSMessageContentElement::decodeWithCoder(coder);
    mainUrl_ = restoredPath(coder.decodeStringForKey("mainUrl"));
    largeUrl_ = restoredPath(coder.decodeStringForKey("largeUrl"));
    watermarkText_ = coder.decodeStringForKey("watermarkText");
}

// --- Animated emoticon

KSElementPtr KSGifEmotionElement::elementWithXMPPElement(const KSXMLNode& child) {
    if (!child.isElement() || child.name() != "emotion") {
        return nullptr;
    }
    auto element = std::make_shared<KSGifEmotionElement>();
    element->setGifName(child.stringValue());
    return element;
}

std::shared_ptr<KSXMLNode> KSGifEmotionElement::toXMPPElementNode() const {
    auto node = KSElementXml::element("emotion");
    KSElementXml::setText(*node, gifName_);
    return node;
}

KSElementPtr KSGifEmotionElement::copyElement() const {
    auto copy = copyBase<KSGifEmotionElement>();
    copy->gifFilePath_ = gifFilePath_;
    copy->setGifName(gifName_);
    return copy;
}

// The member is no cache: each call replaces it with the fresh answer. It is not archived either,
// because gifName_ is enough to look the path up again.
std::optional<std::string> KSGifEmotionElement::gifFilePath() {
    gifFilePath_ = KSChatEmoticons::get()->getEmotionPathWithEscapeCode(gifName_);
    return gifFilePath_;
}

void KSGifEmotionElement::encodeWithCoder(base::KeyedArchiver& coder) const {
    KSMessageContentElement::encodeWithCoder(coder);
    coder.encodeString(gifName_, "gifName");
}

void KSGifEmotionElement::decodeWithCoder(base::KeyedUnarchiver& coder) {
    KSMessageContentElement::decodeWithCoder(coder);
    gifName_ = coder.decodeStringForKey("gifName").value_or(std::string());
}

// --- Name card

namespace {
// Attribute, field and archive key of each card value, in the order written.
struct CardField {
    const char* attribute;
    std::optional<std::string> KSNameCardElement::*field;
    const char* key;
};
// Reading, writing, copying and decoding loop over this table, so a new card value needs a row
// here. Encoding also has its own key list, and a value missing there would not be archived.
// Attribute and key differ: uid in the message is nameCardUserId in the archive.
constexpr CardField kCardFields[] = {
    {"name", &KSNameCardElement::nameCardUserName, "nameCardUserName"},
    {"description", &KSNameCardElement::nameCardContent, "nameCardContent"},
    {"headurl", &KSNameCardElement::nameCardHeadUrl, "nameCardHeadUrl"},
    {"uid", &KSNameCardElement::nameCardUserId, "nameCardUserId"},
    {"type", &KSNameCardElement::nameCardType, "nameCardType"},
    {"subtype", &KSNameCardElement::nameCardSubType, "nameCardSubType"},
};
} // namespace

KSElementPtr KSNameCardElement::elementWithXMPPElement(const KSXMLNode& child) {
    if (!child.isElement() || child.name() != "businesscard") {
        return nullptr;
    }
    auto element = std::make_shared<KSNameCardElement>();
    for (const auto& field : kCardFields) {
        (*element).*field.field = child.attributeStringValue(field.attribute);
    }
    return element;
}

std::shared_ptr<KSXMLNode> KSNameCardElement::toXMPPElementNode() const {
    auto node = KSElementXml::element("businesscard");
    for (const auto& field : kCardFields) {
        KSElementXml::attribute(*node, field.attribute, this->*field.field);
    }
    return node;
}

KSElementPtr KSNameCardElement::copyElement() const {
    auto copy = copyBase<KSNameCardElement>();
    for (const auto& field : kCardFields) {
        (*copy).*field.field = this->*field.field;
    }
    return copy;
}

std::string KSNameCardElement::summary() const {
    const std::string name = nameCardUserName.value_or(std::string());
    // A card named Li reads 你推荐了Li when isSend() is true; otherwise the sender's name takes the
    // place of 你.
    return isSend() ? "你推荐了" + name : fromUserName() + "推荐了" + name;
}

void KSNameCardElement::encodeWithCoder(base::KeyedArchiver& coder) const {
    KSMessageContentElement::encodeWithCoder(coder);
    // The keys are written in this order, which differs from the table's, so the inner loop looks
    // up the row of each key. The comparison goes through string_view because comparing two const
    // char pointers would compare addresses, not letters.
    for (const char* key : {"nameCardContent", "nameCardHeadUrl", "nameCardUserId", "nameCardUserName", "nameCardType",
                            "nameCardSubType"}) {
        for (const auto& field : kCardFields) {
            if (std::string_view(field.key) == key) {
                encodeOptional(coder, this->*field.field, key);
            }
        }
    }
}

void KSNameCardElement::decodeWithCoder(base::KeyedUnarchiver& coder) {
    KSMessageContentElement::decodeWithCoder(coder);
    for (const auto& field : kCardFields) {
        this->*field.field = coder.decodeStringForKey(field.key);
    }
}

// --- Emoji spacing

std::string KSAddZeroWidthSpacesAfterEmoji(std::string_view text) {
    // Works on UTF-16 units, where a character above U+FFFF is a high and a low surrogate. The
    // text is copied in order, and U+200B is added after an emoji of the range tested below.
    const std::u16string units = base::text::toUtf16(text);
    std::u16string out;
    out.reserve(units.size() + 8);
    // True after the first half of a flag. U+1F1E8 U+1F1F3 gets one space, after the second; two
    // flags in a row get one after each, and a lone indicator followed by a letter gets none.
    bool pendingFlagHalf = false;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                          units[i + 1] <= 0xDFFF;
        // Characters of a single unit and unpaired surrogates pass through unchanged; they also
        // end a half flag.
        if (!pair) {
            pendingFlagHalf = false;
            out.push_back(unit);
            continue;
        }
        // For D83D DE00 this gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        const char32_t cp = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        out.push_back(unit);
        out.push_back(units[++i]);
        const bool emoji = cp >= 0x1F000 && cp <= 0x1FAFF;
        if (!emoji) {
            pendingFlagHalf = false;
            continue;
        }
        if (cp >= 0x1F1E6 && cp <= 0x1F1FF) {
            // A flag is two regional indicators: the space goes after the second.
            if (!pendingFlagHalf) {
                pendingFlagHalf = true;
                continue;
            }
            pendingFlagHalf = false;
        }
        out.push_back(u'\u200B');
    }
    return base::text::fromUtf16(out);
}
