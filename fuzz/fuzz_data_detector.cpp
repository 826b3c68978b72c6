// Texts of members and pages are searched for links and telephone numbers: every match must lie inside the
// text, in order and without overlapping, and carry a URL.
#include "KLBaseLibs/KVDataDetector.h"

#include "platform/base/Text.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t length = base::text::utf16Length(text);
    size_t previousEnd = 0;
    for (const auto& match : KVDataDetector(~0ull).matches(text)) {
        if (match.range.location < previousEnd || match.range.end() > length || match.range.length == 0 ||
            match.url.empty())
            std::abort();
        previousEnd = match.range.end();
    }
    return 0;
}
