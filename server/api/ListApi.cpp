#include "server/api/ListApi.h"

#include "server/ApiError.h"
#include "server/FriendRelations.h"
#include "server/ServerState.h"
#include "server/api/FriendRelationsApi.h"

#include <algorithm>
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

// Which of a member's friends a list holds.
enum class FriendsKind { All, Online };

bool memberFlag(const base::Value& member, std::string_view key) {
    const base::Value& flag = member[key];
    return flag.asInt64().value_or(0) != 0 || flag.asBool().value_or(false);
}

// The keys a friend row reads beyond the shared row, seen from the caller; a key the row has is kept.
void addFriendKeys(const ApiCall& call, const World& world, uint64_t viewer, uint64_t uid, base::Value& entry) {
    const base::Value* record = world.member(uid);
    const base::Value& member = record ? *record : base::Value::null();
    const auto setIfAbsent = [&entry](std::string_view key, base::Value value) {
        if (!entry.contains(key))
            entry.set(std::string(key), std::move(value));
    };
    setIfAbsent("group", base::Value(std::string(member["group"].asString().value_or(""))));
    setIfAbsent("gender", base::Value(member["gender"].asInt64().value_or(0)));
    const base::Value& status = member["status"];
    setIfAbsent("status",
                base::Value(std::string(status.isDictionary() ? status["content"].asString().value_or("") : "")));
    if (const auto badge = member["vip_icon_url"].asString())
        setIfAbsent("vip_icon_url", base::Value(call.state.expandHosts(*badge)));
    int64_t shared = 0;
    for (const uint64_t other : world.friendsOf(uid))
        shared += other != viewer && world.areFriends(viewer, other) ? 1 : 0;
    setIfAbsent("shared_friends_count", base::Value(shared));
    setIfAbsent("is_online", base::Value(int64_t{memberFlag(member, "online") ? 1 : 0}));
    setIfAbsent("wap_online", base::Value(int64_t{memberFlag(member, "wap_online") ? 1 : 0}));
    setIfAbsent("is_friend", base::Value(int64_t{uid == viewer || world.areFriends(viewer, uid) ? 1 : 0}));
    setIfAbsent("already_add", base::Value(int64_t{0}));
}

// The friends of "userId" (else of the caller), in the world's order; the on-line list is the caller's own
// (the special-focus list is the relations' own call). The caller's own lists say whom they keep in special focus.
ApiRouter::Handler friendList(FriendsKind kind) {
    return [kind](ApiCall& call) -> base::Value {
        bool malformed = false;
        const int64_t page = numberParam(call, "page", malformed).value_or(1);
        // The start-up chain's friends step spells it "pageSize".
        const char* sizeKey = call.params.has("page_size") ? "page_size" : "pageSize";
        const int64_t pageSize = numberParam(call, sizeKey, malformed).value_or(ListApi::kDefaultPageSize);
        const std::optional<uint64_t> owner = call.id("userId");
        if (malformed || page < 1 || pageSize < 1 || (call.params.has("userId") && !owner))
            return errorReply(ApiError::MissingParameter, "参数错误");
        const World& world = call.state.world();
        const uint64_t uid = kind == FriendsKind::All ? owner.value_or(call.viewer()) : call.viewer();
        if (!world.member(uid))
            return errorReply(ApiError::NotFound, "用户不存在");

        std::vector<uint64_t> friends;
        for (const uint64_t id : world.friendsOf(uid)) {
            const base::Value* member = world.member(id);
            if (kind == FriendsKind::Online &&
                !(member && (memberFlag(*member, "online") || memberFlag(*member, "wap_online"))))
                continue;
            friends.push_back(id);
        }
        // The friends who are no members of the world follow, so that a long list fills its letter sections.
        for (const base::Value& extra :
             call.state.crowdedFriends() && uid == call.viewer() ? FriendRelations::extraFriends(uid) : base::ArrayView()) {
            const auto id = extra["user_id"].asInt64();
            if (!id || std::find(friends.begin(), friends.end(), static_cast<uint64_t>(*id)) != friends.end() ||
                (kind == FriendsKind::Online && !memberFlag(extra, "is_online")))
                continue;
            friends.push_back(static_cast<uint64_t>(*id));
        }
        base::Array list;
        const auto first = static_cast<uint64_t>(page - 1) * static_cast<uint64_t>(pageSize);
        for (uint64_t i = first; i < friends.size() && list.size() < static_cast<uint64_t>(pageSize); ++i) {
            if (auto row = FriendRelationsApi::friendRow(call, friends[i])) {
                if (uid == call.viewer())
                    row->set("is_friend", int64_t{1});
                addFriendKeys(call, world, call.viewer(), friends[i], *row);
                list.push_back(std::move(*row));
            }
        }
        if (uid == call.viewer())
            for (base::Value& entry : list)
                entry.set("is_focus_friend",
                          int64_t{call.state.relations().isFocus(uid, entry["user_id"].asInt64().value_or(0)) ? 1 : 0});
        base::Value reply;
        reply.set("count", friends.size());
        reply.set("friend_list", std::move(list));
        return reply;
    };
}

} // namespace

void ListApi::registerIn(ApiRouter& router) {
    router.add("friends/getFriends", ApiRouter::Access::Session, friendList(FriendsKind::All));
    router.add("friends/getOnlineFriends", ApiRouter::Access::Session, friendList(FriendsKind::Online));
}

} // namespace server
