/*
 * Answers two views of one member out of the world's records: the full details, and a summary seen
 * from the viewer's side. Both handlers find the member through memberOfCall and stop with
 * notFound if there is none. They then copy the simple keys that exist and put an empty dictionary
 * or array where a structured part is absent, so the client finds the same shape for a sparse
 * member. The summary also draws on the friend lists and on the viewer's own relations.
 */
#include "server/api/UserApi.h"

#include "server/ApiError.h"
#include "server/FriendRelations.h"
#include "server/ServerState.h"

#include <algorithm>

namespace server {

namespace {

// A call without "uid" means the viewer. The uid is written even when no member is found, and the
// result is then null, so callers must test it before reading.
const base::Value* memberOfCall(const ApiCall& call, uint64_t& uid) {
    uid = call.id("uid").value_or(call.viewer());
    return call.state.world().member(uid);
}

base::Value notFound() {
    return errorReply(ApiError::NotFound, "用户不存在");
}

// Copies the keys that are present.
void copyKeys(const base::Value& from, base::Value& to, std::initializer_list<std::string_view> keys) {
    // A key the member lacks stays out of the reply instead of being sent as null.
    for (auto key : keys)
        if (from.contains(key))
            to.set(std::string(key), from[key]);
}

base::Value userInfo(ApiCall& call) {
    uint64_t uid = 0;
    const base::Value* member = memberOfCall(call, uid);
    if (!member)
        return notFound();
    const World& world = call.state.world();
    // A member may have no account, which leaves this null; fill_stage is then sent as 0.
    const WorldAccount* account = world.accountOf(uid);

    base::Value reply;
    reply.set("uid", uid);
    copyKeys(*member, reply,
             {"user_name", "head_url", "main_url", "large_url", "astrology", "binded_mobile", "vip_icon_url"});
    // Only the number 1 gives the male text; any other or absent value gives the female one. The
    // profile reply copies the stored gender unchanged instead.
    reply.set("gender", (*member)["gender"].asInt64().value_or(0) == 1 ? "男" : "女");
    reply.set("birth", (*member)["birth"].isDictionary() ? (*member)["birth"] : base::Value(base::Dictionary{}));
    reply.set("hometown_info",
              (*member)["hometown"].isDictionary() ? (*member)["hometown"] : base::Value(base::Dictionary{}));
    for (auto key : {"personal_info", "contact"})
        reply.set(key, (*member)[key].isDictionary() ? (*member)[key] : base::Value(base::Dictionary{}));
    for (auto key : {"university_list", "workplace_list", "college_list", "highschool_list", "junior_high_school_list",
                     "elementary_school_list"})
        reply.set(key, (*member)[key].isArray() ? (*member)[key] : base::Value(base::Array{}));
    reply.set("is_online", 0);
    reply.set("fill_stage", account ? account->fillStage : 0);
    reply.set("user_status", 0);
    reply.set("is_focuse_friend", 0);
    reply.set("prefix_url", call.state.expandHosts(std::string_view("{img}/head/")));
    return reply;
}

base::Value profileInfo(ApiCall& call) {
    uint64_t uid = 0;
    const base::Value* member = memberOfCall(call, uid);
    if (!member)
        return notFound();
    const World& world = call.state.world();
    uint64_t viewer = call.viewer();

    base::Value reply;
    reply.set("user_id", uid);
    copyKeys(*member, reply,
             {"user_name", "main_url", "head_url", "tiny_url", "is_star", "network", "gender", "vip_level", "vip_stat",
              "vip_icon_url", "new_photos"});
    const base::Value& birth = (*member)["birth"];
    // Starts empty, so a member without a birth dictionary gets {} and not null. With one, a year
    // of 1990 is sent as "1990" and an absent year as "0".
    base::Value profileBirth(base::Dictionary{});
    if (birth.isDictionary()) {
        // The profile writes the year as text.
        profileBirth.set("year", std::to_string(birth["year"].asInt64().value_or(0)));
        profileBirth.set("month", birth["month"]);
        profileBirth.set("day", birth["day"]);
    }
    reply.set("birth", profileBirth);
    reply.set("hometown_province", (*member)["hometown"]["province"]);
    reply.set("hometown_city", (*member)["hometown"]["city"]);
    reply.set("status", (*member)["status"].isDictionary() ? (*member)["status"] : base::Value(base::Dictionary{}));
    reply.set("cover_photo",
              (*member)["cover_photo"].isDictionary() ? (*member)["cover_photo"] : base::Value(base::Dictionary{}));
    const base::Value& counts = (*member)["counts"];
    // A count the member lacks is sent as 0.
    for (auto key : {"visitor_count", "blog_count", "album_count", "gossip_count"})
        reply.set(key, counts[key].asInt64().value_or(0));

    // Each friend of the member is searched for in the viewer's list, so the cost grows with the
    // product of both lengths. Friends {2, 3, 5} against a viewer's {3, 5, 9} give 2.
    auto friends = world.friendsOf(uid);
    auto viewerFriends = world.friendsOf(viewer);
    size_t common = std::count_if(friends.begin(), friends.end(), [&](uint64_t id) {
        return std::find(viewerFriends.begin(), viewerFriends.end(), id) != viewerFriends.end();
    });
    reply.set("friend_count", friends.size());
    // On the viewer's own profile both lists are the same and every friend would count as shared,
    // so 0 is sent.
    reply.set("share_friend_count", uid == viewer ? 0 : common);
    reply.set("is_friend", world.areFriends(viewer, uid) ? 1 : 0);
    // The home's menu offers what these say, so they follow the viewer's lists.
    FriendRelations& relations = call.state.relations();
    // The viewer comes first in both lookups: the flags tell whom the viewer has focused or
    // blocked, not what the member has done to the viewer.
    reply.set("is_focus_friend", relations.isFocus(viewer, uid) ? 1 : 0);
    reply.set("in_block_list", relations.holdsRow(FriendRelations::PersonList::Blocklist, viewer, uid) ? 1 : 0);
    reply.set("has_request", 0);
    reply.set("has_right", 1);
    base::Value urls;
    urls.set("main_url", (*member)["main_url"]);
    // Without a flex picture the head image stands in, so the key still carries the member's
    // picture.
    urls.set("flex_url", (*member)["flex_url"].isNull() ? (*member)["head_url"] : (*member)["flex_url"]);
    reply.set("user_urls", urls);
    return reply;
}

} // namespace

void UserApi::registerIn(ApiRouter& router) {
    router.add("user/getInfo", ApiRouter::Access::Session, userInfo);
    router.add("profile/getInfo", ApiRouter::Access::Session, profileInfo);
}

} // namespace server
