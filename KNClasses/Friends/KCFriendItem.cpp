/*
 * Reads a friend entry leniently: a field that is missing or of another type becomes 0 or an empty
 * string, so one odd entry does not fail a whole list.
 */
#include "KNClasses/Friends/KCFriendItem.h"

#include <charconv>

int64_t KCFriendItem::uidOf(const base::Value& entry) {
    const base::Value& id = entry.find("user_id");
    if (const auto number = id.asInt64()) {
        return *number;
    }
    if (const auto text = id.asString()) {
        int64_t value = 0;
        // The digits must fill the whole text and fit 64 bits: "123" gives 123, while "12a" and an
        // overflowing number fall through to 0.
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (error == std::errc() && end == text->data() + text->size()) {
            return value;
        }
    }
    return 0;
}

KCFriendItem KCFriendItem::itemWithDicInfo(const base::Value& entry) {
    KCFriendItem item;
    item.uid = uidOf(entry);
    item.userName = std::string(entry.find("user_name").asString().value_or(""));
    item.networkName = std::string(entry.find("network").asString().value_or(""));
    const base::Value& urls = entry.find("user_urls");
    // The entry's own address wins; "user_urls" only fills in when that is no string.
    item.headURL =
        std::string(entry.find("head_url").asString().value_or(urls.find("head_url").asString().value_or("")));
    item.flexUrl =
        std::string(entry.find("flex_url").asString().value_or(urls.find("flex_url").asString().value_or("")));
    return item;
}
