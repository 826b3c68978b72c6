// The inflaters read every API reply: no input may crash them, and what inflates must deflate back.
#include "KLBaseLibs/Categories/NSDataExtension.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const auto inflated = NSDataExtension::gzipInflate(input);
    NSDataExtension::zlibInflate(input);
    NSDataExtension::dataWithBase32String(std::string_view(reinterpret_cast<const char*>(data), size));
    (void)NSDataExtension::decodeCOBS(input);
    if (inflated) {
        const auto again = NSDataExtension::gzipDeflate(*inflated);
        if (!again || NSDataExtension::gzipInflate(*again) != *inflated) {
            std::abort();
        }
    }
    return 0;
}
