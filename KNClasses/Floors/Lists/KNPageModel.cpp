/*
 * Counts pages, sends the page query and cleans up rows. load records whether it continues or
 * restarts the list, and didFinishLoad reads that flag when the reply comes, so a subclass must
 * call it before adding the new rows or a refresh would clear them too.
 */
#include "KNClasses/Floors/Lists/KNPageModel.h"

#include <algorithm>

KNPageModel::KNPageModel() {
    setPageSize(kPageModelPageSize);
}

void KNPageModel::load(bool more) {
    sequence_.check();
    loadMore_ = more;
    if (method().empty()) {
        return;
    }
    if (more) {
        if (isSearch()) {
            setSearchPageIdx(searchPageIdx() + 1);
        } else {
            setCurrentPageIdx(currentPageIdx() + 1);
        }
    } else {
        if (isSearch()) {
            setSearchPageIdx(1);
        } else {
            setCurrentPageIdx(1);
        }
        setTotal(0);
    }
    if (isSearch()) {
        query().set("page", searchPageIdx());
    } else {
        query().set("page", currentPageIdx());
        query().set("page_size", pageSize());
    }
    sendQuery(query(), method());
    didStartLoad();
}

void KNPageModel::didFinishLoad(const base::Value&) {
    sequence_.check();
    if (!loadMore_) {
        resultAry().clear();
    }
}

void KNPageModel::checkAndRemoveResultArrayDataWithWillLoadCnt(int32_t willLoadCount) {
    sequence_.check();
    Rows& rows = resultAry();
    const size_t count = rows.size();
    if (count < kTrimFloor || static_cast<int64_t>(count) + willLoadCount < static_cast<int64_t>(kTrimCeiling)) {
        return;
    }
    // 180 rows with 30 to come make 210, so rows 90 to 119 go and 150 stay. At the floor of 60 the
    // cut is rows 30 to 59, so it cannot run past the end.
    const auto from = rows.begin() + static_cast<std::ptrdiff_t>(count / 2);
    rows.erase(from, from + static_cast<std::ptrdiff_t>(kTrimCount));
}

// The first new row decides whether these are feed items at all. With 5 and 9 loaded, new ids 9,
// 12 and 0 leave 12 and 0, as id 0 never counts as a match.
void KNPageModel::checkAndRemoveSameNewsFeed(Rows& rows) const {
    const Rows& loaded = resultAry();
    if (rows.empty() || loaded.empty() || !feedIdOfRow(rows.front())) {
        return;
    }
    std::vector<int64_t> loadedIds;
    loadedIds.reserve(loaded.size());
    for (const Row& row : loaded) {
        if (const auto id = feedIdOfRow(row); id && *id != 0) {
            loadedIds.push_back(*id);
        }
    }
    std::sort(loadedIds.begin(), loadedIds.end());
    std::erase_if(rows, [&](const Row& row) {
        const auto id = feedIdOfRow(row);
        return id && *id != 0 && std::binary_search(loadedIds.begin(), loadedIds.end(), *id);
    });
}
