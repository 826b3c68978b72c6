/*
 * Keeps the new-user guide's progress and held answers in memory and mirrors them to one JSON file
 * of the signed-in member. The persist calls change the memory and then rewrite the whole file,
 * while reload() throws the memory away and fills it from the file. The sending calls turn the
 * held lists into single or batch requests; only focusFriendWithUid() also drops what it sent. The
 * guide's first batch ends in firstBatchFinished() on success and on error alike, so its responder
 * is handled in one place.
 */
#include "KNClasses/Accounts/KNUserGuideMgr.h"

#include "KNClasses/Accounts/KNUserGuideItem.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCBatchRequest.h"
#include "KCCommon/KCFriendsRequests.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPagesFocusRequest.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/FileManager.h"
#include "platform/base/Json.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using Lists = KNUserGuideMgr::HeldLists;

// The lists by their names in the file.
constexpr std::array<std::pair<std::string_view, std::vector<int64_t> Lists::*>, 5> kLists{{
    {"guidedb_key_accept_requests", &Lists::acceptRequests},
    {"guidedb_key_deny_requests", &Lists::denyRequests},
    {"guidedb_key_recommend", &Lists::recommendFriends},
    {"guidedb_key_focus", &Lists::focusFriends},
    {"guidedb_key_page", &Lists::focusPages},
}};
// Kept apart from kLists because its entries are text, and the table's member pointers fit int64_t
// lists only. empty(), reload(), write() and persistWithState() therefore each treat the phone
// numbers in a step of their own.
constexpr std::string_view kQuasiKey = "guidedb_key_quasi";
constexpr std::string_view kStateKey = "guidedb_key_state";
constexpr std::string_view kDateKey = "guidedb_key_date";

// Adding skips entries already held, also ones added earlier in the same call: held {4} with given
// {5, 5} becomes {4, 5}. Removing ignores entries that are not held. When removing, `given` must
// not be the held list itself, because erase() shifts the elements the loop is walking over.
template <typename T> void merge(std::vector<T>& held, const std::vector<T>& given, bool isAdd) {
    for (const T& entry : given) {
        const auto found = std::find(held.begin(), held.end(), entry);
        if (isAdd && found == held.end()) {
            held.push_back(entry);
        } else if (!isAdd && found != held.end()) {
            held.erase(found);
        }
    }
}

} // namespace

bool KNUserGuideMgr::HeldLists::empty() const {
    return quasiFriends.empty() &&
           std::all_of(kLists.begin(), kLists.end(), [this](const auto& list) { return (this->*list.second).empty(); });
}

// The first call builds the manager, registers its test reset and reads the file, each once. The
// file read is that of the member signed in at that moment; after a change of member, reload() has
// to be called.
KNUserGuideMgr& KNUserGuideMgr::sharedInstance() {
    static base::NoDestructor<KNUserGuideMgr> manager;
    static const base::ResetRegistry::Registration reset("KNUserGuideMgr", [] { resetForTesting(); });
    static const bool loaded = (manager->reload(), true);
    (void)loaded;
    return *manager;
}

// Clears the memory only and leaves the file alone, so a later reload() brings the stored answers
// back. It also clears the two once-only flags, which lets addHoldFriends() and focusHoldPages()
// send again.
void KNUserGuideMgr::resetForTesting() {
    KNUserGuideMgr& manager = sharedInstance();
    manager.state_ = 0;
    manager.date_ = -1;
    manager.held_ = {};
    manager.whoUploadMeResult_.reset();
    manager.friendsAdded_ = false;
    manager.pagesFocused_ = false;
}

std::filesystem::path KNUserGuideMgr::filePath() {
    return KCMainUser::sharedInstance()->userDocumentPath() / "userguidedb";
}

