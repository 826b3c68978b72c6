#pragma once
// The signed calls of the address-book features, one operation per "contact/" method: the full upload of a
// signed-in member ("getUpdatedList") or of one still registering ("getFriends4Unreg"), the incremental
// upload ("incSync"), the friends found in the uploaded book ("getFriends") and whether a new sync is due
// ("need2Synchronize"). The sender sets onCompletion and onError; the upload completions first hand the reply
// and methodKey() to dealAfterSucceed().
//
// The dates these calls keep are the signed-in member's own (a device shared by two members keeps two).
//
// Main thread.

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class KCContactRequest : public KCBaseRequest {
public:
    static constexpr std::string_view kSyncDateKey = "syncDateValue";
    static constexpr std::string_view kFindFriendsDateKey = "syncFindFriendsDateValue";
    static constexpr std::string_view kNeedSyncKey = "need2Synchronize";
    static constexpr std::string_view kGetFriendsKey = "getFriends";

    KCContactRequest();

    void getUpdateList(const std::optional<std::string>& data);
    void getRecommendFriends(const std::optional<std::string>& data);
    // Keeps head_url_switch; sends no session key (the member has none yet).
    void getRecommendFriendsUnreg(const std::optional<std::string>& data);
    // Sends the date of the last answer back; shows no error itself.
    void needSync();
    void increaseAddressBookPersonsRequest(const std::optional<std::string>& data);

    // "need2Synchronize": keeps the answer's date and asks for a sync; "getFriends": notes the time.
    static void dealAfterSucceed(const base::Value& reply, std::string_view methodKey);
    // Where the reminder of a due sync leads (the sync screens); nothing before they are installed.
    static void setSyncReminder(std::function<void(int64_t result)> reminder);
    // The member's user-defaults key of a date.
    static std::string userKey(std::string_view name);

    base::Dictionary& query() { return query_; }
    const std::string& methodKey() const { return methodKey_; }

private:
    void send(std::string_view method, bool emptyFirst, const std::optional<std::string>& data,
              std::initializer_list<std::pair<const char*, const char*>> extra, bool withSession);

    base::Dictionary query_;
    std::string methodKey_;
    base::SequenceChecker sequence_;
};
