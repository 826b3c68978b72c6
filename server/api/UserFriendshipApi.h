#pragma once
// Whether members are friends ("friends/areFriends"): "user_id_list_1" and "user_id_list_2" are comma lists
// read pairwise; each pair answers an entry of "friend_info_list" with "are_friends" 1 or 0.

#include "server/ApiRouter.h"

namespace server {

struct UserFriendshipApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
