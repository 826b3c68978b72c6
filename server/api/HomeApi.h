#pragma once
// The home page's lists: "status/gets" gives a member's statuses (userId, else the caller's), newest first and
// paged (page from 1, page_size rows): those the member published through "status/set" on this stand-in, then
// the world's.

#include "server/ApiRouter.h"

namespace server {

struct HomeApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
