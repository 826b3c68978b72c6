// Replies of the shake service are outside input: any body reads as a dictionary, an error only with a reply that
// holds "error_code" or an empty body, and never throws or aborts.
#include "KNClasses/Places/KCShakePostRequest.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const KCShakeReply read = KCShakePostRequest::decode(std::span<const uint8_t>(data, size));
    if (!read.reply.isDictionary())
        std::abort();
    if (read.error.has_value() != (size == 0 || read.reply.contains("error_code")))
        std::abort();
    return 0;
}
