// The stand-in's decoder of the contacts upload reads whatever a client posts as `data`: Base64, then the
// scrambled zlib stream, then JSON, each step bounded; anything else is refused, never a crash.
#include "server/api/ContactApi.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto decoded = server::ContactApi::decodeUpload(std::string_view(reinterpret_cast<const char*>(data), size));
    if (decoded && !decoded->isDictionary())
        __builtin_trap();
    return 0;
}
