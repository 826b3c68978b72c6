#pragma once
// One cached feed of a feed list: the feed's id and the feed object as the server sent it, written as JSON
// text. Each cached list type has a table of its own, so each has its row class; they differ only in the
// table they name:
//
//   list type      row class
//   100, 108       KNNNewsFeedDBItem (the whole feed)
//   101            KNNFocusFeedDBItem (specially followed friends)
//   102 ... 106    KNNStatusFeedDBItem, KNNPhotoFeedDBItem, KNNLocationFeedDBItem, KNNShareFeedDBItem,
//                  KNNBlogFeedDBItem
//
// Columns "feed_id" and "json_data"; the key "pk" grows in the order the feeds were stored.

#include "core/Persistence/KSPersistenceObject.h"

#include "platform/base/NoDestructor.h"

#include <cstdint>
#include <string>

class KNNNewsFeedDBItem : public KSPersistenceObject {
public:
    KNNNewsFeedDBItem() = default;
    // initWithFeedId:data:
    KNNNewsFeedDBItem(int64_t feedId, std::string jsonData) : feedId_(feedId), jsonData_(std::move(jsonData)) {}

    static const KSPersistenceClass& recordClass();
    const KSPersistenceClass& objectClass() const override { return recordClass(); }

    int64_t feedId() const { return feedId_; }
    void setFeedId(int64_t value) { feedId_ = value; }
    const std::string& jsonData() const { return jsonData_; }
    void setJsonData(std::string value) { jsonData_ = std::move(value); }

private:
    int64_t feedId_ = 0;
    std::string jsonData_;
};

// The same row in the table of another list type, named by the class name it is given.
template <const char* Name> class KNNListFeedDBItem final : public KNNNewsFeedDBItem {
public:
    using KNNNewsFeedDBItem::KNNNewsFeedDBItem;

    static const KSPersistenceClass& recordClass() {
        static base::NoDestructor<const KSPersistenceClass> cls(
            KSPersistenceClass::of<KNNListFeedDBItem, KNNNewsFeedDBItem>(Name));
        return *cls;
    }
    const KSPersistenceClass& objectClass() const override { return recordClass(); }
};

inline constexpr char kKNNFocusFeedDBItem[] = "KNNFocusFeedDBItem";
inline constexpr char kKNNStatusFeedDBItem[] = "KNNStatusFeedDBItem";
inline constexpr char kKNNPhotoFeedDBItem[] = "KNNPhotoFeedDBItem";
inline constexpr char kKNNLocationFeedDBItem[] = "KNNLocationFeedDBItem";
inline constexpr char kKNNShareFeedDBItem[] = "KNNShareFeedDBItem";
inline constexpr char kKNNBlogFeedDBItem[] = "KNNBlogFeedDBItem";

using KNNFocusFeedDBItem = KNNListFeedDBItem<kKNNFocusFeedDBItem>;
using KNNStatusFeedDBItem = KNNListFeedDBItem<kKNNStatusFeedDBItem>;
using KNNPhotoFeedDBItem = KNNListFeedDBItem<kKNNPhotoFeedDBItem>;
using KNNLocationFeedDBItem = KNNListFeedDBItem<kKNNLocationFeedDBItem>;
using KNNShareFeedDBItem = KNNListFeedDBItem<kKNNShareFeedDBItem>;
using KNNBlogFeedDBItem = KNNListFeedDBItem<kKNNBlogFeedDBItem>;