// The fields are cleared before the file is read, so each early return leaves a guide at state 0
// with no date and nothing held, not the previous member's answers.
void KNUserGuideMgr::reload() {
    state_ = 0;
    date_ = -1;
    held_ = {};
    const auto bytes = base::AtomicFile::read(filePath());
    if (!bytes) {
        return;
    }
    const auto json = base::Json::read(std::span<const uint8_t>(*bytes));
    if (!json || !json->isDictionary()) {
        return; // a damaged file is a guide that has not started
    }
    state_ = static_cast<int32_t>((*json)[kStateKey].asInt64().value_or(0));
    const int64_t date = (*json)[kDateKey].asInt64().value_or(0);
    // A missing or zero date becomes -1, the mark for "not yet written", so the next write()
    // stamps the current time.
    date_ = date == 0 ? -1 : static_cast<int32_t>(date);
    for (const auto& [name, member] : kLists) {
        const base::Value& ids = (*json)[name];
        // A list that was empty when written has no key in the file, so a value that is not an
        // array is a normal case and gives no entries.
        for (size_t i = 0; ids.isArray() && i < ids.size(); ++i) {
            // Entries that do not read as integers are dropped; the rest keep their order.
            if (const auto id = ids[i].asInt64()) {
                (held_.*member).push_back(*id);
            }
        }
    }
    const base::Value& phones = (*json)[kQuasiKey];
    for (size_t i = 0; phones.isArray() && i < phones.size(); ++i) {
        // older files held the numbers as integers
        if (auto phone = KNUserGuideItem::phoneText(phones[i])) {
            held_.quasiFriends.push_back(std::move(*phone));
        }
    }
}

// Builds the file anew from memory each time, so a list that has become empty loses its key and
// does not keep old ids.
void KNUserGuideMgr::write() {
    base::Value file;
    file.set(std::string(kStateKey), static_cast<int64_t>(state_));
    for (const auto& [name, member] : kLists) {
        if ((held_.*member).empty()) {
            continue;
        }
        base::Array ids;
        for (const int64_t id : held_.*member) {
            ids.push_back(base::Value(id));
        }
        file.set(std::string(name), base::Value(std::move(ids)));
    }
    if (!held_.quasiFriends.empty()) {
        base::Array phones;
        for (const std::string& phone : held_.quasiFriends) {
            phones.push_back(base::Value(phone));
        }
        file.set(std::string(kQuasiKey), base::Value(std::move(phones)));
    }
    // The date is stamped on the first write only and must stay unchanged after that, because
    // needDealFocusFriend() measures its window from it.
    if (date_ == -1) {
        date_ = static_cast<int32_t>(base::Clock::currentNow());
    }
    file.set(std::string(kDateKey), static_cast<int64_t>(date_));
    const std::filesystem::path path = filePath();
    (void)base::FileManager::createDirectories(path.parent_path());
    (void)base::AtomicFile::write(path, base::Json::write(file));
}

// Writes even when nothing is held, unlike persistWithState(), so this call alone can create the
// file and start the date.
void KNUserGuideMgr::persistWithStateOnly(int32_t state) {
    sequence_.check();
    base::assertMainThread();
    state_ = state;
    write();
}

void KNUserGuideMgr::persistWithState(int32_t state, const HeldLists& ids, bool isAdd) {
    sequence_.check();
    base::assertMainThread();
    // With nothing in `ids` the state is not raised either: asking for state 3 with empty lists
    // changes neither memory nor file.
    if (ids.empty()) {
        return;
    }
    // At state 3, a call with 2 stays at 3 and a call with 4 moves to 4. This also holds when ids
    // are being removed.
    state_ = std::max(state_, state);
    for (const auto& [name, member] : kLists) {
        merge(held_.*member, ids.*member, isAdd);
    }
    merge(held_.quasiFriends, ids.quasiFriends, isAdd);
    write();
}

