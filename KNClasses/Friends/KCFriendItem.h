#pragma once
// One friend as the pickers and lists show it, read from the API's friend record. Not a KCUser: it carries
// only what a row needs.

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string>

class KCFriendItem {
public:
    // "user_id" (number or digits), "user_name", "head_url" (or the first address of "user_urls"), "flex_url",
    // "network".
    static std::shared_ptr<KCFriendItem> itemWithDicInfo(const base::Value& info);
    // The user id of a friend record, 0 when it has none.
    static int64_t uidOf(const base::Value& info);

    int64_t uid = 0;
    std::string userName;
    std::string headURL;
    std::string flexUrl;
    std::string networkName;
};

using KCFriendItemPtr = std::shared_ptr<KCFriendItem>;

// A friend wrapped as a table row object.
class KNFriendsTableItem {
public:
    static std::shared_ptr<KNFriendsTableItem> itemWithFriendItem(KCFriendItemPtr item) {
        auto row = std::make_shared<KNFriendsTableItem>();
        row->friendItem_ = std::move(item);
        return row;
    }
    const KCFriendItemPtr& friendItem() const { return friendItem_; }

private:
    KCFriendItemPtr friendItem_;
};
