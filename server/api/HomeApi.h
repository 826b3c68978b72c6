#pragma once
// The home page's lists: "status/gets" gives a member's statuses (uid or userId, else the caller's), newest
// first and paged (page from 1, page_size rows): those the member published through "status/set" on this
// stand-in, then the world's. "user/getVisitors", "photos/getAlbums", "blog/gets" and "share/gets" (type 1: the
// favourites) page the lists of home.json for the member of "uid", with "count" and "has_more". The relation methods
// (friends/removeFriend, addFocusFriend, delFocusFriend, addToBlocklist, delFromBlocklist and place/moveToBlacklist)
// answer {"result": 1}, or the result a test switched them to. "user/getInfoForPrivate" gives what a member's
// QR card shows: the head picture and the work, university and high-school lists.

#include "server/ApiRouter.h"

namespace server {

struct HomeApi {
    static void registerIn(ApiRouter& router);
    // The "result" the relation methods answer with (1 unless a test sets another).
    static void setRelationResult(int result);
};

} // namespace server
