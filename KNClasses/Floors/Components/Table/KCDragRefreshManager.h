#pragma once
// The tips of the pull-to-refresh headers: a short text for the time of day, chosen at random from the server
// key-value "59001" (a JSON array of KCDragRefreshItem entries). The list is read on the first request that
// finds it empty and then kept for the life of the process.
//
// Main thread; the instance is made under a lock.

#include "KNClasses/Floors/Components/Table/KCDragRefreshItem.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/SequenceChecker.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KCDragRefreshManager {
public:
    static constexpr std::string_view kTipsKey = "59001";

    static KCDragRefreshManager& sharedInstance();

    // The tip of the first entry whose window holds now; "" when none does, none when that entry has no tips.
    std::optional<std::string> getSuitableTip();
    // Fills the list from the key-value while it is empty.
    void parseContent();

    const std::vector<KCDragRefreshItemPtr>& contentsArray() const { return contentsArray_; }
    // A fresh process for tests: the list is read again.
    void resetForTesting() { contentsArray_.clear(); }

private:
    friend class base::NoDestructor<KCDragRefreshManager>;
    KCDragRefreshManager() = default;

    std::vector<KCDragRefreshItemPtr> contentsArray_;
    base::SequenceChecker sequence_;
};
