#pragma once
// "share/get" and "status/get": one shared item or status of a member, by its id and its owner's uid, with
// the owner's name and head image.

#include "server/ApiRouter.h"

namespace server {

struct ShareApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
