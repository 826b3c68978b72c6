#pragma once
// The friend-relation calls that belong to no one screen: the special-focus list (stored whole, as the
// server has it, once it is fetched), the shared friends of another member, adding one special focus, and
// rejecting friend requests one by one, in a batch ("friends.deny" calls) or all at once.
//
// Each object serves one call and may be let go right after it is sent: the request layer keeps it until its
// reply or error has been handled. Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCBatchRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KCFocusFriendsRequestDelegate {
public:
    virtual ~KCFocusFriendsRequestDelegate() = default;
    // Once the call has ended, with or without a list.
    virtual void KCFocusFriendsRequestFinished() {}
};

// "friends/getFocusFriends": a reply's "friend_list" array becomes the stored special-focus list. Sent, fire
// and forget, after a special focus was added or removed, so that the stored list follows the server's.
class KCFocusFriendsListRequest final : public KCBaseRequest {
public:
    KCFocusFriendsListRequest();
    void setDelegate(std::weak_ptr<KCFocusFriendsRequestDelegate> delegate) { delegate_ = std::move(delegate); }
    void sendFocusFriendsResuest();

private:
    void finished();
    std::weak_ptr<KCFocusFriendsRequestDelegate> delegate_;
};

// "friends/getSharedFriends" for the caller's callbacks.
class KCShareFriendsListRequest final : public KCBaseRequest {
public:
    // The uid is not kept: the send names it again.
    KCShareFriendsListRequest(int64_t uid, std::function<void(const base::Value& reply)> completion,
                              std::function<void(const KCError& error)> failure);
    void sendGetShareFriendsResuestWithUid(int64_t uid);
};

// "friends/addFocusFriend"; a common server error is shown by the request itself. The caller names the
// action-log misc of the add ("10455" of the guide).
class KCFriendsFocusRequest final : public KCBaseRequest {
public:
    static constexpr std::string_view kGuideFocusHtf = "10455";
    void FoucsRequestWithUid(int64_t uid, const std::string& misc);
};

// Rejections of friend requests. A reply with "error_code" reaches the error callback, any other the
// completion; nothing is shown by the request.
class KCFriendsDenyRequest final : public KCBatchRequest {
public:
    void denyRequestWithUid(int64_t uid);
    void denyAllRequest();
    // One "batch/run" of "friends.deny" calls in the order given; nothing is sent for none.
    void denyBatchRequestWithUids(const std::vector<int64_t>& uids);
};
