#pragma once
// A public page's own calls: its header ("page/getInfo" with a page_id: name, head pictures and whether the
// member follows it) and leaving its fans ("page/quitFans"). Following is "page/becomeFan" (GuideFriendsApi);
// the member follows a page after an accepted becomeFan not undone by a later accepted quitFans.

#include "server/ApiRouter.h"

namespace server {

struct PageApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
