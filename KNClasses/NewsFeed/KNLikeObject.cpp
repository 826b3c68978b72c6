/*
 * Fills a like record from a dictionary and announces later changes to it. The constructor writes
 * the members directly, so it notifies nobody, whereas each setter stores the value first and then
 * reports its key, which lets an observer read the new value. Setters do not compare, so storing
 * an equal value notifies again.
 */
#include "KNClasses/NewsFeed/KNLikeObject.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

KNLikeObject::KNLikeObject(const base::Value& dataDic)
    : gidStr_(stringForKey("gid", dataDic)), likeCounts_(static_cast<uint32_t>(integerForKey("like_count", dataDic))),
      ownerId_(stringForKey("owner_id", dataDic)) {
    // Only a number or a boolean sets the flag; the text "1" leaves it unset, and isLike() then
    // reads 0.
    if (const auto& flag = dataDic["is_like"]; flag.isNumber() || flag.isBool()) {
        isLike_ = flag.asInt64();
    }
}

std::string KNLikeObject::stringForKey(std::string_view key, const base::Value& data) {
    if (!data.isDictionary() || !data.contains(key)) {
        return std::string();
    }
    return NSDictionaryKNAdditions::stringForKey(data, key, "");
}

int64_t KNLikeObject::integerForKey(std::string_view key, const base::Value& data) {
    return NSDictionaryKNAdditions::longLongForKey(data, key, 0);
}

void KNLikeObject::setGidStr(std::string gid) {
    gidStr_ = std::move(gid);
    didChangeValueForKey(kGidStrKey);
}

void KNLikeObject::setLikeCounts(uint32_t counts) {
    likeCounts_ = counts;
    didChangeValueForKey(kLikeCountsKey);
}

void KNLikeObject::setLikePersonList(base::Array list) {
    likePersonList_ = std::move(list);
    didChangeValueForKey(kLikePersonListKey);
}

void KNLikeObject::setIsLike(std::optional<int64_t> isLike) {
    isLike_ = isLike;
    didChangeValueForKey(kIsLikeKey);
}

void KNLikeObject::setOwnerId(std::string ownerId) {
    ownerId_ = std::move(ownerId);
    didChangeValueForKey(kOwnerIdKey);
}
