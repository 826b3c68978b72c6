/*
 * Sends the friend-relation calls, each starting from a dictionary that holds the session key of
 * the signed-in member. The special-focus request handles its own reply: it stores the list and
 * then tells its delegate. The shared-friends request passes its reply and error to the caller's
 * callbacks. The rejections go out either as one plain call or as a batch of small calls gathered
 * in requestAry().
 */
#include "KCCommon/KCFriendsRequests.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"

namespace {

base::Dictionary withSession() {
    return base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}};
}

} // namespace

KCFocusFriendsListRequest::KCFocusFriendsListRequest() {
    setAutoShowError(false);
    setOnCompletion([this](const base::Value& reply) {
        // A reply without an array leaves the stored list as it was, while an empty array is saved
        // like any other. The delegate hears of the end in both cases and is not told which it
        // was.
        if (const base::Value& list = reply["friend_list"]; list.isArray()) {
            KCDataPersistenceAssistant::saveFocusFriendsList(list);
        }
        finished();
    });
    setOnError([this](const KCError&) { finished(); });
}

void KCFocusFriendsListRequest::finished() {
    // The locked pointer keeps the delegate alive during the call; a delegate that is already gone
    // is passed over.
    if (const auto delegate = delegate_.lock()) {
        delegate->KCFocusFriendsRequestFinished();
    }
}

void KCFocusFriendsListRequest::sendFocusFriendsResuest() {
    sendQuery(withSession(), "friends/getFocusFriends");
}

KCShareFriendsListRequest::KCShareFriendsListRequest(int64_t, std::function<void(const base::Value& reply)> completion,
                                                     std::function<void(const KCError& error)> failure) {
    setAutoShowError(false);
    setOnCompletion(std::move(completion));
    setOnError(std::move(failure));
}

void KCShareFriendsListRequest::sendGetShareFriendsResuestWithUid(int64_t uid) {
    base::Dictionary params = withSession();
    params.set("pageSize", base::Value(int64_t{4999}));
    params.set("hasNetwork", base::Value(int64_t{1}));
    params.set("hasGroup", base::Value(int64_t{1}));
    params.set("head_url_switch", base::Value(int64_t{2}));
    params.set("userId", base::Value(uid));
    sendQuery(params, "friends/getSharedFriends");
}

void KCFriendsFocusRequest::FoucsRequestWithUid(int64_t uid, const std::string& misc) {
    base::Dictionary params = withSession();
    params.set("uid", base::Value(uid));
    params.set("misc", base::Value(misc));
    sendQuery(params, "friends/addFocusFriend");
}

void KCFriendsDenyRequest::denyRequestWithUid(int64_t uid) {
    base::Dictionary params = withSession();
    params.set("user_id", base::Value(uid));
    sendQuery(params, "friends/deny");
}

void KCFriendsDenyRequest::denyAllRequest() {
    sendQuery(withSession(), "friends/denyAll");
}

// Every entry is a complete call with its own session key and method name: the uids 7 and 9 become
// two "friends.deny" entries, 7 first.
void KCFriendsDenyRequest::denyBatchRequestWithUids(const std::vector<int64_t>& uids) {
    for (const int64_t uid : uids) {
        base::Dictionary call = withSession();
        call.set("user_id", base::Value(uid));
        call.set("method", base::Value("friends.deny"));
        requestAry().push_back(base::Value(std::move(call)));
    }
    sendBatchQuery();
}
