/*
 * Turns one friend entry of a server reply or stored list into a KCFriendItem, with empty text for
 * missing strings.
 */
#include "KNClasses/Chat/Home/KCFriendItem.h"

#include <cstdlib>

KCFriendItem KCFriendItem::itemWithDicInfo(const base::Value& entry) {
    KCFriendItem item;
    const base::Value& id = entry.find("user_id");
    if (const auto number = id.asInt64()) {
        item.uid = *number;
    } else if (const auto text = id.asString()) {
        // The id may come as a number or as text; text without leading digits gives 0.
        item.uid = std::strtoll(std::string(*text).c_str(), nullptr, 10);
    }
    item.userName = std::string(entry.find("user_name").asString().value_or(""));
    item.networkName = std::string(entry.find("network").asString().value_or(""));
    const base::Value& urls = entry.find("user_urls");
    // The entry's own head_url wins over the one inside user_urls.
    item.headURL =
        std::string(entry.find("head_url").asString().value_or(urls.find("head_url").asString().value_or("")));
    item.flexUrl = std::string(urls.find("flex_url").asString().value_or(""));
    return item;
}
