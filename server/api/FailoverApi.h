#pragma once
// "mcsurl/get" on the failover host: the API bases the client may switch to, as {"mcs_url_list": [{"mcs_url":
// base}, …]} (ServerState::mcsUrls).

#include "server/ApiRouter.h"

namespace server {

struct FailoverApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
