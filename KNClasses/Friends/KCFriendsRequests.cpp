/*
 * Builds the parameters of the friend calls and hands them to the inherited senders. A single call
 * names its method in the second argument of sendQuery; a batch appends one dictionary per call to
 * requestAry(), each with its own "method", and then sends them all with one sendBatchQuery. The
 * batch methods append without clearing the array first, so they count on finding it empty.
 */
#include "KNClasses/Friends/KCFriendsRequests.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/Text.h"

namespace {

// The accept code and kAddMiscCode fill the "misc" of a call, while kAddCountCode is logged once
// for each friend request or phone invitation in a batch.
constexpr std::string_view kAcceptCode = "10340";
constexpr std::string_view kAddCountCode = "10454";
constexpr std::string_view kAddMiscCode = "10343";

// Read from the main user each time a call is built, so no key is kept here across a change of
// member.
base::Value sessionKey() {
    return base::Value(KCMainUser::sharedInstance()->sessionKey());
}

} // namespace

void KCFriendsAcceptRequest::acceptRequestWithUid(int64_t uid) {
    sendQuery(
        base::Dictionary{{"session_key", sessionKey()},
                         {"user_id", base::Value(uid)},
                         {"misc", base::Value(KNActionLogManager::sharedInstance()->getMiscWithHtf(kAcceptCode))}},
        "friends/accept");
}

void KCFriendsAcceptRequest::acceptBatchRequestWithUids(const std::vector<int64_t>& uids) {
    const auto log = KNActionLogManager::sharedInstance();
    for (const int64_t uid : uids) {
        requestAry().push_back(base::Value(base::Dictionary{{"misc", base::Value(log->getMiscWithHtf(kAcceptCode))},
                                                            {"session_key", sessionKey()},
                                                            {"user_id", base::Value(uid)},
                                                            {"method", base::Value("friends.accept")}}));
    }
    sendBatchQuery();
}

void KCFriendsAddRequest::sendFriendsRequest(int64_t uid, const std::optional<std::string>& content) {
    base::Dictionary params{{"session_key", sessionKey()}, {"uid", base::Value(uid)}};
    // Only a missing message leaves the key out; an empty but present one is still sent as
    // "content".
    if (content) {
        params.set("content", base::Value(*content));
    }
    sendQuery(params, "friends/request");
}

void KCFriendsAddRequest::addFriendsBatchRequest(const std::vector<int64_t>& uids,
                                                 const std::vector<std::string>& phoneNumbers) {
    // An empty source leaves "addfriendfrom" out of the calls.
    addFriendsBatchRequest(uids, phoneNumbers, {});
}

void KCFriendsAddRequest::addFriendsBatchRequest(const std::vector<int64_t>& uids,
                                                 const std::vector<std::string>& phoneNumbers,
                                                 std::string_view source) {
    // Returns before anything is logged or sent; one filled list is enough to go on.
    if (uids.empty() && phoneNumbers.empty()) {
        return;
    }
    const auto log = KNActionLogManager::sharedInstance();
    for (const int64_t uid : uids) {
        // Logged while the batch is built, not when it succeeds: 3 ids and 2 phone numbers log 5
        // actions even if the sending then fails.
        log->addAnActionWithHtf(kAddCountCode);
        base::Dictionary call{{"session_key", sessionKey()},
                              {"uid", base::Value(uid)},
                              {"method", base::Value("friends/request")},
                              {"misc", base::Value(log->getMiscWithHtf(kAddMiscCode))}};
        if (!source.empty()) {
            // A string_view need not end in a null character, so its length is passed along with
            // the pointer; a source of "abc" ends the value in "_addFriend_abc".
            call.set("addfriendfrom", base::Value(base::text::format("3G_iphone_GuideFirstPage_addFriend_%.*s",
                                                                     static_cast<int>(source.size()), source.data())));
        }
        requestAry().push_back(base::Value(std::move(call)));
    }
    // An invitation carries neither "misc" nor the source, only the number and the session.
    for (const std::string& phone : phoneNumbers) {
        log->addAnActionWithHtf(kAddCountCode);
        requestAry().push_back(base::Value(base::Dictionary{{"session_key", sessionKey()},
                                                            {"phone_number", base::Value(phone)},
                                                            {"method", base::Value("contact/quasiFriendRequest")}}));
    }
    sendBatchQuery();
}

void KCContactAssistRequest::contactAssitRequest() {
    // Both questions are queued before the one send; the paging values go as text, not as numbers.
    requestAry().push_back(base::Value(base::Dictionary{{"session_key", sessionKey()},
                                                        {"page", base::Value("1")},
                                                        {"page_size", base::Value("0")},
                                                        {"method", base::Value("contact/getList")}}));
    // The batch's own session stands for this call's.
    requestAry().push_back(base::Value(base::Dictionary{{"page", base::Value("1")},
                                                        {"page_size", base::Value("1")},
                                                        {"method", base::Value("contact/getFriends")}}));
    sendBatchQuery();
}
