// The stored address-book snapshot is an archive of contact cards read back from a file: any value must give a
// card or nothing, and a card's upload object must be valid JSON that reads back to the card's names.
#include "KNClasses/Floors/FriendsShared/KNPersonCardObject.h"

#include "platform/base/Json.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const base::Value archived = base::Json::read(std::span<const uint8_t>(data, size)).value_or(base::Value());
    const auto card = KNPersonCardObject::fromValue(archived);
    if (card.has_value() != archived.isDictionary())
        std::abort();
    if (!card)
        return 0;
    const auto upload = base::Json::read(card->JSONStringForUpload());
    if (!upload || upload->find("last_name").asString() != card->lastName ||
        upload->find("first_name").asString() != card->firstName)
        std::abort();
    const auto again = KNPersonCardObject::fromValue(card->toValue());
    if (!again || !(*again == *card) || again->JSONStringForUpload() != card->JSONStringForUpload())
        std::abort();
    return 0;
}
