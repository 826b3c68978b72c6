#include "server/api/HomeApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace server {

namespace {

int64_t number(const ApiCall& call, std::string_view key, int64_t fallback) {
    const std::string text = call.params.value(key);
    return text.empty() ? fallback : std::strtoll(text.c_str(), nullptr, 10);
}

base::Value statuses(ApiCall& call) {
    const uint64_t uid = call.id("userId").value_or(call.viewer());
    const World& world = call.state.world();
    if (!world.member(uid))
        return errorReply(ApiError::NotFound, "用户不存在");
    base::Array all;
    // What the member published here, newest first: statuses, and photo publishes once their closing call
    // came, with the caption of their first photo.
    const auto posted = call.state.posts().posts();
    int64_t postedId = 0;
    for (auto it = posted.rbegin(); it != posted.rend(); ++it) {
        if (it->uid != uid || (it->method != "status/set" && it->method != "photos/sendFeed"))
            continue;
        base::Value entry;
        entry.set("id", static_cast<int64_t>(posted.size()) - postedId++);
        entry.set("uid", static_cast<int64_t>(uid));
        if (it->method == "status/set") {
            entry.set("content", it->fields.value("status"));
        } else {
            const std::string qid = it->fields.value("qid");
            int64_t photos = 0;
            for (const PublishedPost& photo : posted) {
                if (photo.method != "photos/uploadbin" || photo.uid != uid || photo.fields.value("qid") != qid)
                    continue;
                ++photos;
                if (photo.fields.value("photo_id") == "0")
                    entry.set("content", photo.fields.value("caption"));
            }
            entry.set("photo_count", photos);
        }
        entry.set("comment_count", int64_t{0});
        all.push_back(std::move(entry));
    }
    std::vector<const base::Value*> own;
    for (const auto& [id, status] : world.statuses())
        if (status["uid"].asInt64() == static_cast<int64_t>(uid))
            own.push_back(&status);
    std::sort(own.begin(), own.end(), [](const base::Value* a, const base::Value* b) {
        return (*a)["time"].asInt64().value_or(0) > (*b)["time"].asInt64().value_or(0);
    });
    for (const base::Value* status : own)
        all.push_back(*status);

    const int64_t page = std::max<int64_t>(1, number(call, "page", 1));
    const int64_t pageSize = std::max<int64_t>(1, number(call, "page_size", 20));
    base::Array list;
    for (size_t i = static_cast<size_t>((page - 1) * pageSize);
         i < all.size() && list.size() < static_cast<size_t>(pageSize); ++i)
        list.push_back(all[i]);
    base::Value reply;
    reply.set("count", static_cast<int64_t>(all.size()));
    reply.set("status_list", std::move(list));
    return reply;
}

std::atomic<int> relationResult{1};

// A relation change names its member under "uid" (a number) or "uids" (decimal texts).
base::Value relation(ApiCall& call) {
    if (call.params.value("uid").empty() && call.params.value("uids").empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 uid");
    return base::Value(base::Dictionary{{"result", base::Value(int64_t{relationResult.load()})}});
}

} // namespace

void HomeApi::setRelationResult(int result) {
    relationResult = result;
}

void HomeApi::registerIn(ApiRouter& router) {
    router.add("status/gets", ApiRouter::Access::Session, statuses);
    for (const char* method : {"friends/removeFriend", "friends/addFocusFriend", "friends/delFocusFriend",
                               "friends/addToBlocklist", "friends/delFromBlocklist", "place/moveToBlacklist"})
        router.add(method, ApiRouter::Access::Session, relation);
}

} // namespace server
