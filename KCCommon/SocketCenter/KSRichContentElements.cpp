/*
 * Converts locations, shared feed items and group invitations between XMPP nodes and message
 * elements, and copies and archives them. Reading a node gives nullptr when it is not of the
 * expected kind or lacks a required attribute. Feed items share an identity part: readIdentity
 * turns the wire type into the client type, writeIdentity turns it back, and the status card adds
 * its own attributes around these two. Copies and archives hold the client type, so they need no
 * conversion. Invitations are read, written and copied through one table of attributes and fields.
 */
#include "KCCommon/SocketCenter/KSRichContentElements.h"

#include "KCCommon/SocketCenter/KSChatCoreHooks.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace {

const KSElementArchiveRegistration<KSLocationElement> locationRegistration("KSLocationElement");
const KSElementArchiveRegistration<KSNewsFeedBaseElement> feedRegistration("KSNewsFeedBaseElement");
const KSElementArchiveRegistration<KSNewsFeedStatusElement> statusRegistration("KSNewsFeedStatusElement");
const KSElementArchiveRegistration<KSGroupInvitationElement> inviteRegistration("KSGroupInvitationElement");

// No value means the attribute is missing, nothing else. Text goes through strtoll: "12ab" gives
// 12, "abc" gives 0, and a number out of range is clamped to the nearest 64-bit limit.
std::optional<int64_t> int64Of(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return std::strtoll(text->c_str(), nullptr, 10);
}

// True when the text, after blanks, a sign and leading zeros, starts with 1-9 or Y or T.
bool boolOf(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    // With zeros skipped, "007" is true by its 7, while "0" and "000" run to the end of the text
    // and are false.
    while (i < text.size() && text[i] == '0') {
        ++i;
    }
    if (i >= text.size()) {
        return false;
    }
    const char c = text[i];
    // Only the first character left is looked at, so "yes", "true" and "1x" are true and "no" is
    // false.
    return (c >= '1' && c <= '9') || c == 'y' || c == 'Y' || c == 't' || c == 'T';
}

std::string sixDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

} // namespace

// --- Location

KSElementPtr KSLocationElement::elementWithXMPPElement(const KSXMLNode& child) {
    if (!child.isElement() || child.name() != "poi") {
        return nullptr;
    }
    auto element = std::make_shared<KSLocationElement>();
    element->mapUrl = child.attributeStringValue("mapurl");
    element->address = child.attributeStringValue("address");
    // A missing or unreadable coordinate becomes 0, so such a location looks the same as one that
    // really lies at 0.
    element->longitude = std::strtod(child.attributeStringValue("lon").value_or("0").c_str(), nullptr);
    element->latitude = std::strtod(child.attributeStringValue("lat").value_or("0").c_str(), nullptr);
    return element;
}

std::shared_ptr<KSXMLNode> KSLocationElement::toXMPPElementNode() const {
    auto node = KSElementXml::element("poi");
    KSElementXml::attribute(*node, "mapurl", mapUrl);
    KSElementXml::attribute(*node, "address", address);
    node->addAttribute("lon", sixDecimals(longitude));
    node->addAttribute("lat", sixDecimals(latitude));
    return node;
}

KSElementPtr KSLocationElement::copyElement() const {
    auto copy = copyBase<KSLocationElement>();
    copy->mapUrl = mapUrl;
    copy->address = address;
    copy->latitude = latitude;
    copy->longitude = longitude;
    return copy;
}

// Bracketed text for the member's own location, or one naming the sender for a received location.
std::string KSLocationElement::summary() const {
    return isSend() ? "[我的位置]" : "[" + fromUserName() + "的位置]";
}

void KSLocationElement::encodeWithCoder(base::KeyedArchiver& coder) const {
    KSMessageContentElement::encodeWithCoder(coder);
    encodeOptional(coder, mapUrl, "mapUrl");
    encodeOptional(coder, address, "address");
    coder.encodeDouble(longitude, "longitude");
    coder.encodeDouble(latitude, "latitude");
}

void KSLocationElement::decodeWithCoder(base::KeyedUnarchiver& coder) {
    KSMessageContentElement::decodeWithCoder(coder);
    mapUrl = coder.decodeStringForKey("mapUrl");
    address = coder.decodeStringForKey("address");
    longitude = coder.decodeDoubleForKey("longitude");
    latitude = coder.decodeDoubleForKey("latitude");
}

