/*
 * Converts a person between four forms: an address-book record, a server entry, the upload's JSON
 * text and the stored dictionary. The two personCardWith... factories fill a card,
 * JSONStringForUpload() and getPersonProfileWithorWithoutImage() write it out for others, and
 * toValue() and fromValue() have to agree on their keys for a stored card to come back. Optional
 * numbers keep "absent" apart from zero in the stored form, while the upload and the profile write
 * 0 instead. Identity rests on the first phone's text alone.
 */
#include "KNClasses/Floors/FriendsShared/KNPersonCardObject.h"

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"

#include "platform/base/Text.h"

#include <openssl/evp.h>

#include <array>

namespace {

// Labels of the archive.
constexpr std::string_view kCardLabel = "label";
constexpr std::string_view kCardValue = "value";

// Appends to the target list and leaves out entries with an empty value. An entry with a value but
// no label gets the fallback, so a card read from the address book has a label on each phone and
// e-mail.
void appendLabelled(const std::vector<device::AddressBookEntry>& from, std::string_view fallback,
                    std::vector<device::AddressBookEntry>& to) {
    for (const auto& entry : from) {
        if (entry.value.empty()) {
            continue;
        }
        to.push_back({entry.label.empty() ? std::string(fallback) : entry.label, entry.value});
    }
}

// Keeps ASCII digits only, so "+86 10-12" becomes "861012". A text without digits gives an empty
// string.
std::string digitsOf(std::string_view phone) {
    std::string digits;
    for (const char c : phone) {
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        }
    }
    return digits;
}

base::Value entriesValue(const std::vector<device::AddressBookEntry>& entries) {
    base::Array list;
    for (const auto& entry : entries) {
        list.push_back(base::Value(base::Dictionary{{std::string(kCardLabel), base::Value(entry.label)},
                                                    {std::string(kCardValue), base::Value(entry.value)}}));
    }
    return base::Value(std::move(list));
}

// The reverse of entriesValue(). A value that is no array gives an empty list and items that are
// no dictionaries are skipped, so one damaged item does not lose the others.
std::vector<device::AddressBookEntry> entriesFrom(const base::Value& list) {
    std::vector<device::AddressBookEntry> entries;
    if (!list.isArray()) {
        return entries;
    }
    for (const auto& item : list.asArray()) {
        if (item.isDictionary()) {
            entries.push_back({KCFriendItem::textOf(item[kCardLabel]), KCFriendItem::textOf(item[kCardValue])});
        }
    }
    return entries;
}

// A missing key stays "none" here; passed straight to integerOf() it could not be told from a real
// number.
std::optional<int64_t> numberFrom(const base::Value& value) {
    if (value.isNull()) {
        return std::nullopt;
    }
    return KCFriendItem::integerOf(value);
}

} // namespace

// EVP_Digest() sets length to 16 for MD5, which gives 32 hex characters. An empty result means
// that the digest failed; an empty input still has a digest.
std::string KNPersonCardObject::md5Checksum(const base::Bytes& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1) {
        return {};
    }
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits per byte with a leading zero: 0x0a must give "0a", or the text would lose its
        // fixed length.
        hex += base::text::format("%02x", static_cast<unsigned>(digest[i]));
    }
    return hex;
}

// Leaves storedFullName empty, so fullName() composes the name from its two parts. The serial
// number and user id are not set here either. hasImage only decides whether a head picture is
// still needed; no picture bytes are copied into the card.
KNPersonCardObject KNPersonCardObject::personCardWithABRecord(const device::AddressBookPerson& record, bool hasImage) {
    KNPersonCardObject card;
    card.recordId = record.recordId;
    card.firstName = record.firstName;
    card.lastName = record.lastName;
    appendLabelled(record.phones, kPhoneLabel, card.phoneNumbers);
    appendLabelled(record.emails, kEmailLabel, card.emailAddresses);
    for (const auto& im : record.ims) {
        card.IMInfos.push_back({im.label.empty() ? std::string(kIMLabel) : im.label, im.service, im.username});
    }
    card.birthday = record.birthday;
    card.isHeadUpdated = false;
    card.isNeedHeadUpdate = !hasImage;
    return card;
}

