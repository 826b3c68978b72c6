#include "KNClasses/Friends/KNRecommendFriendsModel.h"

#include "KNClasses/Friends/Shared/KCFriendItem.h"

#include <algorithm>
#include <limits>

KNRecommendFriendsModel::KNRecommendFriendsModel() {
    setMethod(std::string(kMethod));
    setPageSize(kPageSize);
    query().set("is_star", base::Value("0"));
    query().set("need_extended_info", base::Value("0"));
    query().set("photo_count", base::Value("0"));
    query().set("head_url_switch", base::Value(int64_t{31}));
}

void KNRecommendFriendsModel::didFinishLoad(const base::Value& reply) {
    if (currentPageIdx() == 1) {
        people_.clear();
        resultAry().clear();
    }
    setResult(reply);
    setTotal(static_cast<int32_t>(
        std::clamp<int64_t>(KCFriendItem::integerOf(reply["total"]), 0, std::numeric_limits<int32_t>::max())));
    for (const base::Value& person : reply["friends"].asArray()) {
        if (!person.isDictionary()) {
            continue;
        }
        resultAry().emplace_back(person);
        people_.push_back(KNRecommendFriendsItem::initWithDictionary(person));
    }
    setHasMore(static_cast<int64_t>(people_.size()) < total());
    KNModel::didFinishLoad(reply);
}
