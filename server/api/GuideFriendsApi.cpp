/*
 * Answers the new-user guide's calls from the session and the server's world, keeping no state of
 * its own. Accepting, denying, following and inviting are only acknowledged, so nothing here takes
 * a requester off the list once answered. The handlers are local to this file, and registerIn
 * binds each one to its method name with session access.
 */
#include "server/api/GuideFriendsApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/World.h"

namespace server {

namespace {

// Accept and deny share this handler. Only the presence of user_id is checked, not whether that
// member is among the requesters.
base::Value answerRequest(ApiCall& call) {
    if (call.params.value("user_id").empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 user_id");
    base::Value reply;
    reply.set("result", 1);
    return reply;
}

// The world's members still in the guide have these members (less themselves) waiting for an answer.
constexpr uint64_t kRequesters[] = {200000001, 200000003, 200000005};

base::Value getRequests(ApiCall& call) {
    base::Array list;
    // The session is tested before its uid is read. With no session or no account the pointer is
    // null, and the reply is an empty list with count 0, not an error.
    const WorldAccount* account = call.session ? call.state.world().accountOf(call.session->uid) : nullptr;
    if (account && account->isGuide) {
        for (const uint64_t uid : kRequesters) {
            const base::Value* member = call.state.world().member(uid);
            // When the world has all three requesters, 200000003 as caller gets the other two and
            // count 2.
            if (!member || uid == call.session->uid)
                continue;
            base::Value entry;
            entry.set("user_id", static_cast<int64_t>(uid));
            entry.set("user_name", (*member)["user_name"]);
            entry.set("head_url", call.state.expandHosts((*member)["head_url"].asString().value_or("")));
            list.push_back(std::move(entry));
        }
    }
    base::Value reply;
    // The size is read before the list is moved into the reply, since a moved-from list no longer
    // has a dependable size.
    reply.set("count", static_cast<int64_t>(list.size()));
    reply.set("friend_apply_list", base::Value(std::move(list)));
    return reply;
}

// Nobody of the world has uploaded the new member's number.
base::Value whoUploadMe(ApiCall&) {
    base::Value reply;
    reply.set("count", 0);
    reply.set("friend_list", base::Value(base::Array{}));
    return reply;
}

// The world's public pages, all recommended.
base::Value recommendPages(ApiCall& call) {
    base::Array list;
    for (const uint64_t id : call.state.world().memberIds()) {
        // Null stands for both an id that is no page and a page without a member entry, so one
        // test skips either.
        const base::Value* page = World::isPage(id) ? call.state.world().member(id) : nullptr;
        if (!page)
            continue;
        base::Value entry;
        entry.set("id", static_cast<int64_t>(id));
        entry.set("page_name", (*page)["user_name"]);
        entry.set("head_url", call.state.expandHosts((*page)["head_url"].asString().value_or("")));
        list.push_back(std::move(entry));
    }
    base::Value reply;
    reply.set("count", static_cast<int64_t>(list.size()));
    reply.set("page_list", base::Value(std::move(list)));
    return reply;
}

// A call that needs one parameter and answers {"result": 1}.
ApiRouter::Handler acknowledgeWith(std::string parameter) {
    // The name is captured by copy because the handler outlives this call, and a reference would
    // dangle.
    return [parameter](ApiCall& call) {
        if (call.params.value(parameter).empty())
            return errorReply(ApiError::MissingParameter, "缺少参数 " + parameter);
        base::Value reply;
        reply.set("result", 1);
        return reply;
    };
}

} // namespace

void GuideFriendsApi::registerIn(ApiRouter& router) {
    router.add("friends/getRequests", ApiRouter::Access::Session, getRequests);
    router.add("contact/whoUploadMe", ApiRouter::Access::Session, whoUploadMe);
    router.add("friends/accept", ApiRouter::Access::Session, answerRequest);
    router.add("friends/deny", ApiRouter::Access::Session, answerRequest);
    router.add("page/recommend", ApiRouter::Access::Session, recommendPages);
    router.add("page/becomeFan", ApiRouter::Access::Session, acknowledgeWith("page_id"));
    router.add("contact/quasiFriendRequest", ApiRouter::Access::Session, acknowledgeWith("phone_number"));
}

} // namespace server