// --- Shared feed item

base::Result<void> KSNewsFeedBaseElement::readIdentity(const KSXMLNode& child, KSNewsFeedBaseElement& element) {
    // The node's name is not checked here, only that it is an element; the attributes decide
    // whether it is a feed item.
    if (!child.isElement()) {
        return base::fail(base::kFormatDomain, 0, "feed item: not an element");
    }
    // Everything required is read before the element is touched, so a failure leaves the element
    // as it was.
    const auto id = int64Of(child.attributeStringValue("news_feed_id"));
    const auto share = child.attributeStringValue("is_share");
    const auto type = int64Of(child.attributeStringValue("news_feed_type"));
    const auto source = int64Of(child.attributeStringValue("news_feed_source_id"));
    const auto user = int64Of(child.attributeStringValue("news_feed_user_id"));
    const auto userName = child.attributeStringValue("news_feed_user_name");
    if (!id || !share || !type || !source || !user || !userName) {
        return base::fail(base::kFormatDomain, 0, "feed item: an identity attribute missing or not a number");
    }
    element.fromNewsFeedId = *id;
    element.isShare = boolOf(*share);
    element.fromNewsFeedType = static_cast<int32_t>(*type);
    // Must run after both isShare and the type are set, since it reads the flag to choose the
    // client type: wire type 502 with is_share "1" becomes 504, with "0" it becomes 503.
    element.convertFromFeedType();
    element.fromNewsFeedSourceId = *source;
    // The one identity attribute that may be missing; it then counts as 0.
    element.fromNewsFeedCellType =
        static_cast<int32_t>(int64Of(child.attributeStringValue("news_feed_cell_type")).value_or(0));
    element.fromNewsFeedUserId = *user;
    element.fromNewsFeedUserName = *userName;
    return {};
}

KSElementPtr KSNewsFeedBaseElement::elementWithXMPPElement(const KSXMLNode& child) {
    auto element = std::make_shared<KSNewsFeedBaseElement>();
    // The reason for a failure is dropped here; callers see nullptr.
    return readIdentity(child, *element) ? element : nullptr;
}

// Splits the two wire types that cover both a post and its share; other types pass unchanged. None
// of the results is itself a wire type handled here, so a second call changes nothing.
void KSNewsFeedBaseElement::convertFromFeedType() {
    if (fromNewsFeedType == 502) {
        fromNewsFeedType = isShare ? 504 : 503;
    } else if (fromNewsFeedType == 2008) {
        fromNewsFeedType = isShare ? 2109 : 2108;
    }
}

// Reverses convertFromFeedType, except that the wire type is returned and fromNewsFeedType keeps
// the client form. For the four split types the type overrules isShare: 504 returns 502 and sets
// the flag to true. For other types the flag is left alone.
int32_t KSNewsFeedBaseElement::convertToFeedType() {
    switch (fromNewsFeedType) {
    case 503:
        isShare = false;
        return 502;
    case 504:
        isShare = true;
        return 502;
    case 2108:
        isShare = false;
        return 2008;
    case 2109:
        isShare = true;
        return 2008;
    default:
        return fromNewsFeedType;
    }
}

void KSNewsFeedBaseElement::writeIdentity(KSXMLNode& node) const {
    // The conversion settles is_share, so it runs on a copy of the flag before either is written.
    KSNewsFeedBaseElement probe;
    // Only the type and the flag matter to the conversion. A type of 503 whose flag is wrongly
    // true still goes out as 502 with is_share "0", and this element's own flag is not changed.
    probe.fromNewsFeedType = fromNewsFeedType;
    probe.isShare = isShare;
    const int32_t wireType = probe.convertToFeedType();
    node.addAttribute("news_feed_id", std::to_string(fromNewsFeedId));
    node.addAttribute("news_feed_type", std::to_string(wireType));
    node.addAttribute("news_feed_source_id", std::to_string(fromNewsFeedSourceId));
    node.addAttribute("news_feed_cell_type", std::to_string(fromNewsFeedCellType));
    node.addAttribute("news_feed_user_id", std::to_string(fromNewsFeedUserId));
    node.addAttribute("news_feed_user_name", fromNewsFeedUserName);
    node.addAttribute("is_share", probe.isShare ? "1" : "0");
}

