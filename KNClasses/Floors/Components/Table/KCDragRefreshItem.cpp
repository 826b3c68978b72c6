/*
 * Holds one tip entry and answers two questions about it: which text to show, and when a clock
 * time falls today. The two window times are read out once at construction, while the tip texts
 * stay in the received value and are looked up on each request. The time conversion is static and
 * keeps nothing, so a window has to be converted again as the day moves on.
 */
#include "KNClasses/Floors/Components/Table/KCDragRefreshItem.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KNClasses/Floors/Shell/KSAppContext.h"
#include "platform/base/Date.h"

#include <random>

namespace {

constexpr std::string_view kDayPattern = "yyyy-MM-dd HH:mm";

std::string textOf(const base::Value& value) {
    return std::string(value.asString().value_or(""));
}

} // namespace

// The texts are read before the entry is moved away; this relies on contentDict_ being declared
// last, since members are initialised in declaration order.
KCDragRefreshItem::KCDragRefreshItem(base::Value entry)
    : startTime_(textOf(entry["start_time"])), endTime_(textOf(entry["end_time"])), contentDict_(std::move(entry)) {}

std::optional<std::string> KCDragRefreshItem::randomTip() const {
    const std::string localized = "contents_" + std::string(KSAppContext::preferredLocalizationName());
    const base::Value& tips = contentDict_.contains(localized) ? contentDict_[localized] : contentDict_["contents"];
    if (NSObjectKNAdditions::isEmptyContainer(tips) || !tips.isArray()) {
        return std::nullopt;
    }
    // One generator per thread, seeded on first use, so callers need no lock.
    thread_local std::mt19937 random{std::random_device{}()};
    const auto pick = static_cast<size_t>(random() % tips.size());
    const auto content = tips[pick]["content"].asString();
    if (!content) {
        return std::nullopt;
    }
    return std::string(*content);
}

int64_t KCDragRefreshItem::parseTimeSpan(std::string_view time) {
    std::string today = base::Date::now().format(kDayPattern);
    const size_t space = today.find(' ');
    if (space == std::string::npos) {
        return 0;
    }
    // Swaps the five characters of the clock for the given time: "2024-05-01 13:45" with "08:30"
    // becomes "2024-05-01 08:30".
    today.replace(space + 1, 5, time);
    const auto date = base::Date::parse(today, kDayPattern);
    return date ? static_cast<int64_t>(date->timeIntervalSince1970()) : 0;
}
