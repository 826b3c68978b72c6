#include "server/api/FeedApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"

#include "platform/base/Json.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <set>

namespace server {

namespace {

std::set<int64_t> typeCodes(const std::string& text) {
    std::set<int64_t> codes;
    for (const std::string& part : base::text::split(text, ",")) {
        if (!part.empty()) {
            codes.insert(base::text::longLongValue(part));
        }
    }
    return codes;
}

int64_t pageParam(const ApiCall& call, std::string_view key, int64_t fallback) {
    const std::string text = call.params.value(key);
    const int64_t value = text.empty() ? fallback : base::text::longLongValue(text);
    return value < 1 ? fallback : value;
}

base::Value hostilePage(const base::Value& hostile, int64_t page) {
    const base::Value& pages = hostile["pages"];
    base::Value reply;
    const auto index = static_cast<size_t>(page - 1);
    reply.set("feed_list", index < pages.size() ? pages[index] : base::Value(base::Array()));
    reply.set("has_more", index + 1 < pages.size() ? 1 : 0);
    return reply;
}

base::Value getFeed(ApiCall& call) {
    const base::Value& world = FeedApi::feedWorld();
    const int64_t page = pageParam(call, "page", 1);
    const int64_t pageSize = pageParam(call, "page_size", 15);
    const base::Value& hostile = world["hostile"];
    if (hostile["uid"].asInt64() == static_cast<int64_t>(call.viewer())) {
        return hostilePage(hostile, page);
    }
    const std::set<int64_t> codes = typeCodes(call.params.value("type"));
    std::set<int64_t> focus;
    if (call.params.value("focus") == "1") {
        for (const base::Value& uid : world["special_focus"][std::to_string(call.viewer())].asArray()) {
            focus.insert(uid.asInt64().value_or(0));
        }
    }
    std::vector<const base::Value*> feeds;
    for (const base::Value& feed : world["feeds"].asArray()) {
        if (!codes.empty() && !codes.count(feed["type"].asInt64().value_or(0))) {
            continue;
        }
        if (call.params.value("focus") == "1" && !focus.count(feed["user_id"].asInt64().value_or(0))) {
            continue;
        }
        feeds.push_back(&feed);
    }
    if (call.params.value("order") == "1") {
        std::stable_sort(feeds.begin(), feeds.end(), [](const base::Value* a, const base::Value* b) {
            return (*a)["time"].asInt64().value_or(0) > (*b)["time"].asInt64().value_or(0);
        });
    }
    base::Array list;
    const auto first = static_cast<size_t>((page - 1) * pageSize);
    for (size_t i = first; i < feeds.size() && list.size() < static_cast<size_t>(pageSize); ++i) {
        list.push_back(*feeds[i]);
    }
    base::Value reply;
    reply.set("feed_list", std::move(list));
    reply.set("has_more", first + static_cast<size_t>(pageSize) < feeds.size() ? 1 : 0);
    reply.set("count", feeds.size());
    return reply;
}

} // namespace

const base::Value& FeedApi::feedWorld() {
    static base::NoDestructor<base::Value> world([] {
        const auto& files = World::builtInFiles();
        const auto it = files.find("feed.json");
        return it == files.end() ? base::Value() : base::Json::read(it->second).value;
    }());
    return *world;
}

void FeedApi::registerIn(ApiRouter& router) {
    router.add("feed/get", ApiRouter::Access::Session, getFeed);
}

} // namespace server