std::shared_ptr<KSXMLNode> KSNewsFeedBaseElement::toXMPPElementNode() const {
    auto node = KSElementXml::element("feed_to_talk");
    writeIdentity(*node);
    return node;
}

void KSNewsFeedBaseElement::copyIdentityInto(KSNewsFeedBaseElement& copy) const {
    // A feed card's copy keeps the new id it was made with.
    copy.initWithChatMessage(*this);
    copy.fromNewsFeedId = fromNewsFeedId;
    copy.fromNewsFeedUserId = fromNewsFeedUserId;
    copy.fromNewsFeedType = fromNewsFeedType;
    copy.fromNewsFeedCellType = fromNewsFeedCellType;
    copy.fromNewsFeedSourceId = fromNewsFeedSourceId;
    copy.fromNewsFeedUserName = fromNewsFeedUserName;
}

KSElementPtr KSNewsFeedBaseElement::copyElement() const {
    // makeEmpty() is virtual, so the copy has the class of this object. The cast is unchecked: a
    // subclass has to return one of its own kind from makeEmpty(), and to override copyElement()
    // if it has fields beyond the identity.
    auto copy = std::static_pointer_cast<KSNewsFeedBaseElement>(makeEmpty());
    copyIdentityInto(*copy);
    return copy;
}

void KSNewsFeedBaseElement::encodeWithCoder(base::KeyedArchiver& coder) const {
    KSMessageContentElement::encodeWithCoder(coder);
    coder.encodeInt64(fromNewsFeedId, "fromNewsFeedId");
    coder.encodeInt64(fromNewsFeedUserId, "fromNewsFeedUserId");
    coder.encodeInt64(fromNewsFeedSourceId, "fromNewsFeedSourceId");
    coder.encodeInt64(fromNewsFeedType, "fromNewsFeedType");
    coder.encodeInt64(fromNewsFeedCellType, "fromNewsFeedCellType");
    coder.encodeString(fromNewsFeedUserName, "fromNewsFeedUserName");
}

void KSNewsFeedBaseElement::decodeWithCoder(base::KeyedUnarchiver& coder) {
    KSMessageContentElement::decodeWithCoder(coder);
    fromNewsFeedId = coder.decodeInt64ForKey("fromNewsFeedId");
    fromNewsFeedUserId = coder.decodeInt64ForKey("fromNewsFeedUserId");
    fromNewsFeedSourceId = coder.decodeInt64ForKey("fromNewsFeedSourceId");
    // The archive holds the client type, so convertFromFeedType is not called after decoding.
    fromNewsFeedType = static_cast<int32_t>(coder.decodeInt64ForKey("fromNewsFeedType"));
    fromNewsFeedCellType = static_cast<int32_t>(coder.decodeInt64ForKey("fromNewsFeedCellType"));
    // The name is a plain string, so a missing one becomes empty.
    fromNewsFeedUserName = coder.decodeStringForKey("fromNewsFeedUserName").value_or(std::string());
}

KSElementPtr KSNewsFeedStatusElement::elementWithXMPPElement(const KSXMLNode& child) {
    auto element = std::make_shared<KSNewsFeedStatusElement>();
    // The identity comes first; a card without a complete one is refused before its own attributes
    // are read.
    if (!readIdentity(child, *element)) {
        return nullptr;
    }
    element->statusTitle = child.attributeStringValue("title");
    element->statusContent = child.attributeStringValue("description");
    element->photoUrl = child.attributeStringValue("photo_url");
    element->goodId = child.attributeStringValue("good_id");
    // good_id is the only attribute of the card's own that is required. Title, description and
    // photo may be missing, and the numbers then fall back to 0.
    if (!element->goodId) {
        return nullptr;
    }
    element->likeCount = int64Of(child.attributeStringValue("like_count")).value_or(0);
    element->photoId = int64Of(child.attributeStringValue("photo_id")).value_or(0);
    element->isLike = static_cast<int32_t>(int64Of(child.attributeStringValue("is_like")).value_or(0));
    return element;
}