// The server has one name and no split into parts, so it goes into lastName with an empty
// firstName, and fullName() gives the same text either way. The card has no recordId, as it does
// not come from an address-book record.
KNPersonCardObject KNPersonCardObject::personCardWithDictionary(const base::Value& entry) {
    KNPersonCardObject card;
    const KCFriendItem item = KCFriendItem::itemWithDicInfo(entry);
    card.firstName = "";
    card.lastName = item.userName;
    card.storedFullName = item.userName;
    card.profilePageURL = KCFriendItem::textOf(entry["profile_url"]);
    card.tinyURL = KCFriendItem::textOf(entry["tiny_url"]);
    card.mainURL = KCFriendItem::textOf(entry["main_url"]);
    card.largeURL = KCFriendItem::textOf(entry["large_url"]);
    card.headURL = item.headURL;
    card.flexUrl = item.flexUrl;
    const std::string phone = KCFriendItem::textOf(entry["phone_number"]);
    // Without this test a person with no phone would get an empty entry, and identityText() would
    // return "" instead of " ".
    if (!phone.empty()) {
        card.phoneNumbers.push_back({std::string(device::AddressBook::kMobileLabel), phone});
    }
    card.isNeedHeadUpdate = true;
    return card;
}

// Works byte by byte. The bytes of a multi-byte UTF-8 character are all 0x80 or above, so they
// pass through unchanged.
std::string KNPersonCardObject::escapeSpecialCharacters(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\b':
            escaped += "\\b";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\f':
            escaped += "\\f";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '"':
            escaped += "\\\"";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                // Any other control character would make the upload invalid JSON.
                escaped += base::text::format("\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            } else {
                escaped.push_back(c);
            }
        }
    }
    return escaped;
}

// Built by hand so that the key order is fixed. Free text must go through
// escapeSpecialCharacters(); phone numbers need no escaping because digitsOf() leaves digits only.
std::string KNPersonCardObject::JSONStringForUpload() const {
    std::string json = "{";
    // Sent as a quoted string, and as "0" when the card has no serial number.
    json += base::text::format("\"serial_number\":\"%d\",", static_cast<int>(serialNumber.value_or(0)));
    json += "\"last_name\":\"" + escapeSpecialCharacters(lastName) + "\",";
    json += "\"first_name\":\"" + escapeSpecialCharacters(firstName) + "\",";
    json += "\"phones\":[";
    for (size_t i = 0; i < phoneNumbers.size(); ++i) {
        json += i ? ",{" : "{";
        json += "\"phone_number\":\"" + digitsOf(phoneNumbers[i].value) + "\",";
        json += "\"phone_label\":\"" + escapeSpecialCharacters(phoneNumbers[i].label) + "\"}";
    }
    json += "],\"emails\":[";
    for (size_t i = 0; i < emailAddresses.size(); ++i) {
        json += i ? ",{" : "{";
        json += "\"email\":\"" + escapeSpecialCharacters(emailAddresses[i].value) + "\",";
        json += "\"email_label\":\"" + escapeSpecialCharacters(emailAddresses[i].label) + "\"}";
    }
    json += "],\"ims\":[";
    for (size_t i = 0; i < IMInfos.size(); ++i) {
        json += i ? ",{" : "{";
        // The two optional fields carry their own trailing comma and im_label is always written
        // last, so the object stays valid whichever of them is left out.
        if (!IMInfos[i].service.empty()) {
            json += "\"im_info\":\"" + escapeSpecialCharacters(IMInfos[i].service) + "\",";
        }
        if (!IMInfos[i].username.empty()) {
            json += "\"im_type\":\"" + escapeSpecialCharacters(IMInfos[i].username) + "\",";
        }
        json += "\"im_label\":\"" + escapeSpecialCharacters(IMInfos[i].label) + "\"}";
    }
    json += "],";
    // The stored seconds become milliseconds: 86400 is written as 86400000. %.0f prints no
    // fraction and no exponent, and a card without a birthday sends 0.
    json += base::text::format("\"birthday\":%.0f", birthday.value_or(0) * 1000);
    json += "}";
    return json;
}

// The md5Checksum and recordId keys are always present, with an empty text when no image is wanted
// and 0 when there is no record. The other keys are left out when their text is empty.
base::Value KNPersonCardObject::getPersonProfileWithorWithoutImage(bool withImage) const {
    base::Dictionary profile;
    profile.set("md5Checksum", base::Value(withImage ? md5Checksum(headImage) : std::string()));
    if (withImage && !headURL.empty()) {
        profile.set("headImageURL", base::Value(headURL));
    }
    if (!firstName.empty()) {
        profile.set("firstName", base::Value(firstName));
    }
    if (!lastName.empty()) {
        profile.set("lastName", base::Value(lastName));
    }
    if (!profilePageURL.empty()) {
        profile.set("profilePageURL", base::Value(profilePageURL));
    }
    profile.set("recordId", base::Value(static_cast<int64_t>(recordId.value_or(0))));
    return base::Value(std::move(profile));
}

std::string KNPersonCardObject::fullName() const {
    if (!storedFullName.empty()) {
        return storedFullName;
    }
    // Joined without a space: "Li" and "Na" give "LiNa".
    return lastName + firstName;
}

