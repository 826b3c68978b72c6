#include "server/api/ListApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/api/FriendRelationsApi.h"

#include <cstdlib>
#include <optional>

namespace server {

namespace {

// A missing parameter gives nothing; one that is no whole number is a fault of the caller.
std::optional<int64_t> numberParam(const ApiCall& call, std::string_view key, bool& malformed) {
    const std::string text = call.params.value(key);
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0') {
        malformed = true;
        return std::nullopt;
    }
    return value;
}

// The friends of "userId" (else of the caller), in the world's order.
base::Value getFriends(ApiCall& call) {
    bool malformed = false;
    const int64_t page = numberParam(call, "page", malformed).value_or(1);
    // The start-up chain's friends step spells it "pageSize".
    const char* sizeKey = call.params.has("page_size") ? "page_size" : "pageSize";
    const int64_t pageSize = numberParam(call, sizeKey, malformed).value_or(ListApi::kDefaultPageSize);
    const std::optional<uint64_t> owner = call.id("userId");
    if (malformed || page < 1 || pageSize < 1 || (call.params.has("userId") && !owner))
        return errorReply(ApiError::MissingParameter, "参数错误");
    const World& world = call.state.world();
    const uint64_t uid = owner.value_or(call.viewer());
    if (!world.member(uid))
        return errorReply(ApiError::NotFound, "用户不存在");

    const std::vector<uint64_t> friends = world.friendsOf(uid);
    base::Array list;
    const auto first = static_cast<uint64_t>(page - 1) * static_cast<uint64_t>(pageSize);
    for (uint64_t i = first; i < friends.size() && list.size() < static_cast<uint64_t>(pageSize); ++i) {
        if (auto row = FriendRelationsApi::friendRow(call, friends[i]))
            list.push_back(std::move(*row));
    }
    // The caller's own list says whom they keep in special focus.
    if (uid == call.viewer())
        for (base::Value& entry : list)
            entry.set("is_focus_friend",
                      int64_t{call.state.relations().isFocus(uid, entry["user_id"].asInt64().value_or(0)) ? 1 : 0});
    base::Value reply;
    reply.set("count", friends.size());
    reply.set("friend_list", std::move(list));
    return reply;
}

} // namespace

void ListApi::registerIn(ApiRouter& router) {
    router.add("friends/getFriends", ApiRouter::Access::Session, getFriends);
}

} // namespace server
