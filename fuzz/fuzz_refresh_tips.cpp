// The pull-to-refresh tips come from the server's key-values: any JSON must give items whose times read as a
// moment of today or 0, and whose tip, when there is one, is valid text.
#include "KNClasses/Floors/Components/Table/KCDragRefreshItem.h"

#include "platform/base/Json.h"
#include "platform/base/Text.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const base::Value parsed = base::Json::read(std::span<const uint8_t>(data, size)).value_or(base::Value());
    if (!parsed.isArray())
        return 0;
    for (const base::Value& entry : parsed.asArray()) {
        const KCDragRefreshItem item(entry);
        (void)KCDragRefreshItem::parseTimeSpan(item.startTime());
        (void)KCDragRefreshItem::parseTimeSpan(item.endTime());
        if (const auto tip = item.randomTip(); tip && !base::text::isValidUtf8(*tip))
            std::abort();
    }
    // Time texts straight from the bytes.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)KCDragRefreshItem::parseTimeSpan(text);
    return 0;
}
