#pragma once
// Friend relations beyond the friends list: the special-focus list ("friends/getFocusFriends"), rejecting all
// friend requests ("friends/denyAll"), people search by name or id ("friends/search", 10 a page, over the members,
// their further friends and server/world/people.json), and the rows the lists share. The focus itself is changed through
// "friends/addFocusFriend" and "friends/delFocusFriend" (HomeApi), 20 at most.

#include "server/ApiRouter.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>

namespace server {

struct FriendRelationsApi {
    static constexpr int kFocusOverLimitCode = 20505;

    static void registerIn(ApiRouter& router);
    // A person as the friends lists show them (member of the world or extra friend); nothing when unknown.
    static std::optional<base::Value> friendRow(ApiCall& call, uint64_t id);
    // A focus change of the call's viewer: the refusal of the 21st, or nothing when it was made.
    static std::optional<base::Value> changeFocus(ApiCall& call);
};

} // namespace server
