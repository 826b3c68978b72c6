#pragma once
// "user/getInfo" (a member's details) and "profile/getInfo" (a member's summary as the viewer sees it: friend
// flags, the viewer's special focus and blocklist as they stand, counts, friends in common). Both answer every part
// whatever the type mask asks for.

#include "server/ApiRouter.h"

namespace server {

struct UserApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
