// JSON replies come from the network: the reader must turn any bytes into a value or an error, and what it
// accepts must survive the writer and read back equal.
#include "platform/base/Json.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto result = base::Json::read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!result) {
        if (result.error().empty())
            std::abort();
        return 0;
    }
    const std::string written = base::Json::write(*result);
    const auto again = base::Json::read(written);
    if (!again || !(*again == *result))
        std::abort();
    return 0;
}