std::shared_ptr<KSXMLNode> KSNewsFeedStatusElement::toXMPPElementNode() const {
    auto node = KSElementXml::element("feed_to_talk");
    writeIdentity(*node);
    KSElementXml::attribute(*node, "title", statusTitle);
    KSElementXml::attribute(*node, "description", statusContent);
    // The address is repaired on its way out only; photoUrl itself keeps the text it was given.
    // Without a photo the attribute is left out.
    if (photoUrl) {
        node->addAttribute("photo_url", parseUrl(*photoUrl));
    }
    KSElementXml::attribute(*node, "good_id", goodId);
    node->addAttribute("like_count", std::to_string(likeCount));
    node->addAttribute("photo_id", std::to_string(photoId));
    node->addAttribute("is_like", std::to_string(isLike));
    return node;
}

KSElementPtr KSNewsFeedStatusElement::copyElement() const {
    auto copy = std::make_shared<KSNewsFeedStatusElement>();
    copyIdentityInto(*copy);
    copy->statusTitle = statusTitle;
    copy->statusContent = statusContent;
    copy->photoUrl = photoUrl;
    copy->goodId = goodId;
    copy->likeCount = likeCount;
    copy->photoId = photoId;
    copy->isLike = isLike;
    // copyIdentityInto does not carry the flag. For types without a conversion writeIdentity sends
    // the flag as it stands, so a copied share would otherwise go out as "0".
    copy->isShare = isShare;
    return copy;
}

void KSNewsFeedStatusElement::encodeWithCoder(base::KeyedArchiver& coder) const {
    KSNewsFeedBaseElement::encodeWithCoder(coder);
    // The archive keys "title" and "description" differ from the field names; decodeWithCoder has
    // to ask for the same ones.
    encodeOptional(coder, statusTitle, "title");
    encodeOptional(coder, statusContent, "description");
    encodeOptional(coder, photoUrl, "photoUrl");
    encodeOptional(coder, goodId, "goodId");
    coder.encodeInt64(likeCount, "likeCount");
    coder.encodeInt64(photoId, "photoId");
    coder.encodeInt64(isLike, "isLike");
    // The shared identity part does not archive the flag, so the card does it here.
    coder.encodeBool(isShare, "isShare");
}

void KSNewsFeedStatusElement::decodeWithCoder(base::KeyedUnarchiver& coder) {
    KSNewsFeedBaseElement::decodeWithCoder(coder);
    statusTitle = coder.decodeStringForKey("title");
    statusContent = coder.decodeStringForKey("description");
    photoUrl = coder.decodeStringForKey("photoUrl");
    goodId = coder.decodeStringForKey("goodId");
    likeCount = coder.decodeInt64ForKey("likeCount");
    photoId = coder.decodeInt64ForKey("photoId");
    isLike = static_cast<int32_t>(coder.decodeInt64ForKey("isLike"));
    isShare = coder.decodeBoolForKey("isShare");
}

std::string KSNewsFeedStatusElement::parseUrl(std::string url) {
    if (url.empty()) {
        return url;
    }
    const size_t colon = url.find(':');
    if (colon == std::string::npos) {
        return url;
    }
    const size_t nextColon = url.find(':', colon + 1);
    const std::string_view second = std::string_view(url).substr(
        colon + 1, nextColon == std::string::npos ? std::string::npos : nextColon - colon - 1);
    // Fewer than two characters cannot hold the two slashes, so something like "http:/" is left
    // alone.
    if (second.size() < 2) {
        return url;
    }
    if (!second.starts_with("//")) {
        const size_t at = url.find(":/");
        // A colon with no slash after it is not a scheme to repair: "a.com:80/x" has no ":/" and
        // stays as it is.
        if (at != std::string::npos) {
            url.replace(at, 2, "://");
        }
    }
    return url;
}

// Appends the phrase for the type to the owner's name; 103, for example, adds "分享的照片". A type not
// in the table gives the name alone. The table knows status posts by their client types, so a raw
// 502 or 2008 would find no phrase.
std::string KSNewsFeedStatusElement::getTitle(std::string_view ownerName, int32_t feedType) {
    struct Suffix {
        std::initializer_list<int32_t> types;
        const char* text;
    };
    // Each type stands in one row only, so the order of the rows does not matter; a new type must
    // keep to that, because the first match wins.
    static const Suffix kSuffixes[] = {
        {{102, 2003, 2032}, "分享的日志"},
        {{103, 2004, 2036, 8025, 8027, 8029}, "分享的照片"},
        {{104, 2009, 2035}, "分享的相册"},
        {{107, 2005}, "分享的链接"},
        {{110, 2006}, "分享的视频"},
        {{503, 2108}, "的状态"},
        {{504, 2109}, "分享的状态"},
        {{601, 2012}, "的日志"},
        {{701, 2038, 8024, 8026, 8028}, "的照片"},
        {{709, 2013}, "的相册"},
    };
    for (const auto& suffix : kSuffixes) {
        for (int32_t type : suffix.types) {
            if (type == feedType) {
                return std::string(ownerName) + suffix.text;
            }
        }
    }
    return std::string(ownerName);
}

