#pragma once
// One entry of the pull-to-refresh tips: a daily window ("HH:mm" to "HH:mm", possibly across midnight) and
// its tip texts, kept as received.

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KCDragRefreshItem {
public:
    // Keeps the entry and copies its "start_time" and "end_time" (empty when they are no texts).
    explicit KCDragRefreshItem(base::Value entry);

    const std::string& startTime() const { return startTime_; }
    const std::string& endTime() const { return endTime_; }
    const base::Value& contentDict() const { return contentDict_; }

    // One "content" chosen at random from "contents_cn" (or "contents" when the entry lacks that key); none
    // when that list is missing or empty.
    std::optional<std::string> randomTip() const;

    // Today (in the device's time zone) at the time "HH:mm", in whole seconds since 1970; 0 when it does not
    // parse.
    static int64_t parseTimeSpan(std::string_view time);

private:
    std::string startTime_;
    std::string endTime_;
    base::Value contentDict_;
};

using KCDragRefreshItemPtr = std::shared_ptr<KCDragRefreshItem>;
