/*
 * Fetches the member's friends at start-up and stores them as two lists, all friends and the
 * special-focus ones. Installing wraps the current contacts in a step that answers the friends
 * request itself and forwards the other calls. Each friends request creates a new
 * KCFriendsListRequest; a reply is stored before `finished` lets the chain go on, and an error
 * goes on without storing.
 */
#include "KNClasses/Floors/Shell/KSShellContacts.h"

#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"

#include "platform/base/NumberCast.h"
#include "platform/base/Text.h"

namespace {

// The friends step; locating and the address book go to the contacts installed before.
class KSShellContactsFriendsStep final : public KSShellContacts {
public:
    // Null is replaced by a base KSShellContacts, so the forwarding methods need no check.
    explicit KSShellContactsFriendsStep(std::shared_ptr<KSShellContacts> others)
        : others_(others ? std::move(others) : std::make_shared<KSShellContacts>()) {}

    void preLocate() override { others_->preLocate(); }
    void deregisterForAddressBookChanges() override { others_->deregisterForAddressBookChanges(); }
    void registerForAddressBookChanges() override { others_->registerForAddressBookChanges(); }
    void uploadAddressBook(std::function<void(bool uploaded)> done) override {
        others_->uploadAddressBook(std::move(done));
    }
    void sendFriendsRequest(KSStepDone done) override {
        auto request = std::make_shared<KCFriendsListRequest>();
        request->setFinished(std::move(done));
        request->sendFriendsResuest();
    }

private:
    std::shared_ptr<KSShellContacts> others_;
};

} // namespace

KCFriendsListRequest::KCFriendsListRequest() {
    setAutoShowError(false);
    // The engine keeps the request alive until its callback has run, so the callbacks need not.
    setOnCompletion([this](const base::Value& reply) {
        // Stored first, so the next step of the chain finds the new lists.
        storeFriends(reply);
        finished();
    });
    setOnError([this](const KCError&) { finished(); });
}

void KCFriendsListRequest::finished() {
    // Moved into a local before the call, so the callback can set a new one without destroying the
    // function that is running.
    if (const auto done = std::move(finished_)) {
        done();
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->KCFriendsRequestFinished();
    }
}

void KCFriendsListRequest::sendFriendsResuest() {
    base::Dictionary params{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                            {"pageSize", base::Value(static_cast<int64_t>(kMaxFriends))},
                            {"hasNetwork", base::Value(int64_t{1})},
                            {"hasGroup", base::Value(int64_t{1})},
                            {"head_url_switch", base::Value(int64_t{31})},
                            {"hasFocused", base::Value(int64_t{31})}};
    sendQuery(params, "friends/getFriends");
}

// Accepts the id as text or as a number: "42" and 42 pass, "0" and 0 do not. A number that
// integerOf cannot convert counts as 0.
bool KCFriendsListRequest::isFriendRow(const base::Value& row) {
    if (!row.isDictionary()) {
        return false;
    }
    const base::Value& id = row["user_id"];
    if (const auto text = id.asString()) {
        return base::text::longLongValue(*text) > 0;
    }
    return id.isNumber() && base::integerOf(id).value_or(0) > 0;
}

void KCFriendsListRequest::storeFriends(const base::Value& reply) {
    const base::Value& list = reply["friend_list"];
    // A reply without a list leaves the stored lists untouched, while an empty list overwrites
    // both with empty ones.
    if (!list.isArray()) {
        return;
    }
    // The list is read again at every start: only rows of a friend, and no more than one page holds.
    base::Array friends;
    base::Array focus;
    for (const base::Value& row : list.asArray()) {
        if (!isFriendRow(row)) {
            continue;
        }
        // Checked after the row test, so skipped rows do not use up the page: of 10,003 rows with
        // 2 invalid, 10,000 are kept and one is dropped. Leaving before the focus test keeps the
        // focus list a subset of the friends.
        if (friends.size() == kMaxFriends) {
            break;
        }
        if (row["is_focus_friend"].asInt64().value_or(0) == 1) {
            focus.push_back(row);
        }
        friends.push_back(row);
    }
    KCDataPersistenceAssistant::saveFocusFriendsList(base::Value(std::move(focus)));
    KCDataPersistenceAssistant::saveFriendList(base::Value(std::move(friends)));
}

// Reads the current contacts once, so those that locate and handle the address book have to be
// installed before this.
void KSShellContactsWiring::install() {
    KSShellContacts::install(std::make_shared<KSShellContactsFriendsStep>(KSShellContacts::current()));
}
