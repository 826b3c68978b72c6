/*
 * Answers the settings screen mostly by replaying the log of earlier calls: fan status and
 * reminder states are worked out anew at each question, and the setters just acknowledge. Because
 * of that, a change takes effect through its log entry, and refused or faulted calls must be
 * filtered out when reading. Push tokens are the exception, as they are handed to the push queue
 * at once.
 */
#include "server/api/SettingsApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/api/FriendRelationsApi.h"
#include "server/chat/PushQueue.h"

#include "platform/base/Text.h"

#include <optional>
#include <set>

namespace server {

namespace {

// A call that ended in an error or had a fault stays in the log, so readers must ask this before
// counting it.
bool accepted(const ReceivedRequest& request) {
    return !request.fault && request.errorCode == 0;
}

base::Value isFans(ApiCall& call) {
    const std::string page = call.params.value("page_id");
    if (page.empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数page_id");
    }
    bool fan = false;
    for (const ReceivedRequest& became : call.state.log().forMethod("page/becomeFan")) {
        // One accepted call by this member for this very page is enough; other members' calls for
        // the page do not count.
        fan |= accepted(became) && became.uid == call.viewer() && became.params.value("page_id") == page;
    }
    base::Value reply;
    reply.set("result", int64_t{fan ? 1 : 0});
    return reply;
}

// The friends still reminded after the member's last accepted change; nothing while never changed.
std::optional<std::set<std::string>> remindedFriends(const ApiCall& call) {
    // Two kinds of empty: no value means the member never changed the reminders, so all are on,
    // while an empty set means all were turned off.
    std::optional<std::set<std::string>> reminded;
    for (const ReceivedRequest& set : call.state.log().forMethod("push/setFocusFriendPush")) {
        if (!accepted(set) || set.uid != call.viewer()) {
            continue;
        }
        // Starts a fresh set for each accepted call, so the last one wins: "1,2" followed by "3"
        // leaves just 3.
        reminded.emplace();
        for (const std::string& id : base::text::split(set.params.value("user_id"), ",")) {
            // Skips empty pieces, so an empty "user_id" or a stray comma adds no id.
            if (!id.empty()) {
                reminded->insert(id);
            }
        }
    }
    return reminded;
}

base::Value getFocusFriendPush(ApiCall& call) {
    const auto reminded = remindedFriends(call);
    base::Array list;
    for (const uint64_t id : call.state.relations().focusOf(call.viewer())) {
        // A friend for whom no row can be built is left out of the list.
        if (auto row = FriendRelationsApi::friendRow(call, id)) {
            // The ids in the set are text as the client sent them, so the number is turned into
            // text to compare.
            row->set("state", int64_t{!reminded || reminded->contains(std::to_string(id)) ? 1 : 0});
            list.push_back(std::move(*row));
        }
    }
    base::Value reply;
    reply.set("friend_list", base::Value(std::move(list)));
    return reply;
}

base::Value setFocusFriendPush(ApiCall& call) {
    // Tests for presence, not content: an empty "user_id" is a valid request that turns every
    // reminder off.
    if (!call.params.has("user_id")) {
        return errorReply(ApiError::MissingParameter, "缺少参数user_id");
    }
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

// A device token is 64 lower-case hexadecimal digits; it is the signed-in member's phone from now on, or nobody's.
base::Value addToken(PushQueue& pushes, ApiCall& call) {
    const std::string token = call.params.value("token");
    // Both tests are needed: the length rules out short tokens and the search rules out other
    // characters, upper-case A to F among them.
    const bool hex = token.size() == 64 && token.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!hex) {
        return errorReply(ApiError::MissingParameter, "token错误");
    }
    // One handler serves both methods, and the method name decides the owner: "push/addTokenNoReg"
    // registers the token under 0, meaning nobody.
    pushes.registerToken(call.method == "push/addToken" ? call.viewer() : 0, token);
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

} // namespace

void SettingsApi::registerIn(ApiRouter& router, PushQueue& pushes) {
    router.add("page/isFans", ApiRouter::Access::Session, isFans);
    router.add("push/getFocusFriendPush", ApiRouter::Access::Session, getFocusFriendPush);
    router.add("push/setFocusFriendPush", ApiRouter::Access::Session, setFocusFriendPush);
    // Holds the queue by reference, so the queue must outlive the handlers given to the router.
    const auto registration = [&pushes](ApiCall& call) { return addToken(pushes, call); };
    router.add("push/addToken", ApiRouter::Access::Session, registration);
    // Open, because it is called before anyone has signed in.
    router.add("push/addTokenNoReg", ApiRouter::Access::Open, registration);
}

} // namespace server