// operator== and hash() both build on this text. The comparison is exact, so "10-12" and "1012"
// are different people, while all cards without a phone compare equal.
std::string KNPersonCardObject::identityText() const {
    return phoneNumbers.empty() ? std::string(" ") : phoneNumbers.front().value;
}

// A polynomial hash that wraps at 32 bits: "12" gives 1 * 65599 + 2 = 65601. Other characters
// count as 0 but still take a place, so "1-2" and "102" collide although they are not equal. Equal
// identity texts always give equal hashes, which a hash table needs.
uint32_t KNPersonCardObject::hash() const {
    uint32_t h = 0;
    for (const char c : identityText()) {
        h = h * 65599u + static_cast<uint32_t>(c >= '0' && c <= '9' ? c - '0' : 0);
    }
    return h;
}

base::Value KNPersonCardObject::toValue() const {
    base::Dictionary value;
    // Writes nothing for an absent number, so that fromValue() reads it back as absent and not as
    // 0.
    const auto setNumber = [&value](std::string key, const auto& number) {
        if (number) {
            value.set(std::move(key), base::Value(static_cast<int64_t>(*number)));
        }
    };
    setNumber("serialNumber", serialNumber);
    setNumber("userId", userId);
    setNumber("recordId", recordId);
    value.set("firstName", base::Value(firstName));
    value.set("lastName", base::Value(lastName));
    // Stores the raw field, not fullName(). A card whose name is composed from its parts therefore
    // still composes it after a reload.
    value.set("fullName", base::Value(storedFullName));
    value.set("phoneNumbers", entriesValue(phoneNumbers));
    value.set("emailAddresses", entriesValue(emailAddresses));
    base::Array ims;
    for (const auto& im : IMInfos) {
        ims.push_back(base::Value(base::Dictionary{{std::string(kCardLabel), base::Value(im.label)},
                                                   {"service", base::Value(im.service)},
                                                   {"username", base::Value(im.username)}}));
    }
    value.set("IMInfos", base::Value(std::move(ims)));
    if (birthday) {
        value.set("birthday", base::Value(*birthday));
    }
    for (const auto& [key, text] : {std::pair<const char*, const std::string*>{"headURL", &headURL},
                                    {"tinyURL", &tinyURL},
                                    {"mainURL", &mainURL},
                                    {"largeURL", &largeURL},
                                    {"flexUrl", &flexUrl},
                                    {"profilePageURL", &profilePageURL}}) {
        value.set(key, base::Value(*text));
    }
    if (!headImage.empty()) {
        value.set("headImage", base::Value(headImage));
    }
    return base::Value(std::move(value));
}

// Reads what toValue() wrote. Only a value that is no dictionary fails; a missing list or number
// leaves its field at the default, as do the two head flags, which are not stored.
base::Result<KNPersonCardObject> KNPersonCardObject::fromValue(const base::Value& value) {
    if (!value.isDictionary()) {
        return base::fail(base::kFormatDomain, 0, "contact card: not an object");
    }
    KNPersonCardObject card;
    card.serialNumber = numberFrom(value["serialNumber"]);
    card.userId = numberFrom(value["userId"]);
    // The range is checked before narrowing: 4294967296 would otherwise wrap to 0 and point to a
    // different record. A number out of range leaves recordId unset.
    if (const auto record = numberFrom(value["recordId"]); record && *record >= 0 && *record <= UINT32_MAX) {
        card.recordId = static_cast<uint32_t>(*record);
    }
    card.firstName = KCFriendItem::textOf(value["firstName"]);
    card.lastName = KCFriendItem::textOf(value["lastName"]);
    card.storedFullName = KCFriendItem::textOf(value["fullName"]);
    card.phoneNumbers = entriesFrom(value["phoneNumbers"]);
    card.emailAddresses = entriesFrom(value["emailAddresses"]);
    if (value["IMInfos"].isArray()) {
        for (const auto& im : value["IMInfos"].asArray()) {
            if (im.isDictionary()) {
                card.IMInfos.push_back({KCFriendItem::textOf(im[kCardLabel]), KCFriendItem::textOf(im["service"]),
                                        KCFriendItem::textOf(im["username"])});
            }
        }
    }
    if (const auto seconds = value["birthday"].asDouble()) {
        card.birthday = *seconds;
    }
    card.headURL = KCFriendItem::textOf(value["headURL"]);
    card.tinyURL = KCFriendItem::textOf(value["tinyURL"]);
    card.mainURL = KCFriendItem::textOf(value["mainURL"]);
    card.largeURL = KCFriendItem::textOf(value["largeURL"]);
    card.flexUrl = KCFriendItem::textOf(value["flexUrl"]);
    card.profilePageURL = KCFriendItem::textOf(value["profilePageURL"]);
    if (value["headImage"].isBytes()) {
        card.headImage = value["headImage"].asBytes();
    }
    return card;
}
