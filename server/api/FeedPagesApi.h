#pragma once
// The pages behind links in feed texts: "place/getEventPageInfo" turns a short link ("min_url") into the page
// it stands for ("pageUrl"), from the world's "feed_pages.json"; a link it does not know gets an empty
// "pageUrl", and the client opens the link itself.

#include "server/ApiRouter.h"

namespace server {

struct FeedPagesApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
