#pragma once
// The static map picture of a place ("lbs/getStaticMap"): "latitude" and "longitude" in millionths of a
// degree, "width", "height" and "zoom"; the reply's "static_MapUrl" names a picture on the image host. A test
// may make the replies leave the address out.

#include "server/ApiRouter.h"

namespace server {

struct StaticMapApi {
    static void registerIn(ApiRouter& router);
    static void setLeavesOutUrl(bool leavesOut);
};

} // namespace server
