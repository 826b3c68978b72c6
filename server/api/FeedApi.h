#pragma once
// The feed of the world (server/world/feed.json): "feed/get" pages it newest first for the caller, filtered
// by the type codes sent, by the caller's special-focus list with focus=1, in time order with order=1 (else
// in the world's own order, where cards sit among the posts), with has_more. The member the file names under
// "hostile" gets its pages instead: entries of the wrong kind, numbers as texts, nulls, a feed repeated on
// the next page, and a third page whose feed_list is no array.
//
// The single objects of the comment screen: "feed/getByIds" (feeds of the list and ones reachable only by id,
// some protected by a password or private), "blog/get" (the feed world's blogs, then those of the author's home),
// "photos/get" by pid, "photos/getPhotosWithChildId" (a child album, else an album of a member's home),
// "place/getCheckinComments" (with_pci), "place/getEvaluationComments" (with_evaluation) and
// "place/getPoiCollectionFlow". An unknown id answers 20105.
//
// Adverts: "user/getBar" answers the slot's advert of the file, else result 0; "ads/record" and "feed/read"
// are only kept (the request log holds them, signature checked as every call).

#include "server/ApiRouter.h"

#include "platform/base/Value.h"

namespace server {

struct FeedApi {
    // The feed world as the file has it.
    static const base::Value& feedWorld();
    // An object of the world's lists ("checkins", "blogs", …) whose `key` is `id`; nullptr for none.
    static const base::Value* worldObject(std::string_view list, std::string_view key, int64_t id);
    static void registerIn(ApiRouter& router);
};

} // namespace server
