// Replies to chat uploads and the texts of chat addresses come from the network: the tool helper must turn any
// bytes into nothing, an array or a dictionary, and any text into unescaped text and address parts without
// failing.
#include "KCCommon/KSToolHelper.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const KSToolHelper& helper = KSToolHelper::sharedInstance();
    const bool gzip = size > 0 && (data[0] & 1);
    const base::Value reply = helper.dictionaryWithContentsOfData(base::Bytes(data, data + size), gzip);
    if (!reply.isNull() && !reply.isArray() && !reply.isDictionary())
        std::abort();

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string unescaped = helper.unescapeUnicodeString(text);
    if (text.find("\\u") == std::string_view::npos && !text.empty() && unescaped.empty())
        std::abort();
    const auto parts = helper.splitNameSpace(std::string(text));
    if (parts.size() > 3)
        std::abort();
    return 0;
}
