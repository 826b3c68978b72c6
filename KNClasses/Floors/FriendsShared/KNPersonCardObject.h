#pragma once
// One person as the address-book features see it: read from a record of the phone's address book (for an
// upload, a sync or the stored snapshot) or made from a contact entry of a server reply (a friend missing from
// the address book). A card writes itself into the contacts upload, is matched to the server's answer by its
// serial number, carries the member's head picture and home link back into the address book, and is stored
// in the snapshot under fixed keys. Two cards are the same person when their first phone texts are equal.
//
// Any thread; one card is used by one thread at a time.

#include "platform/base/Status.h"
#include "platform/base/Value.h"
#include "platform/device/AddressBook.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNPersonCardObject {
public:
    // Labels of entries that have a value and no label.
    static constexpr std::string_view kPhoneLabel = "phone_number";
    static constexpr std::string_view kEmailLabel = "email";
    static constexpr std::string_view kIMLabel = "IM";

    struct IMInfo {
        std::string label;
        std::string service;
        std::string username;
        bool operator==(const IMInfo&) const = default;
    };

    KNPersonCardObject() = default;
    virtual ~KNPersonCardObject() = default;
    static KNPersonCardObject personCardWithABRecord(const device::AddressBookPerson& record, bool hasImage);
    // A server contact entry: user_name, user_urls or head_url, profile_url, phone_number ...
    static KNPersonCardObject personCardWithDictionary(const base::Value& entry);

    // The card's object in the upload text: serial number, names, phones as digits, e-mails, instant
    // messages and the birthday in milliseconds, in that order and without white space.
    std::string JSONStringForUpload() const;
    // What was written into the address book for this card: md5Checksum, headImageURL, names, link, recordId.
    base::Value getPersonProfileWithorWithoutImage(bool withImage) const;
    // The lowercase hex MD5 of a picture's bytes, as the record of a sync keeps it.
    static std::string md5Checksum(const base::Bytes& bytes);
    // Escaped for a JSON string literal; control characters without a letter escape become \u00XX.
    static std::string escapeSpecialCharacters(std::string_view text);
    // The stored full name, else last name then first name.
    std::string fullName() const;
    // The first phone text as stored, " " without phones.
    std::string identityText() const;
    bool operator==(const KNPersonCardObject& other) const { return identityText() == other.identityText(); }
    uint32_t hash() const;

    // The snapshot's form, under its fixed keys; the two flags are not kept.
    base::Value toValue() const;
    // Fails (kFormatDomain) for a value that is no object; fields of the wrong type stay empty.
    static base::Result<KNPersonCardObject> fromValue(const base::Value& value);

    std::optional<int64_t> serialNumber;
    std::optional<int64_t> userId;
    std::optional<uint32_t> recordId;
    std::string firstName;
    std::string lastName;
    std::string storedFullName;
    std::vector<device::AddressBookEntry> phoneNumbers;
    std::vector<device::AddressBookEntry> emailAddresses;
    std::vector<IMInfo> IMInfos;
    std::optional<double> birthday; // seconds since 1970
    std::string headURL;
    std::string tinyURL;
    std::string mainURL;
    std::string largeURL;
    std::string flexUrl;
    base::Bytes headImage; // the picture's encoded bytes
    std::string profilePageURL;
    bool isHeadUpdated = false;
    bool isNeedHeadUpdate = false;
};
