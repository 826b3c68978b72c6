/*
 * Answers the publishing calls by checking that the needed parameters are there and handing out a
 * fresh item id; the content itself is not stored by these handlers. The mention lists are built
 * from the world's members and friendships, as seen by the calling member. Publishing methods are
 * registered through addPublishing and the queries through add, so a new method has to pick the
 * right one.
 */
#include "server/api/PublishApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

namespace {

// The reply of a call that names all of `required`, else the missing-parameter error.
base::Value publishedWith(ApiCall& call, std::span<const std::string_view> required) {
    // An empty value counts as missing, and the first gap ends the check: "blog/add" with neither
    // parameter reports "title", the first in its list.
    for (std::string_view key : required) {
        if (call.params.value(key).empty()) {
            return errorReply(ApiError::MissingParameter, "缺少参数 " + std::string(key));
        }
    }
    // Taken after the checks, so a refused call uses up no id.
    const uint64_t id = call.state.posts().nextId(PostStore::IdRange::Items);
    return base::Value(
        base::Dictionary{{"result", base::Value(int64_t{1})}, {"id", base::Value(static_cast<int64_t>(id))}});
}

// A person as the mention lists give one.
base::Value personEntry(const ApiCall& call, uint64_t uid, const base::Value& member) {
    // Shared by the friend lists, so a field changed here changes in both "at_list" and
    // "friend_list".
    base::Value entry;
    entry.set("user_id", uid);
    entry.set("user_name", member["user_name"]);
    entry.set("head_url", call.state.expandHosts(member["head_url"]));
    const base::Value& network = member["network"];
    // The first network stands for the member; without any, the field is still sent, as an empty
    // text.
    entry.set("network", network.isArray() && !network.asArray().empty() ? network.asArray().front() : "");
    return entry;
}

// A page is an ordinary member record marked by this network name, which may stand anywhere among
// its networks.
bool isPage(const base::Value& member) {
    for (const base::Value& network : member["network"].asArray())
        if (network.asString() == std::optional<std::string_view>("公共主页"))
            return true;
    return false;
}

// The caller's friends, most mentioned first: the world keeps them in that order.
base::Value frequentMentions(ApiCall& call) {
    const World& world = call.state.world();
    base::Array list;
    // Keeps the order friendsOf gives. An id without a member record is skipped, so the list can
    // be shorter than the friendships.
    for (uint64_t uid : world.friendsOf(call.viewer()))
        if (const base::Value* member = world.member(uid))
            list.push_back(personEntry(call, uid, *member));
    base::Value reply;
    reply.set("at_list", std::move(list));
    return reply;
}

// The friends the caller shares with "userId".
base::Value sharedFriends(ApiCall& call) {
    const std::optional<uint64_t> other = call.id("userId");
    if (!other)
        return errorReply(ApiError::MissingParameter, "缺少参数 userId");
    const World& world = call.state.world();
    base::Array list;
    // Walks the caller's friends and keeps those who are also friends with the other member, so
    // the rows follow the caller's order.
    for (uint64_t uid : world.friendsOf(call.viewer()))
        if (const base::Value* member = world.member(uid); member && world.areFriends(uid, *other))
            list.push_back(personEntry(call, uid, *member));
    base::Value reply;
    // Has to come before the next line, which moves the list away.
    reply.set("count", list.size());
    reply.set("friend_list", std::move(list));
    return reply;
}

// The public pages of the world, which every member follows.
base::Value followedPages(ApiCall& call) {
    const World& world = call.state.world();
    base::Array list;
    // Goes through every member of the world, since pages have no index of their own here.
    for (uint64_t uid : world.memberIds()) {
        const base::Value* member = world.member(uid);
        if (!member || !isPage(*member))
            continue;
        base::Value page;
        page.set("id", uid);
        // Pages use their own keys, "id" and "page_name", where personEntry writes "user_id" and
        // "user_name".
        page.set("page_name", (*member)["user_name"]);
        page.set("head_url", call.state.expandHosts((*member)["head_url"]));
        list.push_back(std::move(page));
    }
    base::Value reply;
    reply.set("page_list", std::move(list));
    return reply;
}

// Mini-site items carry no comments in the world.
base::Value siteCommentCount(ApiCall& call) {
    // The id has to be present but is not looked up, so an unknown item also gets a zero count.
    if (call.params.value("ugc_id").empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 ugc_id");
    return base::Value(
        base::Dictionary{{"count", base::Value(int64_t{0})}, {"comment_list", base::Value(base::Array{})}});
}

// Who may be mentioned on an album, photo or blog: everybody (0) in the world.
base::Value privacyLevel(ApiCall& call) {
    // Both parameters must be present, though neither affects the answer.
    if (call.params.value("id").empty() || call.params.value("owner_id").empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 id 或 owner_id");
    return base::Value(base::Dictionary{{"privacy_level", base::Value(int64_t{0})}});
}

base::Value publishLink(ApiCall& call) {
    // The span points into a temporary array, which lives until publishedWith has returned;
    // publishedWith must not keep it.
    return publishedWith(call, std::array<std::string_view, 1>{"url"});
}

base::Value checkIn(ApiCall& call) {
    return publishedWith(call, std::array<std::string_view, 1>{"pid"});
}

base::Value checkInByLatLon(ApiCall& call) {
    // Presence is all that is checked: the coordinates are not parsed, so any non-empty text
    // passes.
    return publishedWith(call, std::array<std::string_view, 2>{"lat_gps", "lon_gps"});
}

// A friend request names the member or, for an address-book contact, the phone number.
base::Value friendRequest(ApiCall& call) {
    // With a uid the check passes at once. Without one the phone number becomes the required
    // parameter, so a call with neither is told that "phone_number" is missing.
    return publishedWith(call,
                         std::array<std::string_view, 1>{call.params.value("uid").empty() ? "phone_number" : "uid"});
}

} // namespace

// Calls whose check is just a fixed list of parameters go in the table; those needing a choice or
// a different reply get a function of their own.
void PublishApi::registerIn(ApiRouter& router) {
    router.addPublishing("share/publishLink", ApiRouter::Access::Session, publishLink);
    router.addPublishing("place/checkin", ApiRouter::Access::Session, checkIn);
    router.addPublishing("place/checkinByLatLon", ApiRouter::Access::Session, checkInByLatLon);
    // Each with what it cannot do without.
    const std::pair<const char*, std::vector<std::string_view>> plain[] = {
        {"place/addEvaluation", {"content"}},
        {"place/wantTo", {}},
        {"place/recommend", {"content"}},
        {"blog/add", {"title", "content"}},
        {"site/addComment", {"content", "ugc_id"}},
        {"site/entryShare", {}},
        {"site/postShare", {}},
        {"site/entryCollection", {}},
    };
    // Each handler copies its keys, because the table is gone once this function returns; the
    // views inside point to string literals, which last. An empty list, as for "place/wantTo",
    // means the call publishes whatever it carries.
    for (const auto& [method, keys] : plain) {
        router.addPublishing(method, ApiRouter::Access::Session,
                             [keys = keys](ApiCall& call) { return publishedWith(call, keys); });
    }
    router.addPublishing("friends/request", ApiRouter::Access::Session, friendRequest);
    router.add("site/getComments", ApiRouter::Access::Session, siteCommentCount);
    // Albums, photos and blogs share one handler, as the reply is the same for them.
    router.add("photos/privacy", ApiRouter::Access::Session, privacyLevel);
    router.add("blog/privacy", ApiRouter::Access::Session, privacyLevel);
    router.add("at/getFreqAtFriends", ApiRouter::Access::Session, frequentMentions);
    router.add("friends/getSharedFriends", ApiRouter::Access::Session, sharedFriends);
    router.add("page/getList", ApiRouter::Access::Session, followedPages);
}

} // namespace server
