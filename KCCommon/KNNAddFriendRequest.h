#pragma once
// Sends a friend request: to a member by id ("friends/request", with where it was asked from) or to a contact
// known only by phone number ("contact/quasiFriendRequest"), through the background send queue or directly,
// and announces it with "sendFriendRequestNotification" (userInfo: the parameters sent). Used by the people
// card and by the friend lists, searches and home pages.
//
// Main thread only.

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kKNNSendFriendRequestNotification = "sendFriendRequestNotification";

class KNNAddFriendRequest {
public:
    static constexpr std::string_view kMemberMethod = "friends/request";
    static constexpr std::string_view kContactMethod = "contact/quasiFriendRequest";

    // The call a parameter dictionary makes: only the signed-in member's "session_key" and either "uid" (with
    // "addfriendfrom") or "phone_number"; none without both.
    struct Call {
        std::string method;
        base::Dictionary params;
    };
    static std::optional<Call> callFor(const base::Value& params);

    // Through the send queue; the queue's entry is titled "添加<user_name>为好友".
    void sendFriendRequest(const base::Value& params) { sendFriendRequest(params, true); }
    void sendFriendRequest(const base::Value& params, bool withSendQueue);

private:
    static void sendFriendRequestBySendQueue(const Call& call, const std::string& userName);
    static void sendFriendRequestWithOutQueue(const Call& call);
    base::SequenceChecker sequence_;
};
