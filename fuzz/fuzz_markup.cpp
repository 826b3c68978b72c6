// Marked-up texts come from other members: the parser must take any bytes, and every record it makes must
// sit inside the processed text.
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupParser.h"

#include "platform/base/Text.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = KNNMarkupParser::markupValueByProcessingMarkupInString(text);
    const size_t length = base::text::utf16Length(value.markupStr);
    for (const auto& record : value.markupElements) {
        if (record->range().end() > length)
            std::abort();
    }
    if (!base::text::isValidUtf8(value.markupStr))
        std::abort();
    return 0;
}
