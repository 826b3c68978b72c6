// A vCard file comes from outside (a contact program's export): any bytes must read as people or be refused,
// and the people written back must read as the same people.
#include "platform/device/VCard.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto people = device::VCard::read(text);
    if (!people) {
        return 0;
    }
    const auto again = device::VCard::read(device::VCard::write(*people));
    if (!again || *again != *people) {
        std::abort();
    }
    return 0;
}
