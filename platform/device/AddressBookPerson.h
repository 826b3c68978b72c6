#pragma once
// A person of the phone's address book as the address book keeps one, and the record of the address book's
// file. The address book and its vCard files both read and write people.

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device {

// The labels of a member's home page and mobile phone.
inline constexpr std::string_view kAddressBookHomePageLabel = "home page";
inline constexpr std::string_view kAddressBookMobileLabel = "mobile";

struct AddressBookEntry {
    std::string label;
    std::string value;
    bool operator==(const AddressBookEntry&) const = default;
};

struct AddressBookIM {
    std::string label;
    std::string service;
    std::string username;
    bool operator==(const AddressBookIM&) const = default;
};

struct AddressBookPerson {
    uint32_t recordId = 0;
    std::string firstName;
    std::string lastName;
    std::vector<AddressBookEntry> phones;
    std::vector<AddressBookEntry> emails;
    std::vector<AddressBookIM> ims;
    std::optional<double> birthday; // seconds since 1970
    std::vector<AddressBookEntry> urls;
    base::Bytes image;
    bool operator==(const AddressBookPerson&) const = default;

    base::Value toValue() const;
    // Fails (kFormatDomain) for an entry that is no object; wrong types inside are left empty.
    static base::Result<AddressBookPerson> fromValue(const base::Value& value);
};

} // namespace device
