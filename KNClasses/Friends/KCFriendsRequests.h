#pragma once
// The friend operations that several screens share: accepting friend requests and sending them (and
// invitations to phone numbers), singly or as one batch. The caller makes one, sets onCompletion and onError,
// and calls one operation once; the reply reaches the callbacks as KCBatchRequest reads it.
//
// Main thread; the member must be signed in.

#include "KCCommon/KCBatchRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KCFriendsAcceptRequest : public KCBatchRequest {
public:
    void acceptRequestWithUid(int64_t uid);
    // One "friends.accept" call per id, in order, as one batch; nothing for none.
    void acceptBatchRequestWithUids(const std::vector<int64_t>& uids);
};

class KCFriendsAddRequest : public KCBatchRequest {
public:
    // "friends/request"; without a message no content is sent.
    void sendFriendsRequest(int64_t uid, const std::optional<std::string>& content);
    // The friend requests first, then the phone invitations, as one batch; nothing for two empty lists.
    void addFriendsBatchRequest(const std::vector<int64_t>& uids, const std::vector<std::string>& phoneNumbers);
    // The same; with a source each friend request also says where it was made ("addfriendfrom").
    void addFriendsBatchRequest(const std::vector<int64_t>& uids, const std::vector<std::string>& phoneNumbers,
                                std::string_view source);
};

// The two address-book questions after a sync, in one batch: the friends missing from the book
// ("contact/getList") and the members found in it ("contact/getFriends"). The completion gets both results.
class KCContactAssistRequest : public KCBatchRequest {
public:
    void contactAssitRequest();
};
