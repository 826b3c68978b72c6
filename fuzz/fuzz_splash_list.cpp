// The splash list comes from the network: whatever the reply holds, the config taken from it has only entries
// named by digit ids (they become folder names), each a dictionary, and no more entries than the list.
#include "KNClasses/Floors/Settings/KNSplashManager.h"

#include "platform/base/Json.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const base::Value reply = base::Json::read(std::span<const uint8_t>(data, size)).value_or(base::Value());
    const auto config = KNSplashManager::sortOriginalDic(reply);
    if (!config) {
        return 0;
    }
    if (!reply["splash_list"].isArray() || config->size() > reply["splash_list"].size()) {
        std::abort();
    }
    for (const auto& [id, entry] : *config) {
        if (id.empty() || std::string_view(id).find_first_not_of("0123456789") != std::string::npos ||
            !entry.isDictionary()) {
            std::abort();
        }
    }
    return 0;
}
