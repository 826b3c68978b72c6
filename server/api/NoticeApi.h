#pragma once
// The message centre's methods: the notice list ("news/newsList": the entries of the asked sub-types newer
// than start_nid and start_time, newest first, at most page_size), the friends' birthdays
// ("news/getFriendsBirthdayList": a friend's birthday today and one in three days), reading
// ("news/readNewsBySourceId", also inside a batch) and removing ("news/removeNewsById" with news_id ids joined
// by ",", "news/removeNewsBySourceId"), the people the member may know ("news/getMayKnows", 30 of them in
// pages) and ignoring every friend request ("friends/denyAll").
//
// Every member has the same kinds of notices from the world's members, each about something the world holds: a
// friend's reply to the member's status, comments on the member's photo, blog and shared blog (the friend's newest
// comment on it in feed_comments.json, which opening it shows), likes of the member's album and shared blog, a
// friend's mention of the member in a comment on someone's photo, notices with a page of the web host (543 about
// the member's photo, 651, 657), friend requests (36, 256, 581) and location-group notices (661, 663, with id
// arrays). A kind the member has nothing for is left out. A removed notice is no longer listed. A test adds
// notices of its own with addNotice.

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
