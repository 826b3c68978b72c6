#include "server/ServerState.h"

namespace server {

void ServerState::setCompressReplies(bool compress) {
    std::lock_guard lock(mutex_);
    compressReplies_ = compress;
}

bool ServerState::compressReplies() const {
    std::lock_guard lock(mutex_);
    return compressReplies_;
}

void ServerState::setMcsUrls(std::vector<std::string> urls) {
    std::lock_guard lock(mutex_);
    mcsUrls_ = std::move(urls);
}

std::vector<std::string> ServerState::mcsUrls() const {
    std::lock_guard lock(mutex_);
    if (mcsUrls_.empty())
        return {apiBase_ + "/api"};
    return mcsUrls_;
}

void ServerState::setHosts(std::string apiBase, std::string imageBase, std::string webBase) {
    std::lock_guard lock(mutex_);
    apiBase_ = std::move(apiBase);
    imageBase_ = std::move(imageBase);
    webBase_ = std::move(webBase);
}

std::string ServerState::apiBaseUrl() const {
    std::lock_guard lock(mutex_);
    return apiBase_ + "/api";
}

std::string ServerState::expandHosts(std::string_view text) const {
    static constexpr std::string_view img = "{img}";
    static constexpr std::string_view web = "{web}";
    std::lock_guard lock(mutex_);
    if (text.starts_with(img))
        return imageBase_ + std::string(text.substr(img.size()));
    if (text.starts_with(web))
        return webBase_ + std::string(text.substr(web.size()));
    return std::string(text);
}

base::Value ServerState::expandHosts(const base::Value& value) const {
    switch (value.kind()) {
    case base::Value::Kind::String:
        return expandHosts(*value.asString());
    case base::Value::Kind::Array: {
        base::Array items;
        for (const auto& item : value.asArray())
            items.push_back(expandHosts(item));
        return items;
    }
    case base::Value::Kind::Dictionary: {
        base::Dictionary entries;
        for (const auto& [key, item] : value.asDictionary())
            entries.set(key, expandHosts(item));
        return entries;
    }
    default:
        return value;
    }
}

} // namespace server
