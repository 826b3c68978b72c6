#pragma once
// The publisher's methods that "status/set" and the photo uploads do not cover: "share/publishLink" (a link
// share with its url), "place/checkin" (a check-in at a place id) and "place/checkinByLatLon" (a check-in at a
// position). Each publishes once per call, keeps what was sent in the request log and answers a fresh id.
// The other editors' methods, each refusing a call without what it cannot do without: "place/addEvaluation",
// "place/wantTo", "place/recommend", "friends/request", "blog/add",
// "site/entryShare", "site/postShare", "site/entryCollection" and "site/addComment". "site/getComments" counts
// a mini-site item's comments; "photos/privacy" and "blog/privacy" answer
// who may be mentioned (everybody). The mention lists: "at/getFreqAtFriends" (the caller's friends as at_list),
// "friends/getSharedFriends" (the friends the caller shares with userId) and "page/getList" (the world's public pages).

#include "server/ApiRouter.h"

namespace server {

struct PublishApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
