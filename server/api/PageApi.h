#pragma once
// A public page's own calls: its header ("page/getInfo" with a page_id: name, head pictures and whether the
// member follows it) and leaving its fans ("page/quitFans"). Following is "page/becomeFan" (GuideFriendsApi);
// the member follows a page after an accepted becomeFan not undone by a later accepted quitFans. "page/search"
// finds pages by a part of their name, the world's and 26 more that only the search lists.

#include "server/ApiRouter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

class ServerState;

// A mini-site: "site/getSite" (name, heads, owners and super-owners), "site/getCover" (by site_id),
// "site/follow" and "site/unfollow" (result 1); site 1 is 凯沃小站, owned by 张伟 with 赵敏 as super-owner.
struct PageApi {
    static void registerIn(ApiRouter& router);
    // Whether the viewer (anyone, without one) follows the page ("page") or mini-site ("site") of the id.
    static bool follows(ServerState& state, std::optional<uint64_t> viewer, std::string_view kind,
                        const std::string& id);
};

} // namespace server
