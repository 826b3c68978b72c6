#pragma once
// Asks "friends/areFriends" whether the signed-in member and one peer are friends, without showing errors:
// onGetResult hears the first entry's "are_friends", or 1 when the answer lists nobody.
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <string_view>

class KCAreFriendsRequest : public KCBaseRequest {
public:
    using ResultCallback = std::function<void(int64_t areFriends)>;

    KCAreFriendsRequest();
    static std::shared_ptr<KCAreFriendsRequest> create() { return std::make_shared<KCAreFriendsRequest>(); }

    // The friendship value of an answer.
    static int64_t relationShipOfReply(const base::Value& reply);
    void getRelationShipByPeerId(std::string_view peerId);

    const ResultCallback& onGetResult() const { return onGetResult_; }
    void setOnGetResult(ResultCallback callback) { onGetResult_ = std::move(callback); }

private:
    ResultCallback onGetResult_;
    base::SequenceChecker sequence_;
};