bool KNUserGuideMgr::needDealFocusFriend() const {
    sequence_.check();
    // The window's end is exclusive: with a date of 1000000 the answer is true up to 3591999 and
    // false from 3592000 on. The date is subtracted in 64 bits.
    return !held_.focusFriends.empty() && date_ != -1 &&
           static_cast<int64_t>(base::Clock::currentNow()) - date_ < kFocusWindow;
}

// Acts only on a person who is still held, so a second call for the same uid sends nothing. It
// does not look at the time window; needDealFocusFriend() answers that for the caller.
void KNUserGuideMgr::focusFriendWithUid(int64_t uid) {
    sequence_.check();
    base::assertMainThread();
    std::vector<int64_t>& focus = held_.focusFriends;
    const auto found = std::find(focus.begin(), focus.end(), uid);
    if (found == focus.end()) {
        return;
    }
    const auto request = std::make_shared<KCFriendsFocusRequest>();
    request->FoucsRequestWithUid(
        uid, KNActionLogManager::sharedInstance()->getMiscWithHtf(KCFriendsFocusRequest::kGuideFocusHtf));
    // The id goes as soon as the request is sent, without waiting for the reply, and the write
    // keeps it from coming back with the next reload().
    focus.erase(found);
    write();
}

void KNUserGuideMgr::setWhoUploadMeResult(const base::Value& result) {
    sequence_.check();
    // A count that is missing, unreadable or 0 clears a result kept earlier, so a stored result
    // has a count of at least 1.
    if (result["count"].asInt64().value_or(0) > 0) {
        whoUploadMeResult_ = result;
    } else {
        whoUploadMeResult_.reset();
    }
}

// The two spellings of the method serve the two ways of sending. With ids {7}, one plain query
// goes to "friends/accept"; with {7, 8}, one batch carries two entries that each name
// "friends.accept". Without ids or a session key nothing is sent.
void KNUserGuideMgr::sendAnswers(const std::vector<int64_t>& ids, std::string_view method, std::string_view dotted) {
    const std::string sessionKey = KCMainUser::sharedInstance()->sessionKey();
    if (ids.empty() || sessionKey.empty()) {
        return;
    }
    if (ids.size() == 1) {
        KCBaseRequest::create()->sendQuery(
            base::Dictionary{{"session_key", base::Value(sessionKey)}, {"user_id", base::Value(ids.front())}}, method);
        return;
    }
    auto batch = std::make_shared<KCBatchRequest>();
    for (const int64_t id : ids) {
        batch->requestAry().push_back(base::Value(base::Dictionary{
            {"method", base::Value(dotted)}, {"session_key", base::Value(sessionKey)}, {"user_id", base::Value(id)}}));
    }
    batch->sendBatchQuery();
}

// No flag guards this, and the lists stay held: each call sends whatever they contain at that
// time. Ids leave them through persistWithState() with isAdd false.
void KNUserGuideMgr::dealHoldRequests() {
    sequence_.check();
    base::assertMainThread();
    sendAnswers(held_.acceptRequests, "friends/accept", "friends.accept");
    sendAnswers(held_.denyRequests, "friends/deny", "friends.deny");
}

void KNUserGuideMgr::addHoldFriends() {
    sequence_.check();
    base::assertMainThread();
    // Returning before the flag is set means that a call with nothing held does not use up the one
    // sending; a later call with friends held still goes out.
    if (friendsAdded_ || (held_.recommendFriends.empty() && held_.quasiFriends.empty())) {
        return;
    }
    // Set before the batch is sent, not on its reply, so a second call while the first is under
    // way sends nothing.
    friendsAdded_ = true;
    const std::string sessionKey = KCMainUser::sharedInstance()->sessionKey();
    const auto log = KNActionLogManager::sharedInstance();
    auto batch = std::make_shared<KCBatchRequest>();
    // Both kinds of friend share one batch. A recommended friend is named by uid and carries a
    // "misc" log value; a contact is named by phone number and has none. One action is logged for
    // each entry.
    for (const int64_t uid : held_.recommendFriends) {
        log->addAnActionWithHtf("10454");
        batch->requestAry().push_back(
            base::Value(base::Dictionary{{"session_key", base::Value(sessionKey)},
                                         {"uid", base::Value(uid)},
                                         {"method", base::Value("friends/request")},
                                         {"misc", base::Value(log->getMiscWithHtf("10343"))}}));
    }
    for (const std::string& phone : held_.quasiFriends) {
        log->addAnActionWithHtf("10454");
        batch->requestAry().push_back(
            base::Value(base::Dictionary{{"session_key", base::Value(sessionKey)},
                                         {"phone_number", base::Value(phone)},
                                         {"method", base::Value("contact/quasiFriendRequest")}}));
    }
    batch->sendBatchQuery();
}

