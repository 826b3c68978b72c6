#pragma once
// The home page's lists: "status/gets" gives a member's statuses (uid or userId, else the caller's), newest
// first and paged (page from 1, page_size rows): those the member published through "status/set" on this
// stand-in, then the world's. "user/getVisitors", "photos/getAlbums", "blog/gets" and "share/gets" (type 1: the
// favourites) page the lists of home.json for the member of "uid", with "count" and "has_more". The relation methods
// (friends/removeFriend, addFocusFriend, delFocusFriend, addToBlocklist, delFromBlocklist and place/moveToBlacklist)
// answer {"result": 1}, or the result a test switched them to. "user/getInfoForPrivate" gives a member's whole
// profile (the QR card reads its head picture and work and school lists). "user/updateInfo" checks that each part
// its "type" bits name comes with its parameter (universities 1, work places 2, contact 4, birthday 8, gender 16,
// hometown 32, interests 64, the other four kinds of school 128 to 1024, present location 2048) and answers {"result":
// 1} or the switched result; the parts of a call that answered 1 show in the member's later profile replies.

#include "server/ApiRouter.h"

namespace server {

struct HomeApi {
    static void registerIn(ApiRouter& router);
    // The "result" the relation methods answer with (1 unless a test sets another).
    static void setRelationResult(int result);
    // The "result" of "user/updateInfo" (1 unless a test sets another); only a 1 saves.
    static void setUpdateInfoResult(int result);
};

} // namespace server
