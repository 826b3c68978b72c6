#pragma once
// Answers to friend requests as the new-user guide sends them ("friends/accept", "friends/deny", also as inner
// calls of a batch): a user_id is required; the request log keeps what was answered.

#include "server/ApiRouter.h"

namespace server {

struct GuideFriendsApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
