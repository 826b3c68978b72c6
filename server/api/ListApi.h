#pragma once
// "friends/getFriends": a member's friends, one page at a time (page counted from 1, page_size rows), with the
// number of all of them in "count". The list the client's paged models load. "friends/getOnlineFriends" pages
// the caller's friends marked "online" (or "wap_online"). Every entry carries the keys of a friend row, seen from
// the caller.

#include "server/ApiRouter.h"

namespace server {

struct ListApi {
    static constexpr int64_t kDefaultPageSize = 10;

    static void registerIn(ApiRouter& router);
};

} // namespace server
