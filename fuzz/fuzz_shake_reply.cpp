// Replies of the shake service are outside input: any body but an empty one reads as a dictionary, and never
// throws or aborts.
#include "KNClasses/Places/KCShakePostRequest.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto read = KCShakePostRequest::decode(std::span<const uint8_t>(data, size));
    if (read.has_value() != (size != 0))
        std::abort();
    if (read && !read->isDictionary())
        std::abort();
    return 0;
}
