#pragma once
// The message centre's answers to friend requests and suggestions: accept, ignore, ask back, or ask a suggested
// person. An answered request's server notice goes, the stored request keeps the answer and the tab shows it;
// an accepted requester joins the stored friends.
//
// Main thread only.

#include "KNClasses/Notifications/KNMessageNotifyHost.h"
#include "KNClasses/Notifications/KNMessageNotifyTableItemCell.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <functional>
#include <memory>

class KCError;

class KNMessageNotifyRequests final : public std::enable_shared_from_this<KNMessageNotifyRequests> {
public:
    explicit KNMessageNotifyRequests(KNMessageNotifyHost& host) : host_(host) {}

    // A row's button: 1 accept, 0 ignore, otherwise ask (a suggestion, or back to the requester).
    void confirmFriendsRequest(int action, KNMessageNotifyTableItemCell& cell);
    void acceptFriendsRequest(int64_t userId, const base::Value& record);
    void abortFriendsRequest(int64_t userId, const base::Value& record);
    void commendFriendsRequest(int64_t userId, const base::Value& record);
    void addRecommendFriend(const KNMessageNotifyTableItemPtr& item);

private:
    // Reloads the tab from the stores and shows the error's text.
    std::function<void(const KCError&)> reloadWithError();
    std::function<void(const base::Value&)> answered(const base::Value& request, int answer, bool befriends);
    // The requester joins the stored friends unless listed there already.
    static void addToFriendList(const base::Value& request);

    KNMessageNotifyHost& host_;
    base::SequenceChecker sequence_;
};
