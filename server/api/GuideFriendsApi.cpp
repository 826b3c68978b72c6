#include "server/api/GuideFriendsApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"

namespace server {

namespace {

base::Value answerRequest(ApiCall& call) {
    if (call.params.value("user_id").empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 user_id");
    base::Value reply;
    reply.set("result", 1);
    return reply;
}

} // namespace

void GuideFriendsApi::registerIn(ApiRouter& router) {
    router.add("friends/accept", ApiRouter::Access::Session, answerRequest);
    router.add("friends/deny", ApiRouter::Access::Session, answerRequest);
}

} // namespace server
