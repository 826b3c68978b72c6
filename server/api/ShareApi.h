#pragma once
// "share/get" and "status/get": one shared item or status of a member, by its id and its owner's uid, with
// the owner's id, name and head image; a forwarded status carries "origin", and with with_source a shared
// album its "photo_list" and a shared photo or album its "album_info". "status/set" and "share/publish": a new
// status or share of the signed-in member; what was sent stays in the request log, and the reply carries a
// fresh id.

#include "server/ApiRouter.h"

namespace server {

struct ShareApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