void KNUserGuideMgr::focusHoldPages() {
    sequence_.check();
    base::assertMainThread();
    // The same rule as in addHoldFriends(): an empty list leaves the flag unset, so pages held
    // later can still be followed.
    if (pagesFocused_ || held_.focusPages.empty()) {
        return;
    }
    pagesFocused_ = true;
    std::make_shared<KCPagesFocusRequest>()->focusPagesBatchRequest(
        held_.focusPages, KNActionLogManager::sharedInstance()->getMiscWithHtf(KCPagesFocusRequest::kGuideFocusHtf));
}

void KNUserGuideMgr::sendFirstBatch(FirstBatchResponder respond) {
    sequence_.check();
    base::assertMainThread();
    const std::string sessionKey = KCMainUser::sharedInstance()->sessionKey();
    auto batch = std::make_shared<KCBatchRequest>();
    // The order of the two entries matters: firstBatchFinished() takes reply 0 as the friend
    // requests and reply 1 as the "contact.whoUploadMe" answer.
    batch->requestAry().push_back(base::Value(base::Dictionary{{"method", base::Value("friends.getRequests")},
                                                               {"head_url_switch", base::Value(int64_t(31))},
                                                               {"page_size", base::Value("50")},
                                                               {"del_news", base::Value("1")},
                                                               {"session_key", base::Value(sessionKey)}}));
    batch->requestAry().push_back(base::Value(base::Dictionary{{"method", base::Value("contact.whoUploadMe")},
                                                               {"head_url_switch", base::Value(int64_t(31))},
                                                               {"exclude_friend", base::Value("0")},
                                                               {"exclude_friend_request", base::Value("0")},
                                                               {"validate_friend_count", base::Value("0")},
                                                               {"session_key", base::Value(sessionKey)}}));
    batch->setOnCompletion(
        [respond](const base::Value& reply) { sharedInstance().firstBatchFinished(reply, respond); });
    // An error is passed on as an empty value, so `respond` is still called, with no senders, and
    // the guide can go on.
    batch->setOnError([respond](const KCError&) { sharedInstance().firstBatchFinished(base::Value(), respond); });
    batch->sendBatchQuery();
}

void KNUserGuideMgr::firstBatchFinished(const base::Value& reply, const FirstBatchResponder& respond) {
    const base::Value requests = reply.isArray() && reply.size() > 0 ? reply[size_t(0)] : base::Value();
    // A reply with fewer than two entries leaves the whoUploadMe result as it was; only an answer
    // that arrived can replace or clear it.
    if (reply.isArray() && reply.size() > 1) {
        setWhoUploadMeResult(reply[size_t(1)]);
    }
    std::vector<base::Value> senders;
    const base::Value& list = requests["friend_apply_list"];
    // Both the count and the list must be there: a count of 0 gives no senders even if the list
    // has entries.
    if (requests["count"].asInt64().value_or(0) >= 1 && list.isArray()) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].isDictionary()) {
                senders.push_back(list[i]);
                KNActionLogManager::sharedInstance()->addAnActionWithHtf("10358");
            }
        }
    }
    // An empty responder is allowed; calling an empty std::function would throw.
    if (respond) {
        respond(std::move(senders));
    }
}
