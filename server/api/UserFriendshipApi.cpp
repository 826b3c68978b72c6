/*
 * Tells for pairs of uids whether the two are friends. Both comma lists are parsed into ids, then
 * walked side by side, and the world is asked about each pair; entries keep the order of the
 * lists.
 */
#include "server/api/UserFriendshipApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/World.h"

#include <algorithm>
#include <charconv>

namespace server {

namespace {

// Keeps only parts that are whole decimal numbers fitting 64 bits; empty parts are dropped, so
// "12,x,34" gives {12, 34}.
std::vector<uint64_t> UserFriendshipApiIds(std::string_view list) {
    std::vector<uint64_t> ids;
    size_t start = 0;
    while (start <= list.size()) {
        // A missing comma is clipped to the end of the list, which makes the last part end there.
        // For "7,8" start runs 0, 2, 4, and 4 exceeds the size 3, which ends the loop.
        const size_t comma = std::min(list.find(',', start), list.size());
        const std::string_view part = list.substr(start, comma - start);
        uint64_t id = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), id);
        if (error == std::errc() && end == part.data() + part.size() && !part.empty())
            ids.push_back(id);
        start = comma + 1;
    }
    return ids;
}

base::Value areFriends(ApiCall& call) {
    const std::string first = call.params.value("user_id_list_1");
    const std::string second = call.params.value("user_id_list_2");
    if (first.empty() || second.empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 user_id_list");
    const auto a = UserFriendshipApiIds(first);
    const auto b = UserFriendshipApiIds(second);
    base::Array list;
    // The shorter list decides: three ids against two give two entries.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        base::Value entry;
        entry.set("user_id_1", static_cast<int64_t>(a[i]));
        entry.set("user_id_2", static_cast<int64_t>(b[i]));
        entry.set("are_friends", call.state.world().areFriends(a[i], b[i]) ? 1 : 0);
        list.push_back(std::move(entry));
    }
    base::Value reply;
    reply.set("friend_info_list", base::Value(std::move(list)));
    return reply;
}

} // namespace

void UserFriendshipApi::registerIn(ApiRouter& router) {
    router.add("friends/areFriends", ApiRouter::Access::Session, areFriends);
}

} // namespace server
