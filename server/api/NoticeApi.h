#pragma once
// The message centre's methods: the notice list ("news/newsList": the entries of the asked sub-types newer
// than start_nid and start_time, newest first, at most page_size), the friends' birthdays
// ("news/getFriendsBirthdayList": a friend's birthday today and one in three days), reading
// ("news/readNewsBySourceId", also inside a batch) and removing ("news/removeNewsById" with news_id ids joined
// by ",", "news/removeNewsBySourceId"), the people the member may know ("news/getMayKnows", 30 of them in
// pages) and ignoring every friend request ("friends/denyAll").
//
// Every member has the same kinds of notices from the world's members: replies, mentions, shares, likes,
// notices with a page (543, 651, 657), friend requests (36, 256, 581) and location-group notices (661, 663,
// with id arrays). A removed notice is no longer listed. A test adds notices of its own with addNotice.

#include "server/ApiRouter.h"

#include "platform/base/Value.h"

#include <cstdint>

namespace server {

struct NoticeApi {
    static void registerIn(ApiRouter& router);
    // A further entry of the member's list, as the server sends it (its "id" and "time" decide its place).
    static void addNotice(uint64_t member, base::Value entry);
    // The built-in notices of a member (the world's other members as senders), newest first.
    static base::Array worldNotices(const ServerState& state, uint64_t member);
};

} // namespace server
