#pragma once
// The like state of one likeable object (a feed, photo, album, blog or share), keyed by its global like id:
// the flag, the count and the owner, made from a like dictionary ("gid", "owner_id", "like_count",
// "is_like"). Holders share one instance, and observers of its keys (kIsLikeKey, kLikeCountsKey) hear every
// change made through a setter, synchronously, on the changing thread.
//
// Not for: the feed lists, which keep the flag and count in their items.

#include "KNClasses/Floors/Components/Table/KSTableObject.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNLikeObject : public KSTableObject {
public:
    static constexpr std::string_view kGidStrKey = "gidStr";
    static constexpr std::string_view kLikeCountsKey = "likeCounts";
    static constexpr std::string_view kLikePersonListKey = "likePersonList";
    static constexpr std::string_view kIsLikeKey = "isLike";
    static constexpr std::string_view kOwnerIdKey = "ownerId";

    // A missing dictionary or entry gives "" for texts, 0 for the count and no flag.
    explicit KNLikeObject(const base::Value& dataDic = base::Value());
    static std::shared_ptr<KNLikeObject> create(const base::Value& dataDic = base::Value()) {
        return std::make_shared<KNLikeObject>(dataDic);
    }

    // The entry as text; "" when the dictionary or the entry is missing.
    static std::string stringForKey(std::string_view key, const base::Value& data);
    // The entry's integer value; 0 when the dictionary or the entry is missing.
    static int64_t integerForKey(std::string_view key, const base::Value& data);

    const std::string& gidStr() const { return gidStr_; }
    void setGidStr(std::string gid);
    uint32_t likeCounts() const { return likeCounts_; }
    void setLikeCounts(uint32_t counts);
    const base::Array& likePersonList() const { return likePersonList_; }
    void setLikePersonList(base::Array list);
    // Nothing reads as 0.
    const std::optional<int64_t>& isLikeNumber() const { return isLike_; }
    int64_t isLike() const { return isLike_.value_or(0); }
    void setIsLike(std::optional<int64_t> isLike);
    const std::string& ownerId() const { return ownerId_; }
    void setOwnerId(std::string ownerId);

private:
    std::string gidStr_;
    uint32_t likeCounts_ = 0;
    base::Array likePersonList_;
    std::optional<int64_t> isLike_;
    std::string ownerId_;
};
