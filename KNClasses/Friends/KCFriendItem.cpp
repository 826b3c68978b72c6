#include "KNClasses/Friends/KCFriendItem.h"

#include <charconv>

int64_t KCFriendItem::uidOf(const base::Value& info) {
    const base::Value& id = info.find("user_id");
    if (const auto number = id.asInt64()) {
        return *number;
    }
    if (const auto text = id.asString()) {
        int64_t value = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        if (error == std::errc() && end == text->data() + text->size()) {
            return value;
        }
    }
    return 0;
}

std::shared_ptr<KCFriendItem> KCFriendItem::itemWithDicInfo(const base::Value& info) {
    auto item = std::make_shared<KCFriendItem>();
    if (!info.isDictionary()) {
        return item;
    }
    item->uid = uidOf(info);
    item->userName = std::string(info.find("user_name").asString().value_or(""));
    item->headURL = std::string(info.find("head_url").asString().value_or(""));
    const base::Value& urls = info.find("user_urls");
    if (urls.isDictionary() || urls.isArray()) {
        // The record's own head address list wins where the server sends one.
        const base::Value& first =
            urls.isArray() && !urls.asArray().empty() ? urls.asArray().front() : urls.find("head_url");
        if (const auto url = first.asString(); url && !url->empty()) {
            item->headURL = std::string(*url);
        }
    }
    item->flexUrl = std::string(info.find("flex_url").asString().value_or(""));
    item->networkName = std::string(info.find("network").asString().value_or(""));
    return item;
}
