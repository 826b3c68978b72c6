#pragma once
// The start-up chain's friends step: "friends/getFriends" for the whole list (one page of 10,000), whose rows
// are stored as the member's friends list and, those marked "is_focus_friend" 1, as the special-focus list.
// Rows that are not a friend's (no dictionary, no user id above 0) are left out, and so is whatever a reply
// holds beyond the page it was asked for. The chain goes on
// after a reply or a failure alike; a sign-in-again answer ends it here (the request calls back neither way).
//
// Not for: locating the phone or the address book, which are passed to the contacts installed before.
//
// Main thread only.

#include "KCCommon/KCBaseRequest.h"

#include <cstddef>
#include <functional>
#include <memory>

class KCFriendsRequestDelegate {
public:
    virtual ~KCFriendsRequestDelegate() = default;
    // Once the call has ended, with or without a list (not after a sign-in-again answer).
    virtual void KCFriendsRequestFinished() {}
};

class KCFriendsListRequest final : public KCBaseRequest {
public:
    static constexpr size_t kMaxFriends = 10000;

    KCFriendsListRequest();
    static bool isFriendRow(const base::Value& row);
    // `finished` once the call has ended, with or without a list.
    void setFinished(std::function<void()> finished) { finished_ = std::move(finished); }
    void setDelegate(std::weak_ptr<KCFriendsRequestDelegate> delegate) { delegate_ = std::move(delegate); }
    void sendFriendsResuest();

private:
    void storeFriends(const base::Value& reply);
    void finished();
    std::function<void()> finished_;
    std::weak_ptr<KCFriendsRequestDelegate> delegate_;
};

struct KSShellContactsWiring {
    // Installs the friends step over the contacts installed so far.
    static void install();
};
