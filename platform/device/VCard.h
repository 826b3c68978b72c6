#pragma once
// vCard files as desktop contact programs and phones export them (versions 2.1, 3.0 and 4.0), read into the
// address book's people and written back from them. What the address book keeps of a person is read: names,
// phones, e-mails, instant messaging, the birthday, web pages and the photo; other properties are passed over.
// Labels a vCard type cannot say ("凯沃主页") travel in a grouped X-ABLabel, as contact programs write them.
//
// Reading is bounded: a text over kMaxBytes is refused, cards after kMaxCards are left out, and a photo over
// kMaxPhotoBytes or a value that is not UTF-8 is passed over. Pure functions; any thread.

#include "platform/base/Status.h"
#include "platform/device/AddressBookPerson.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace device {

struct VCard {
    static constexpr size_t kMaxBytes = 16 * 1024 * 1024;
    static constexpr size_t kMaxCards = 20000;
    static constexpr size_t kMaxPhotoBytes = 2 * 1024 * 1024;

    // Whether a text is a vCard file: its first line that is not blank begins a card.
    static bool looksLike(std::string_view text);
    // The people of the cards, record ids from 1 in file order; a file over kMaxBytes is refused (kFormatDomain).
    static base::Result<std::vector<AddressBookPerson>> read(std::string_view text);
    // One version 3.0 card per person, lines folded at 75 bytes.
    static std::string write(const std::vector<AddressBookPerson>& people);
};

} // namespace device
