/*
 * Builds the query of one contact call, sends it through the base request, and afterwards stores
 * what the reply means for the member. The operations differ in what they put into query_ before
 * send() adds the data, the extra pairs and the session key. dealAfterSucceed() is static and
 * works from the reply and a method key alone, writing dates to user defaults under keys prefixed
 * with the user id. needSync() reads one of those dates back, so both must build the key through
 * userKey().
 */
#include "KNClasses/Floors/FriendsShared/KCContactRequest.h"

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/Clock.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/UserDefaults.h"

#include <cmath>

namespace {

std::function<void(int64_t)>& contactSyncReminder() {
    static base::NoDestructor<std::function<void(int64_t)>> reminder;
    // Registered once, on the first call; a reset empties the function, and dealAfterSucceed()
    // then finds nothing to call.
    static const base::ResetRegistry::Registration reset("KCContactRequest reminder", [] { *reminder = nullptr; });
    return *reminder;
}

} // namespace

KCContactRequest::KCContactRequest() {
    query_.set("head_url_switch", base::Value(int64_t{31}));
}

std::string KCContactRequest::userKey(std::string_view name) {
    const auto uid = KCMainUser::sharedInstance()->userId();
    // For member 42 "syncDateValue" becomes "42_syncDateValue"; without a user id the prefix is 0.
    return std::to_string(uid.value_or(0)) + "_" + std::string(name);
}

void KCContactRequest::send(std::string_view method, bool emptyFirst, const std::optional<std::string>& data,
                            std::initializer_list<std::pair<const char*, const char*>> extra, bool withSession) {
    sequence_.check();
    // Emptying also drops the head_url_switch set by the constructor, so a call that needs it, or
    // anything else set earlier, must pass false.
    if (emptyFirst) {
        query_ = base::Dictionary();
    }
    if (data) {
        query_.set("data", base::Value(*data));
    }
    for (const auto& [key, value] : extra) {
        query_.set(key, base::Value(value));
    }
    if (withSession) {
        query_.set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));
    }
    sendQuery(query_, method);
}

void KCContactRequest::getUpdateList(const std::optional<std::string>& data) {
    sequence_.check();
    send("contact/getUpdatedList", true, data, {}, true);
}

void KCContactRequest::getRecommendFriends(const std::optional<std::string>& data) {
    sequence_.check();
    send("contact/getFriends", true, data, {{"page_size", "20"}, {"info_mode", "1"}, {"forward", "1"}}, true);
    methodKey_ = std::string(kGetFriendsKey);
}

void KCContactRequest::getRecommendFriendsUnreg(const std::optional<std::string>& data) {
    sequence_.check();
    send("contact/getFriends4Unreg", false, data, {{"count", "15"}, {"info_mode", "2"}}, false);
}

void KCContactRequest::needSync() {
    sequence_.check();
    methodKey_ = std::string(kNeedSyncKey);
    setAutoShowError(false);
    query_ = base::Dictionary();
    const base::Value stored = base::UserDefaults::standardUserDefaults().objectForKey(userKey(kSyncDateKey));
    if (!stored.isNull()) {
        query_.set("date", stored);
    }
    // The query was emptied above and may now hold the date, so emptyFirst has to be false here;
    // true would drop the date before sending.
    send("contact/need2Synchronize", false, std::nullopt, {}, true);
}

void KCContactRequest::increaseAddressBookPersonsRequest(const std::optional<std::string>& data) {
    sequence_.check();
    send("contact/incSync", true, data, {}, true);
}

void KCContactRequest::setSyncReminder(std::function<void(int64_t result)> reminder) {
    contactSyncReminder() = std::move(reminder);
}

void KCContactRequest::dealAfterSucceed(const base::Value& reply, std::string_view methodKey) {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    if (methodKey == kGetFriendsKey) {
        // The clock value times 1000, rounded to the nearest whole number: 12.3456 is stored as
        // 12346.
        defaults.setInteger(static_cast<int64_t>(std::llround(base::Clock::currentNow() * 1000)),
                            userKey(kFindFriendsDateKey));
    } else if (methodKey == kNeedSyncKey) {
        const int64_t result = KCFriendItem::integerOf(reply["result"]);
        // A zero result ends here: no reminder is called and the stored date stays as it was.
        if (result == 0) {
            return;
        }
        if (const auto& reminder = contactSyncReminder()) {
            reminder(result);
        }
        // Stored as the reply gave it, not converted, so needSync() sends back the same value; a
        // zero date leaves the earlier one in place.
        if (KCFriendItem::integerOf(reply["date"]) != 0) {
            defaults.setObject(reply["date"], userKey(kSyncDateKey));
        }
    }
}