std::string KSNewsFeedStatusElement::getParsedContent(std::string_view text) {
    // The emoticon pass runs first, and the zero-width spaces are added to its result.
    return KSAddZeroWidthSpacesAfterEmoji(KSChatEmoticons::get()->preParseEmotion(text));
}

// --- Group invitation

namespace {
// Ties a wire attribute to the member that holds it, through a pointer to member.
struct InviteField {
    const char* attribute;
    std::optional<std::string> KSGroupInvitationElement::*field;
};
// A field added here is read, written and copied without further code. The archive methods do not
// use the table and need a line each for it.
constexpr InviteField kInviteFields[] = {
    {"group_id", &KSGroupInvitationElement::lbsGroupId},
    {"group_description", &KSGroupInvitationElement::lbsGroupDescription},
    {"group_head_url", &KSGroupInvitationElement::lbsGroupImageUrl},
    {"group_title", &KSGroupInvitationElement::lbsGroupName},
    {"invite_desc", &KSGroupInvitationElement::lbsGroupInvitationDescription},
    {"group_type", &KSGroupInvitationElement::lbsGroupType},
};
} // namespace

KSElementPtr KSGroupInvitationElement::elementWithXMPPElement(const KSXMLNode& child) {
    if (!child.isElement() || child.name() != "groupinfo") {
        return nullptr;
    }
    auto element = std::make_shared<KSGroupInvitationElement>();
    // The member pointer is applied after the table entry's own field is picked, so no extra
    // brackets are needed. A missing attribute leaves its field without a value, and the
    // invitation is still accepted.
    for (const auto& field : kInviteFields) {
        (*element).*field.field = child.attributeStringValue(field.attribute);
    }
    return element;
}

std::shared_ptr<KSXMLNode> KSGroupInvitationElement::toXMPPElementNode() const {
    auto node = KSElementXml::element("groupinfo");
    for (const auto& field : kInviteFields) {
        KSElementXml::attribute(*node, field.attribute, this->*field.field);
    }
    return node;
}

KSElementPtr KSGroupInvitationElement::copyElement() const {
    auto copy = copyBase<KSGroupInvitationElement>();
    for (const auto& field : kInviteFields) {
        (*copy).*field.field = this->*field.field;
    }
    return copy;
}

void KSGroupInvitationElement::encodeWithCoder(base::KeyedArchiver& coder) const {
    KSMessageContentElement::encodeWithCoder(coder);
    // The archive keys follow the member names, not the wire attributes: "group_title" on the wire
    // is "lbsGroupName" here. A change to the wire names therefore leaves stored invitations
    // readable.
    encodeOptional(coder, lbsGroupDescription, "lbsGroupDescription");
    encodeOptional(coder, lbsGroupId, "lbsGroupId");
    encodeOptional(coder, lbsGroupImageUrl, "lbsGroupImageUrl");
    encodeOptional(coder, lbsGroupName, "lbsGroupName");
    encodeOptional(coder, lbsGroupInvitationDescription, "lbsGroupInvitationDescription");
    encodeOptional(coder, lbsGroupType, "lbsGroupType");
}

void KSGroupInvitationElement::decodeWithCoder(base::KeyedUnarchiver& coder) {
    KSMessageContentElement::decodeWithCoder(coder);
    // The keys must match those in encodeWithCoder letter for letter; a field that was not stored
    // comes back without a value.
    lbsGroupDescription = coder.decodeStringForKey("lbsGroupDescription");
    lbsGroupId = coder.decodeStringForKey("lbsGroupId");
    lbsGroupImageUrl = coder.decodeStringForKey("lbsGroupImageUrl");
    lbsGroupName = coder.decodeStringForKey("lbsGroupName");
    lbsGroupInvitationDescription = coder.decodeStringForKey("lbsGroupInvitationDescription");
    lbsGroupType = coder.decodeStringForKey("lbsGroupType");
}
