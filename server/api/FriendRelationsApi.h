#pragma once
// Friend relations beyond the friends list: the special-focus list ("friends/getFocusFriends"), rejecting all
// friend requests ("friends/denyAll"), people search by name or id ("friends/search", 10 a page, over the members,
// their further friends and server/world/people.json), the hidden-feed friends ("friends/getBanfriends" by
// offset, 20 a time; "friends/unBanfriend") and the blacklist ("friends/getBlocklist" by page; the home's
// "friends/addToBlocklist" and "friends/delFromBlocklist" keep it), the people the caller may know
// ("friends/recommend": members who are not friends with their shared friends counted, then the people of
// people.json and nearby.json), a member's card code picture on the image host ("user/getTwoDivCodeUrl"), and
// the rows the lists share. The focus itself is changed through "friends/addFocusFriend" and
// "friends/delFocusFriend" (HomeApi), 20 at most.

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
    // The viewer no longer sees this friend's feeds ("friends/banfriend"); "friends/getBanfriends" lists them.
    static void hideFeeds(ApiCall& call, uint64_t id);
    // A focus change of the call's viewer: the refusal of the 21st, or nothing when it was made.
    static std::optional<base::Value> changeFocus(ApiCall& call);
};

} // namespace server
