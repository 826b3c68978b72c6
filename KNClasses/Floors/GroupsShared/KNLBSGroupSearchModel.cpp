/*
 * Searches groups by keyword, page by page: a search call fills the query and starts the load, the
 * reply's groups join the result array, and rows are read back by index.
 */
#include "KNClasses/Floors/GroupsShared/KNLBSGroupSearchModel.h"

#include <any>

void KNLBSGroupSearchModel::searchLBSGroupWithKeyword(const std::string& keyword,
                                                      const std::optional<std::string>& latitude,
                                                      const std::optional<std::string>& longitude, bool more) {
    sequence_.check();
    if (keyword.empty()) {
        // Fails before any state changes, so earlier results and the page stay.
        KNModel::didFailLoadWithError(KCError());
        return;
    }
    setMethod(std::string(kMethod));
    if (more) {
        // Counts pages, not rows: the third page sends offset 2, whatever the count.
        ++offset_;
    } else {
        resultAry().clear();
        offset_ = 0;
    }
    auto& params = query();
    params.set("key_words", base::Value(keyword));
    params.set("latitude", base::Value(latitude.value_or("0")));
    params.set("longitude", base::Value(longitude.value_or("0")));
    params.set("offset", base::Value(int64_t{offset_}));
    params.set("count", base::Value(int64_t{pageSize()}));
    load(more);
}

void KNLBSGroupSearchModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    for (const base::Value& group : reply["group_list"].asArray()) {
        resultAry().emplace_back(group);
    }
    setTotal(static_cast<int32_t>(reply["total_count"].asInt64().value_or(0)));
    // The flag may come as a number or a boolean; if absent, paging ends.
    setHasMore(reply["has_more"].asInt64().value_or(0) != 0 || reply["has_more"].asBool() == true);
    KNModel::didFinishLoad(reply);
}

const base::Value& KNLBSGroupSearchModel::resultAt(size_t row) const {
    // Static, so the reference returned for a bad row stays valid.
    static const base::Value none;
    if (row >= resultAry().size()) {
        return none;
    }
    const auto* value = std::any_cast<base::Value>(&resultAry()[row]);
    return value ? *value : none;
}
