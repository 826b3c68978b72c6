#pragma once
// One friend as the rows show it, read from an entry of the server's friend list (user_id, user_name,
// network, head_url, user_urls {head_url, flex_url}).

#include "platform/base/Value.h"

#include <cstdint>
#include <string>

struct KCFriendItem {
    int64_t uid = 0;
    std::string userName;
    std::string networkName;
    std::string headURL;
    std::string flexUrl;

    static KCFriendItem itemWithDicInfo(const base::Value& entry);
};
