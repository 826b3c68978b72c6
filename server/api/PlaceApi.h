#pragma once
// Places around the demo coordinate (server/world/places.json): "place/preLocate" turns a point (millionths of
// a degree) into the site there and the 20 nearest places, with the number of nearby activities; "place/poiList"
// pages the places within 5 km of a point, most visited first, by `page` and `page_size`, and with `k` only
// those whose name holds it; "place/addPoi" creates a place at the point sent, listed from then on. A test may make the
// pre-location leave out "poi_list" and "info", as a server in trouble does.

#include "server/ApiRouter.h"

#include "platform/base/Value.h"

namespace server {

struct PlaceApi {
    static void registerIn(ApiRouter& router);
    static void setPreLocateIncomplete(bool incomplete);
    // The world's places, nearest to the point first (millionths of a degree).
    static base::Array placesNear(int64_t latitude, int64_t longitude);
};

} // namespace server
