#include "server/api/FriendRelationsApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"

namespace server {

namespace {

base::Value focusFriends(ApiCall& call) {
    base::Array list;
    for (const uint64_t id : call.state.relations().focusOf(call.viewer())) {
        if (auto row = FriendRelationsApi::friendRow(call, id)) {
            row->set("is_focus_friend", int64_t{1});
            list.push_back(std::move(*row));
        }
    }
    base::Value reply;
    reply.set("count", static_cast<int64_t>(list.size()));
    reply.set("friend_list", base::Value(std::move(list)));
    return reply;
}

base::Value denyAll(ApiCall&) {
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

} // namespace

std::optional<base::Value> FriendRelationsApi::friendRow(ApiCall& call, uint64_t id) {
    if (const base::Value* member = call.state.world().member(id)) {
        base::Value entry;
        entry.set("user_id", id);
        entry.set("user_name", (*member)["user_name"]);
        entry.set("head_url", call.state.expandHosts((*member)["head_url"]));
        const base::Value& network = (*member)["network"];
        entry.set("network", network.isArray() && !network.asArray().empty() ? network.asArray().front() : "");
        return entry;
    }
    if (const base::Value* extra = FriendRelations::extraFriend(id)) {
        return call.state.expandHosts(*extra);
    }
    return std::nullopt;
}

std::optional<base::Value> FriendRelationsApi::changeFocus(ApiCall& call) {
    const auto uid = call.id("uid");
    if (!uid) {
        return std::nullopt;
    }
    if (call.method == "friends/delFocusFriend") {
        call.state.relations().removeFocus(call.viewer(), *uid);
    } else if (!call.state.relations().addFocus(call.viewer(), *uid)) {
        return errorReply(kFocusOverLimitCode, "特别关注人数已达上限");
    }
    return std::nullopt;
}

void FriendRelationsApi::registerIn(ApiRouter& router) {
    router.add("friends/getFocusFriends", ApiRouter::Access::Session, focusFriends);
    router.add("friends/denyAll", ApiRouter::Access::Session, denyAll);
}

} // namespace server
