/*
 * Picks a tip for the current time from a list that is parsed lazily out of a server setting. A
 * request first makes sure that the list is filled, then walks it in order and lets the first
 * entry whose window holds the present moment supply the text. Both steps check that they run on
 * the same sequence, because the list has no lock.
 */
#include "KNClasses/Floors/Components/Table/KCDragRefreshManager.h"

#include "KNClasses/Floors/Shell/KCServerKVManager.h"
#include "platform/base/Date.h"
#include "platform/base/Json.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <cstdint>

namespace {

constexpr int64_t kDay = 86400;

} // namespace

KCDragRefreshManager& KCDragRefreshManager::sharedInstance() {
    static base::NoDestructor<KCDragRefreshManager> instance; // made once even when two threads ask first
    static const base::ResetRegistry::Registration reset("KCDragRefreshManager", [] { instance->resetForTesting(); });
    return *instance;
}

void KCDragRefreshManager::parseContent() {
    sequence_.check();
    // A missing, unreadable or empty setting leaves the list empty, so the next request tries
    // again.
    if (!contentsArray_.empty()) {
        return;
    }
    const auto text = KCServerKVManager::shareManager()->valueForKey(kTipsKey);
    if (!text) {
        return;
    }
    const auto parsed = base::Json::read(*text);
    if (!parsed || !parsed->isArray()) {
        return;
    }
    for (const auto& entry : parsed->asArray()) {
        contentsArray_.push_back(std::make_shared<KCDragRefreshItem>(entry));
    }
}

std::optional<std::string> KCDragRefreshManager::getSuitableTip() {
    sequence_.check();
    parseContent();
    const auto now = static_cast<int64_t>(base::Date::now().timeIntervalSince1970());
    for (const auto& item : contentsArray_) {
        const int64_t start = KCDragRefreshItem::parseTimeSpan(item->startTime());
        const int64_t end = KCDragRefreshItem::parseTimeSpan(item->endTime());
        // Both ends count. A window such as 22:00 to 06:00 has its start after its end and is
        // tested twice: at 05:00 it matches as the one begun yesterday (start less a day), at
        // 23:00 as the one ending tomorrow (end plus a day). Equal times, such as 08:00 to 08:00,
        // also come here and match at any hour.
        const bool matches = start < end ? (start <= now && now <= end)
                                         : ((start - kDay <= now && now <= end) || (start <= now && now <= end + kDay));
        if (matches) {
            // The search ends here even when this entry gives no tip; later entries that overlap
            // it are not tried.
            return item->randomTip();
        }
    }
    return std::string();
}
