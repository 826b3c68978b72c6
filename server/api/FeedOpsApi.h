#pragma once
// The operations a member does on feeds: "like/addUser" and "like/removeUser" (by gid_str, once per member),
// "like/getUsers" (the members who like a gid, newest first), the location-based groups at a place in whole
// degrees ("lbsgroup/getGroupIDsByLocation"; joining one is the group store's). What
// members did is kept for the life of the server, so a re-read shows it.

#include "server/ApiRouter.h"

namespace server {

struct FeedOpsApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
