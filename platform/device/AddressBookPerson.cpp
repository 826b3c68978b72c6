/*
 * Converts a person to and from the dictionary that one entry of the address book file holds.
 * toValue() writes the text fields and lists even when empty but leaves out a missing birthday or
 * picture; fromValue() reads the same keys back leniently, so a damaged field costs only itself
 * and not the person. Both share helpers for the label and value lists, which phones, emails and
 * URLs have in common.
 */
#include "platform/device/AddressBookPerson.h"

#include "platform/base/Base64.h"

#include <cstdint>

namespace device {

namespace {

// A list of the wrong type reads as empty and an item that is no object is skipped, while an
// object without a label or value is kept with empty text.
std::vector<AddressBookEntry> entriesOf(const base::Value& list) {
    std::vector<AddressBookEntry> entries;
    if (!list.isArray()) {
        return entries;
    }
    for (const auto& item : list.asArray()) {
        if (item.isDictionary()) {
            entries.push_back({std::string(item["label"].asString().value_or("")),
                               std::string(item["value"].asString().value_or(""))});
        }
    }
    return entries;
}

base::Value valueOf(const std::vector<AddressBookEntry>& entries) {
    base::Array list;
    for (const auto& entry : entries) {
        list.push_back(
            base::Value(base::Dictionary{{"label", base::Value(entry.label)}, {"value", base::Value(entry.value)}}));
    }
    return base::Value(std::move(list));
}

} // namespace

base::Value AddressBookPerson::toValue() const {
    base::Dictionary value{{"record_id", base::Value(static_cast<int64_t>(recordId))},
                           {"first_name", base::Value(firstName)},
                           {"last_name", base::Value(lastName)},
                           {"phones", valueOf(phones)},
                           {"emails", valueOf(emails)},
                           {"urls", valueOf(urls)}};
    base::Array imList;
    for (const auto& im : ims) {
        imList.push_back(base::Value(base::Dictionary{{"label", base::Value(im.label)},
                                                      {"service", base::Value(im.service)},
                                                      {"username", base::Value(im.username)}}));
    }
    value.set("ims", base::Value(std::move(imList)));
    // A birthday of 0 is a real date, so absence is shown by leaving the key out.
    if (birthday) {
        value.set("birthday", base::Value(*birthday));
    }
    if (!image.empty()) {
        value.set("image", base::Value(image));
    }
    return base::Value(std::move(value));
}

base::Result<AddressBookPerson> AddressBookPerson::fromValue(const base::Value& value) {
    if (!value.isDictionary()) {
        return base::fail(base::kFormatDomain, 0, "address book entry: not an object");
    }
    AddressBookPerson person;
    const int64_t id = value["record_id"].asInt64().value_or(0);
    // Ids outside 1 to INT32_MAX become 0, so -3 and 2147483648 both read as 0; the test comes
    // before the cast, which would wrap -3 round to a large id.
    person.recordId = id > 0 && id <= INT32_MAX ? static_cast<uint32_t>(id) : 0;
    person.firstName = std::string(value["first_name"].asString().value_or(""));
    person.lastName = std::string(value["last_name"].asString().value_or(""));
    person.phones = entriesOf(value["phones"]);
    person.emails = entriesOf(value["emails"]);
    person.urls = entriesOf(value["urls"]);
    if (value["ims"].isArray()) {
        for (const auto& im : value["ims"].asArray()) {
            if (im.isDictionary()) {
                person.ims.push_back({std::string(im["label"].asString().value_or("")),
                                      std::string(im["service"].asString().value_or("")),
                                      std::string(im["username"].asString().value_or(""))});
            }
        }
    }
    if (const auto seconds = value["birthday"].asDouble()) {
        person.birthday = *seconds;
    }
    const base::Value& image = value["image"];
    // Bytes come from a value straight out of toValue() that was not turned into JSON text in
    // between.
    if (image.isBytes()) {
        person.image = image.asBytes();
    } else if (const auto text = image.asString()) {
        // The JSON writer puts bytes down as Base64; a picture that does not decode is no picture.
        person.image = base::base64::decode(*text).value_or(base::Bytes());
    }
    return person;
}

} // namespace device
