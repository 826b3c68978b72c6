#pragma once
// What the new-user guide asks and answers: the member's pending friend requests ("friends/getRequests"; the
// world's new member has three), who uploaded the member's number ("contact/whoUploadMe"; nobody), and the
// answers to requests ("friends/accept", "friends/deny", with a user_id), the recommended public pages
// ("page/recommend": every page of the world), following a page ("page/becomeFan", with a page_id) and
// inviting a contact ("contact/quasiFriendRequest", with a phone_number). All also as inner calls of a batch.

#include "server/ApiRouter.h"

namespace server {

struct GuideFriendsApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
