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

int64_t number(const PublishedPost& post, std::string_view key) {
    return std::strtoll(post.fields.value(key).c_str(), nullptr, 10);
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

// The member's cover with its crop and effect: the latest "photos/editCover" of the member, else the world's. A
// member without a cover has empty addresses and no photo.
base::Value cover(ApiCall& call) {
    const auto uid = call.id("uid");
    if (!uid)
        return errorReply(ApiError::MissingParameter, "缺少参数 uid");
    const base::Value* member = call.state.world().member(*uid);
    const base::Value& photo = member ? (*member)["cover_photo"] : base::Value::null();
    base::Value reply;
    reply.set("img_xlarge", photo["img_origin"].asString().value_or(""));
    reply.set("img_large", photo["img_large"].asString().value_or(""));
    reply.set("photo_id", photo["photo_id"].asInt64().value_or(0));
    reply.set("x_scale", 0.046875);
    reply.set("y_scale", 0.5);
    reply.set("width_scale", 1.0);
    reply.set("height_scale", 1.0);
    reply.set("thumb_width", int64_t{70});
    reply.set("special", photo["special"].asInt64().value_or(0));
    const auto edits = call.state.posts().posts("photos/editCover");
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        if (it->uid != *uid)
            continue;
        for (const char* key : {"x_scale", "y_scale", "width_scale", "height_scale"})
            reply.set(key, std::strtod(it->fields.value(key).c_str(), nullptr));
        reply.set("special", number(*it, "special"));
        break;
    }
    return call.state.expandHosts(std::move(reply));
}

base::Value editCover(ApiCall& call) {
    if (call.params.value("pid").empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 pid");
    return base::Value(base::Dictionary{{"result", base::Value(int64_t{1})}});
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
    router.add("photos/getCover", ApiRouter::Access::Session, cover);
    router.addPublishing("photos/editCover", ApiRouter::Access::Session, editCover);
    for (const char* method : {"friends/removeFriend", "friends/addFocusFriend", "friends/delFocusFriend",
                               "friends/addToBlocklist", "friends/delFromBlocklist", "place/moveToBlacklist"})
        router.add(method, ApiRouter::Access::Session, relation);
}

} // namespace server
