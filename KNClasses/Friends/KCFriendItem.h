#pragma once
// One friend as the lists and pickers show it, read from an entry of the server's friend list ("user_id" as a
// number or digits, "user_name", "network", "head_url" or "user_urls" {head_url, flex_url}). Not a KCUser: it
// carries only what a row needs.

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string>

struct KCFriendItem {
    int64_t uid = 0;
    std::string userName;
    std::string networkName;
    std::string headURL;
    std::string flexUrl;

    static KCFriendItem itemWithDicInfo(const base::Value& entry);
    // The user id of a friend entry, 0 when it has none.
    static int64_t uidOf(const base::Value& entry);
};

// A friend wrapped as a table row object.
class KNFriendsTableItem {
public:
    static std::shared_ptr<KNFriendsTableItem> itemWithFriendItem(KCFriendItem item) {
        auto row = std::make_shared<KNFriendsTableItem>();
        row->friendItem_ = std::move(item);
        return row;
    }
    const KCFriendItem& friendItem() const { return friendItem_; }

private:
    KCFriendItem friendItem_;
};
