/*
 * Collects the people of successive replies in two parallel lists, the raw values in resultAry()
 * and the parsed items in people_. appendPeople() fills both and clearPeople() empties both, so an
 * index means the same person in each.
 */
#include "KNClasses/Friends/KNFriendsForFindModel.h"

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"

#include <algorithm>
#include <limits>

KNFriendsForFindModel::KNFriendsForFindModel() {
    setMethod(std::string(kMethod));
    setPageSize(kPageSize);
    query().set("head_url_switch", base::Value(int64_t{31}));
    query().set("friend_type_switch", base::Value(int64_t{1}));
}

void KNFriendsForFindModel::appendPeople(const base::Value& list) {
    sequence_.check();
    for (const base::Value& person : list.asArray()) {
        if (!person.isDictionary()) {
            continue;
        }
        resultAry().emplace_back(person);
        people_.push_back(KNRecommendFriendsItem::initWithDictionary(person));
    }
    setHasMore(static_cast<int64_t>(people_.size()) < total());
}

void KNFriendsForFindModel::clearPeople() {
    sequence_.check();
    people_.clear();
    resultAry().clear();
}

void KNFriendsForFindModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    // The total must be set before appendPeople(), which compares it with the number held: with a
    // count of 45, 20 people leave more to load and 45 do not.
    setTotal(static_cast<int32_t>(
        std::clamp<int64_t>(KCFriendItem::integerOf(reply["count"]), 0, std::numeric_limits<int32_t>::max())));
    appendPeople(reply["friend_list"]);
    KNModel::didFinishLoad(reply);
}
