// The message centre's lists in the per-user store: adding, merging, deleting, the newest time and id, the
// marking rules and the answers to friend requests.

#include "tests/KCCommon/DataPersistenceFixture.h"
#include "tests/support/ClientReset.h"

#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using base::Array;
using base::Dictionary;
using base::Value;

// Gives the tests direct access to the list files, so they can check what was saved, or whether
// anything was saved, without asking the store.
class KCDataPersistenceNoticesTest : public testsupport::DataPersistenceFixture {
protected:
    // The file's identity: every save replaces the file, so a new inode means it was written.
    static ino_t inode(const std::filesystem::path& file) {
        struct stat info {};
        // A missing file yields 0, so two equal readings prove an untouched file just where the
        // file is known to exist.
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    }
    std::filesystem::path replyFile() const { return userFolder() / "messageList.dat"; }
    std::filesystem::path tipsFile() const { return userFolder() / "tipsList.dat"; }
    std::filesystem::path requestFile() const { return userFolder() / "friendRequestList.dat"; }
};

// A notice about one object by one user.
Value notice(int64_t id, int64_t sourceId, int64_t user, int64_t time = 0) {
    // The ids are stored as plain numbers, the form a notice has before it is merged; merging
    // turns id and the user fields into arrays.
    Dictionary record{{"id", Value(id)},
                      {"type", Value(int64_t{16})},
                      {"source_id", Value(sourceId)},
                      {"user_id", Value(user)},
                      {"user_name", Value("user " + std::to_string(user))},
                      {"head_url", Value("http://img/" + std::to_string(user))},
                      {"latest", Value(int64_t{1})},
                      {"processed", Value(int64_t{0})}};
    // A time of 0 leaves the key out, so such a notice has no time at all instead of a very old
    // one.
    if (time != 0) {
        record.set("time", Value(time));
    }
    return Value(std::move(record));
}

// Changes its by-value parameter and hands it back, so calls can be nested to set several keys in
// one expression.
Value with(Value record, std::string key, Value value) {
    record.set(std::move(key), std::move(value));
    return record;
}

Value without(Value record, std::string_view key) {
    record.erase(key);
    return record;
}

// userId is a Value because stored requests name their user either as a number or as an array.
// Entries in extra are set last and so replace the defaults, for example "latest" 0 over 1. The id
// is 900 for each request, so tests that match by id must override it.
Value request(Value userId, Dictionary extra = {}) {
    Dictionary record{{"id", Value(int64_t{900})}, {"user_id", std::move(userId)}, {"latest", Value(int64_t{1})}};
    for (const auto& [key, value] : extra) {
        record.set(key, value);
    }
    return Value(std::move(record));
}

Value ids(std::initializer_list<int64_t> values) {
    Array array;
    for (auto v : values) {
        array.emplace_back(v);
    }
    return Value(std::move(array));
}

// ----- Adding and merging

TEST_F(KCDataPersistenceNoticesTest, TheHundredAndFirstNoticePushesTheOldestOut) {
    for (int64_t i = 1; i <= 101; ++i) {
        // Source ids 1001 to 1101 are all different, so no notice merges with another and each
        // adds an entry.
        Store::addOneReplyMessage(notice(i, 1000 + i, 7, 1400000000000 + i));
    }
    const Value list = Store::getReplyMessageList();
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list[0]["id"], Value(int64_t{101}));
    // Notice 1 was pushed out: with the newest first and 100 kept, index 99 holds notice 2.
    EXPECT_EQ(list[99]["id"], Value(int64_t{2}));
    // The counter counts notices added, not notices kept, so it passes the length of the list.
    EXPECT_EQ(Store::getUnreadReplyMessageNumber(), 101);
    EXPECT_EQ(Store::getLastMessageTimestamp(), "1400000000101");
    // The in-memory list is cut together with the file.
    EXPECT_EQ(Store::sharedInstance()->replyList().size(), 100u);

    // Merging into a stored notice changes neither the length, nor the counter, nor the stored time.
    Store::addOneReplyMessage(notice(500, 1050, 8, 1400000009999));
    EXPECT_EQ(Store::getReplyMessageList().size(), 100u);
    EXPECT_EQ(Store::getUnreadReplyMessageNumber(), 101);
    EXPECT_EQ(Store::getLastMessageTimestamp(), "1400000000101");
    const Value merged = Store::getReplyMessageList()[0];
    // Source 1050 belongs to notice 50, which sat in the middle of the list; merging has moved it
    // to the front and given it the new time, although the separately stored newest time stayed as
    // it was.
    EXPECT_EQ(merged["source_id"], Value(int64_t{1050}));
    EXPECT_EQ(merged["time"], Value(int64_t{1400000009999}));
}

TEST_F(KCDataPersistenceNoticesTest, MergingKeepsTheFiveNewestUsersOnceEachNewestFirst) {
    // A second notice with another source is there to show that merging moves and changes just the
    // matching one.
    Store::saveReplyMessageList(Value(Array{notice(1, 77, 201), notice(2, 88, 300)}));
    for (int64_t user = 202; user <= 206; ++user) {
        ASSERT_TRUE(Store::mergeReplyMessageListbySourceId(notice(user, 77, user)));
    }
    Value merged = Store::getReplyMessageList()[0];
    // Six users have taken part, 201 to 206. Each merge puts its user in front and the list is cut
    // at five, so 201, the earliest, is gone.
    EXPECT_EQ(merged["user_id"], ids({206, 205, 204, 203, 202}));
    EXPECT_EQ(merged["user_name"][0], Value("user 206"));
    // Names and pictures are cut and ordered along with the user ids, so index 4 still belongs to
    // user 202 in all three arrays.
    EXPECT_EQ(merged["head_url"][4], Value("http://img/202"));
    EXPECT_EQ(merged["user_count"], Value(int64_t{5}));
    // Notice ids are not cut with the users: all six stay, down to the original 1, so that the
    // merged record can still be found by each of them.
    EXPECT_EQ(merged["id"], ids({206, 205, 204, 203, 202, 1}));

    // A user already there moves to the front instead of appearing twice.
    Store::saveReplyMessageList(Value(Array{notice(2, 88, 300), with(merged, "processed", Value(int64_t{1}))}));
    ASSERT_TRUE(Store::mergeReplyMessageListbySourceId(notice(7, 77, 204)));
    merged = Store::getReplyMessageList()[0];
    // User 204 was third from the front and moves to the start; the others keep their order and
    // the count stays at five.
    EXPECT_EQ(merged["user_id"], ids({204, 206, 205, 203, 202}));
    EXPECT_EQ(merged["user_name"], Value(Array{Value("user 204"), Value("user 206"), Value("user 205"),
                                               Value("user 203"), Value("user 202")}));
    // The record was saved as handled, and the new notice in it makes it unhandled again.
    EXPECT_EQ(merged["processed"], Value(int64_t{0}));
    // The merged record was saved in second place, so this shows that merging moved it in front of
    // source 88.
    EXPECT_EQ(Store::getReplyMessageList()[1]["source_id"], Value(int64_t{88}));
}

// A filing keeps each list it read; a merge that saves must be seen by the next one, and another member's
// lists are his own.
TEST_F(KCDataPersistenceNoticesTest, WhileListsAreReadOnceMergesSeeEachOtherAndEachMemberHisOwn) {
    Store::saveReplyMessageList(Value(Array{notice(1, 77, 201)}));
    const int64_t other = freshUserId();
    {
        // The lists are held for as long as this object lives, so the block marks exactly the span
        // in which reads may be answered without the file.
        const Store::NoticeListsReadOnce readOnce;
        ASSERT_TRUE(Store::mergeReplyMessageListbySourceId(notice(2, 77, 202)));
        // Would lose user 202 if it worked on the list as first read instead of on the result of
        // the merge above.
        ASSERT_TRUE(Store::mergeReplyMessageListbySourceId(notice(3, 77, 203)));
        signIn(other);
        // The new member has no list, so there is nothing to merge into. A held list that was not
        // tied to its member would wrongly match source 77.
        EXPECT_FALSE(Store::mergeReplyMessageListbySourceId(notice(4, 77, 204)));
        EXPECT_TRUE(Store::getReplyMessageList().isNull());
        // Back to the first member before the object goes, so the check of his file after the
        // block uses his folder.
        signIn(userId);
    }
    // Read from the file, which shows that both merges were saved and not just held in memory.
    EXPECT_EQ(archived(replyFile())[0]["user_id"], ids({203, 202, 201}));
}

TEST_F(KCDataPersistenceNoticesTest, WhatMergesWithWhat) {
    const Value like = with(notice(1, 77, 201), "likeMsg", Value(true));
    const Value photo = with(with(notice(2, 11, 202), "type", Value(int64_t{543})), "photo_id", Value(int64_t{55}));
    // The third source id is 2^32 + 77, so its low 32 bits equal the source id of the like.
    Store::saveReplyMessageList(Value(Array{like, photo, notice(3, 4294967373, 203)}));

    // intoId is the id of the stored notice that should take the incoming one; it is not looked at
    // when merges is false.
    struct Case {
        const char* name;
        Value incoming;
        bool merges;
        int64_t intoId;
    };
    // Each case differs from a merging one in a single respect. Notice 12 has source 99 against
    // the stored 11 but shares photo id 55, so it merges; notice 13 shares source 11 but lacks the
    // photo id, so it does not. Notice 14 is a like with source 2^32 + 77: the like has source 77,
    // and the notice with that exact source is no like. The last two match notice 3 by source and
    // fail for the missing field alone.
    const std::vector<Case> cases{
        {"a comment never joins a like", notice(10, 77, 210), false, 0},
        {"a like joins the like", with(notice(11, 77, 211), "likeMsg", Value(int64_t{1})), true, 1},
        {"type 543 merges by photo id",
         with(with(notice(12, 99, 212), "type", Value(int64_t{543})), "photo_id", Value(int64_t{55})), true, 2},
        {"type 543 without photo id", with(notice(13, 11, 213), "type", Value(int64_t{543})), false, 0},
        {"source ids differ above 32 bits", with(notice(14, 77 + (int64_t{1} << 32), 214), "likeMsg", Value(true)),
         false, 0},
        {"source id as text", with(notice(15, 0, 215), "source_id", Value("4294967373")), true, 3},
        {"no id", without(notice(16, 4294967373, 216), "id"), false, 0},
        {"no user name", without(notice(17, 4294967373, 217), "user_name"), false, 0},
    };
    const Value stored = Store::getReplyMessageList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the list back for each case, because a successful merge changes and reorders it.
        Store::saveReplyMessageList(stored);
        EXPECT_EQ(Store::mergeReplyMessageListbySourceId(c.incoming), c.merges);
        if (c.merges) {
            const Value front = Store::getReplyMessageList()[0];
            // The incoming id goes first, so the second id tells which stored notice was joined.
            EXPECT_EQ(front["id"][1], Value(c.intoId));
            EXPECT_EQ(Store::getReplyMessageList().size(), 3u);
        } else {
            EXPECT_EQ(Store::getReplyMessageList(), stored);
        }
    }
}

TEST_F(KCDataPersistenceNoticesTest, BatchMergeAddsNewUsersAndAppendsNewSourcesWithoutSaving) {
    // Builds a notice whose user fields are already parallel arrays, as in a merged record; index
    // n in each of them belongs to the same user.
    auto arrayNotice = [](int64_t id, int64_t source, std::initializer_list<int64_t> users) {
        Value v = notice(id, source, 0);
        Array names;
        Array heads;
        for (auto u : users) {
            names.emplace_back("user " + std::to_string(u));
            heads.emplace_back("h" + std::to_string(u));
        }
        v.set("user_id", ids(users));
        v.set("user_name", Value(std::move(names)));
        v.set("head_url", Value(std::move(heads)));
        return v;
    };
    const Value stored(Array{arrayNotice(1, 77, {201, 202})});
    Store::saveReplyMessageList(stored);
    // The same source id in both forms would be 99; here it is text, and the result shows that
    // this notice is not appended.
    Value textSource = arrayNotice(4, 99, {299});
    textSource.set("source_id", Value("99"));
    // The result is returned and not stored, so a caller who wants to keep it has to save it
    // himself.
    const Array merged =
        Store::mergeReplyMessageList(Array{arrayNotice(2, 77, {202, 203, 204}), arrayNotice(3, 88, {301}), textSource});
    ASSERT_EQ(merged.size(), 2u);
    // User 202 is already stored and stays where it is, unlike in a single merge, where a known
    // user moves to the front. 203 and then 204 are put before the stored pair, which gives 204,
    // 203, 201, 202.
    EXPECT_EQ(merged[0]["user_id"], ids({204, 203, 201, 202}));
    EXPECT_EQ(merged[0]["head_url"][0], Value("h204"));
    EXPECT_EQ(merged[0]["user_count"], Value(int64_t{4}));
    EXPECT_EQ(merged[1]["source_id"], Value(int64_t{88}));
    // The saved list still has its one notice with two users.
    EXPECT_EQ(Store::getReplyMessageList(), stored);
}

// ----- Deleting

TEST_F(KCDataPersistenceNoticesTest, DeletingMatchesIdsByTheirRule) {
    // The three ids share numbers on purpose: [7, 9], plain 7 and [9, 7]. A match needs the same
    // form and the same order, so deleting [7, 9] must leave the other two.
    const Value a = with(notice(0, 1, 1), "id", ids({7, 9}));
    const Value b = notice(7, 2, 1);
    const Value c = with(notice(0, 3, 1), "id", ids({9, 7}));
    Store::saveReplyMessageList(Value(Array{b, a, c, a}));
    Store::deleteOneReplyMessage(with(notice(0, 0, 0), "id", ids({7, 9})), Store::kReplyList);
    EXPECT_EQ(Store::getReplyMessageList(), Value(Array{b, c})); // both copies of [7, 9] go

    Store::saveTipsList(Value(Array{b}));
    Store::deleteOneReplyMessage(with(notice(0, 0, 0), "id", ids({7})), Store::kTipsList); // rule A: no match
    Store::deleteOneReplyMessage(notice(7, 0, 0), 2);                                      // no such list
    EXPECT_EQ(Store::getTipsList(), Value(Array{b}));
    Store::deleteOneReplyMessage(notice(7, 0, 0), Store::kTipsList);
    // Deleting the last entry leaves an empty array in the file, not a missing list.
    EXPECT_EQ(Store::getTipsList(), Value(Array{}));

    Store::saveBirthdayReminderList(Value(Array{request(Value(int64_t{42})), request(ids({42}))}));
    Store::deleteOneBirthdayReminder(request(Value(int64_t{42})));
    // Reminders are matched by user_id, and the number 42 does not match the one-element array
    // [42]. Friend requests, tested next, are more lenient.
    EXPECT_EQ(Store::getBirthdayReminderList(), Value(Array{request(ids({42}))}));
}

TEST_F(KCDataPersistenceNoticesTest, DeletingAFriendRequestAcceptsAOneUserArray) {
    Store::saveFriendRequestList(Value(Array{request(ids({42, 43})), request(ids({42}))}));
    // The number 42 finds the one-user array [42], but not [42, 43], where 42 is one of several
    // users.
    EXPECT_TRUE(Store::deleteOneFriendRequest(request(Value(int64_t{42}))));
    EXPECT_EQ(Store::getFriendRequestList(), Value(Array{request(ids({42, 43}))}));
    // The entry for [42] has just been removed, and the remaining [42, 43] is no match for it, so
    // nothing is deleted and the answer is false.
    EXPECT_FALSE(Store::deleteOneFriendRequest(request(ids({42}))));
    EXPECT_TRUE(Store::deleteOneFriendRequest(request(ids({42, 43}))));
    // The in-memory list has to shrink with the saved one.
    EXPECT_EQ(Store::sharedInstance()->friendRequestList().size(), 0u);
}

TEST_F(KCDataPersistenceNoticesTest, RemovingByIdsSparesTheTips) {
    Store::saveFriendRequestList(Value(Array{with(request(Value(int64_t{1})), "id", Value(int64_t{5}))}));
    // The second notice is a merged one with ids 8 and 5; one hit among its ids is enough to
    // remove the whole record.
    Store::saveReplyMessageList(
        Value(Array{notice(6, 1, 1), with(notice(0, 2, 1), "id", ids({8, 5})), notice(9, 3, 1)}));
    Store::saveTipsList(Value(Array{notice(5, 1, 1)}));
    Store::setMessageRemoveByMessageIds({5, 6});
    EXPECT_EQ(Store::getFriendRequestList(), Value(Array{}));
    EXPECT_EQ(Store::getReplyMessageList(), Value(Array{notice(9, 3, 1)}));
    // The tip also has id 5 and is still there: removal by ids covers the friend requests and the
    // replies.
    EXPECT_EQ(Store::getTipsList().size(), 1u);

    const ino_t before = inode(replyFile());
    Store::setMessageRemoveByMessageIds({77});
    // No record has id 77, so the list must not be written again; an unchanged inode shows that
    // the file was not replaced.
    EXPECT_EQ(inode(replyFile()), before);
}

// ----- The newest time and id

TEST_F(KCDataPersistenceNoticesTest, TheNewestTimeAndIdOnlyGrowAsNumbers) {
    // Before anything is stored the id reads as 0, while the time reads as an empty optional, so
    // callers have to treat the two differently.
    EXPECT_EQ(Store::lastMessageNID(), 0);
    EXPECT_EQ(Store::getLastMessageTimestamp(), std::nullopt);
    Store::saveLastMessageTimestamp(Value());
    EXPECT_EQ(Store::getLastMessageTimestamp(), std::nullopt);

    struct Step {
        Value given;
        const char* stored;
    };
    // A lower or equal value leaves the stored one alone: 998 after 1000 changes nothing. The last
    // step is 2^32 + 100; cut to 32 bits it would be 100, less than 1000, and would be ignored.
    const std::vector<Step> steps{
        {Value("999"), "999"},         {Value(int64_t{1000}), "1000"}, // as text "999" would sort after "1000"
        {Value(int64_t{998}), "1000"}, {Value("1000"), "1000"},        {Value(int64_t{4294967396}), "4294967396"},
    };
    for (const auto& step : steps) {
        // The time and the id follow the same rule, so one table of steps drives both.
        Store::saveLastMessageTimestamp(step.given);
        Store::saveLastMessageNID(step.given);
        EXPECT_EQ(Store::getLastMessageTimestamp(), step.stored);
        EXPECT_EQ(Store::lastMessageNID(), std::stoll(step.stored));
    }
    // The id is archived as text although it is read back as a number.
    EXPECT_EQ(archived(userFolder() / "lastMessageNID.dat"), Value("4294967396"));
}

// ----- Friend-request answers

TEST_F(KCDataPersistenceNoticesTest, AnAnswerSetsItsClickCodeAndHandlesTheRequest) {
    // An empty click means that the answer is not a known one and must leave the request
    // untouched.
    struct Case {
        int accept;
        std::optional<int64_t> click;
    };
    for (const auto& c : std::vector<Case>{{0, 3}, {1, 2}, {2, 4}, {3, std::nullopt}, {-1, std::nullopt}}) {
        SCOPED_TRACE(c.accept);
        // The stored request names its user as [42] while the answer below gives the number 42, so
        // this also covers matching across the two forms. The request of user 43 is there to show
        // that just one record changes.
        const Value stored(Array{request(ids({42}), {{"processed", Value(int64_t{0})}}), request(ids({43}))});
        Store::saveFriendRequestList(stored);
        Store::setFriendRequestClicked(request(Value(int64_t{42})), c.accept);
        const Value first = Store::getFriendRequestList()[0];
        if (c.click) {
            EXPECT_EQ(first["click"], Value(*c.click));
            // An answer sets three things together: the click code, latest to 0 and processed to
            // 1.
            EXPECT_EQ(first["latest"], Value(int64_t{0}));
            EXPECT_EQ(first["processed"], Value(int64_t{1}));
            EXPECT_EQ(Store::getFriendRequestList()[1], stored[1]);
        } else {
            EXPECT_EQ(Store::getFriendRequestList(), stored);
        }
    }
    // The user id is 2^32 + 42, so answering or asking for user 42 must not touch this request.
    Store::saveFriendRequestList(Value(Array{request(Value(int64_t{4294967338}))}));
    EXPECT_TRUE(Store::isNeedDealFriendRequest(4294967338));
    EXPECT_FALSE(Store::isNeedDealFriendRequest(42)); // same low 32 bits
    Store::setFriendRequestClickedByUserid(42, 1);
    EXPECT_TRUE(Store::isNeedDealFriendRequest(4294967338));
    Store::setFriendRequestClickedByUserid(4294967338, 1);
    EXPECT_FALSE(Store::isNeedDealFriendRequest(4294967338));
    // A user without any request has nothing to be dealt with.
    EXPECT_FALSE(Store::isNeedDealFriendRequest(7));
}

TEST_F(KCDataPersistenceNoticesTest, ReplacingARequestCarriesTheOldStatusUnlessKept) {
    // An answered request: its click, processed and latest values are the status that may be
    // carried over to the replacement.
    const Value old =
        request(Value(int64_t{42}),
                {{"click", Value(int64_t{2})}, {"processed", Value(int64_t{1})}, {"latest", Value(int64_t{0})}});
    const Value other = request(Value(int64_t{50}));
    // Names the same user as an array and brings a message but no click. Its own latest is 1, so a
    // carried-over 0 can be seen.
    const Value incoming = request(ids({42}), {{"message", Value("again")}});

    Store::saveFriendRequestList(Value(Array{other, old}));
    // With false as second argument the call merely answers whether a request by this user is
    // there; the list stays as it was.
    EXPECT_TRUE(Store::haveTheSameFriendRequest(incoming, false));
    EXPECT_EQ(Store::getFriendRequestList(), Value(Array{other, old}));
    EXPECT_FALSE(Store::haveTheSameFriendRequest(request(Value(int64_t{51})), true));

    // The third argument set to false lets the old status overwrite that of the incoming request,
    // which takes the front place while the old record goes.
    EXPECT_TRUE(Store::haveTheSameFriendRequest(incoming, true, false));
    Value list = Store::getFriendRequestList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["message"], Value("again"));
    EXPECT_EQ(list[0]["click"], Value(int64_t{2}));
    EXPECT_EQ(list[0]["latest"], Value(int64_t{0}));
    EXPECT_EQ(list[1], other);

    Store::saveFriendRequestList(Value(Array{other, old}));
    EXPECT_TRUE(Store::haveTheSameFriendRequest(incoming, true));
    // With the third argument left at its default the incoming request is stored exactly as it
    // came, without the earlier answer, so it is open again.
    EXPECT_EQ(Store::getFriendRequestList(), Value(Array{incoming, other}));
}

TEST_F(KCDataPersistenceNoticesTest, WhetherARequestIsAlreadyKnownAsNew) {
    Store::saveFriendRequestList(Value(Array{
        request(ids({10, 11}), {{"latest", Value(int64_t{0})}}),
        request(ids({12, 11}), {{"latest", Value(int64_t{1})}}),
        request(Value(int64_t{42}), {{"latest", Value(int64_t{1})}}),
        request(ids({43}), {{"latest", Value(int64_t{0})}}),
    }));
    // True needs both a request by that user and latest still at 1; user 43 below has a request
    // with latest 0, and user 44 has none.
    EXPECT_TRUE(Store::isUnneedDealFriendRequest(request(Value(int64_t{42}))));
    EXPECT_TRUE(Store::isUnneedDealFriendRequest(request(ids({42}))));
    EXPECT_FALSE(Store::isUnneedDealFriendRequest(request(Value(int64_t{43}))));
    EXPECT_FALSE(Store::isUnneedDealFriendRequest(request(Value(int64_t{44}))));
    // Arrays sharing a position: the last such request decides.
    EXPECT_TRUE(Store::isUnneedDealFriendRequest(request(ids({99, 11}))));
    // [10, 98] shares position 0 with the first request alone, whose latest is 0. In the check
    // above, 11 stands at position 1 in the first two requests, and the second, with latest 1,
    // gives the answer.
    EXPECT_FALSE(Store::isUnneedDealFriendRequest(request(ids({10, 98}))));
}

// ----- Marking

TEST_F(KCDataPersistenceNoticesTest, ReadingAllListsClearsLatestAndRecordsTheNewestTime) {
    Store::saveReplyMessageList(Value(Array{notice(2, 1, 1, 1400000000200), notice(1, 2, 1, 1400000000100)}));
    // The second request holds a null latest, so the pass over the lists also meets a record
    // without a usable value.
    Store::saveFriendRequestList(
        Value(Array{request(Value(int64_t{42})), with(request(Value(int64_t{43})), "latest", Value())}));
    Store::saveLastMessageTimestamp(Value(int64_t{1400000000000}));
    Store::setAllMessageRead();
    for (const auto& record : Store::getReplyMessageList().asArray()) {
        EXPECT_FALSE(*record["latest"].asBool());
        // Reading is not handling: latest is cleared while processed keeps its 0.
        EXPECT_EQ(record["processed"], Value(int64_t{0}));
    }
    EXPECT_EQ(Store::getFriendRequestList()[0]["latest"], Value(int64_t{0}));
    // The stored time moves from 1400000000000 to the larger of the two reply times.
    EXPECT_EQ(Store::getLastMessageTimestamp(), "1400000000200");
    EXPECT_EQ(Store::sharedInstance()->getUnreadMessageList().size(), 2u);
}

TEST_F(KCDataPersistenceNoticesTest, MarkingBySourceHandlesCommentsInRepliesAndLikesInTips) {
    const Value comment = notice(1, 77, 1);
    const Value like = with(notice(2, 77, 1), "likeMsg", Value(int64_t{1}));
    const Value elsewhere = notice(3, 78, 1);
    // Same source as the comment but another type, so it must neither be marked nor moved.
    const Value otherType = with(notice(4, 77, 1), "type", Value(int64_t{17}));
    Store::saveReplyMessageList(Value(Array{elsewhere, comment, otherType, like}));

    // Source and type both have to match. The comment and the like do, yet the result is 1, since
    // in the reply list just the comment is marked.
    EXPECT_EQ(Store::setReplyMessageProcessed(77, Store::kReplyList, true, 16), 1);
    Value list = Store::getReplyMessageList();
    // Both records of the source move to the front, in reverse order; only the comment is handled.
    EXPECT_EQ(list[0], like);
    EXPECT_EQ(list[1]["id"], Value(int64_t{1}));
    EXPECT_EQ(list[1]["processed"], Value(int64_t{1}));
    EXPECT_EQ(list[2], elsewhere);
    EXPECT_EQ(list[3], otherType);
    EXPECT_EQ(Store::setReplyMessageProcessed(77, Store::kReplyList, false, 16), 0); // nothing new any more

    Store::saveTipsList(Value(Array{comment, like}));
    // In the tips the roles are reversed: the like is marked and the comment stays as it was. The
    // two also keep their order here.
    EXPECT_EQ(Store::setReplyMessageProcessed(77, Store::kTipsList, false, 16), 1);
    list = Store::getTipsList();
    EXPECT_EQ(list[0], comment);
    EXPECT_EQ(list[1]["processed"], Value(int64_t{1}));
    // There is no list with number 5, so nothing is marked and the count is 0.
    EXPECT_EQ(Store::setReplyMessageProcessed(77, 5, false, 16), 0);
}

TEST_F(KCDataPersistenceNoticesTest, MarkingBySourceOnTheOtherLists) {
    Store::saveReplyMessageList(Value(Array{notice(1, 77, 1), notice(2, 78, 1)}));
    // Marking as read changes latest alone, and just for the given source: processed stays 0 here,
    // and source 78 keeps its latest.
    Store::setReplyMessageReadForSourceid(77);
    EXPECT_EQ(Store::getReplyMessageList()[0]["latest"], Value(int64_t{0}));
    EXPECT_EQ(Store::getReplyMessageList()[0]["processed"], Value(int64_t{0}));
    EXPECT_EQ(Store::getReplyMessageList()[1]["latest"], Value(int64_t{1}));

    Store::saveFriendRequestList(Value(Array{request(Value(int64_t{1}), {{"source_id", Value(int64_t{5})}}),
                                             request(Value(int64_t{2}), {{"source_id", Value(int64_t{6})}})}));
    Store::setFriendRequestReadForSourceid(6);
    EXPECT_EQ(Store::getFriendRequestList()[1]["latest"], Value(int64_t{0}));
    // Reading does not add a processed key to a request that had none.
    EXPECT_TRUE(Store::getFriendRequestList()[1]["processed"].isNull());
    Store::setFriendRequestProcessedForSourceid(5);
    EXPECT_EQ(Store::getFriendRequestList()[0]["processed"], Value(int64_t{1}));

    Store::setAllReplyMessageProcessed();
    EXPECT_EQ(Store::sharedInstance()->getMessageRedDotNum(), 0);
}

TEST_F(KCDataPersistenceNoticesTest, MarkingByIdsReachesTheTipsAndSavesOnlyChangedLists) {
    Store::saveFriendRequestList(Value(Array{request(Value(int64_t{1}))}));
    // Merged ids 4 and 5, so that the call below has to find 5 in second place.
    Store::saveReplyMessageList(Value(Array{with(notice(0, 1, 1), "id", ids({4, 5}))}));
    Store::saveTipsList(Value(Array{notice(6, 1, 1)}));
    // Taken before the marking, so that the comparison further down can tell whether the request
    // file was replaced.
    const ino_t requests = inode(requestFile());

    Store::setMessageReadByMessageIds({5, 6});
    EXPECT_EQ(Store::getReplyMessageList()[0]["processed"], Value(int64_t{1}));
    EXPECT_EQ(Store::getTipsList()[0]["processed"], Value(int64_t{1}));
    // None of the ids belongs to a request, so that list is not saved, while the other two are.
    EXPECT_EQ(inode(requestFile()), requests);

    const ino_t tips = inode(tipsFile());
    Store::setMessageReadByMessageIds({6}); // already handled: nothing changes
    EXPECT_EQ(inode(tipsFile()), tips);
    EXPECT_EQ(Store::getSourceIdByMessageID({5}), Value(int64_t{1}));
    // Id 6 exists in the tips alone, and the search for a source id does not find it there.
    EXPECT_TRUE(Store::getSourceIdByMessageID({6}).isNull());
}

TEST_F(KCDataPersistenceNoticesTest, MarkingOneIdLooksAtTheFirstIdOfAMergedNotice) {
    // Id 9 occurs twice: second in the merged notice and alone in the next. Marking a single id
    // compares it with the first id of a merged notice, which is 8, so the merged one stays
    // unhandled. Marking by a list of ids, tested above, looks at all of them.
    Store::saveReplyMessageList(Value(Array{with(notice(0, 1, 1), "id", ids({8, 9})), notice(9, 2, 1)}));
    Store::saveTipsList(Value(Array{notice(9, 3, 1)}));
    Store::setMessageReadByMessageId(9);
    EXPECT_EQ(Store::getReplyMessageList()[0]["processed"], Value(int64_t{0}));
    EXPECT_EQ(Store::getReplyMessageList()[1]["processed"], Value(int64_t{1}));
    EXPECT_EQ(Store::getTipsList()[0]["processed"], Value(int64_t{1}));

    // A record without an id ends the operation there.
    Store::saveReplyMessageList(Value(Array{without(notice(0, 4, 1), "id"), notice(10, 5, 1)}));
    Store::saveTipsList(Value(Array{notice(10, 6, 1)}));
    Store::setMessageReadByMessageId(10);
    // Notice 10 comes after the record without an id and is therefore not reached; the tips come
    // later still and stay unmarked too.
    EXPECT_EQ(Store::getReplyMessageList()[1]["processed"], Value(int64_t{0}));
    EXPECT_EQ(Store::getTipsList()[0]["processed"], Value(int64_t{0}));
}

// ----- Memory and threads

TEST_F(KCDataPersistenceNoticesTest, InMemoryListsFollowSavesAndRefillWhenEmpty) {
    Store::saveReplyMessageList(Value(Array{notice(1, 1, 1)}));
    Store::saveFriendRequestList(Value(Array{request(Value(int64_t{2}))}));
    testsupport::restart<Store>(); // a new store reads both at its start
    // Fetched after the restart, because a pointer taken earlier would refer to the store that was
    // replaced.
    auto store = Store::sharedInstance();
    EXPECT_EQ(store->replyList().size(), 1u);
    EXPECT_EQ(store->friendRequestList().size(), 1u);

    store->clearCacheData();
    // replyList() shows the memory as it is and does not refill it; the two getters below read the
    // files again when their list is empty.
    EXPECT_TRUE(store->replyList().empty());
    EXPECT_EQ(store->getReplayMessagelistFromMemory().size(), 1u);
    EXPECT_EQ(store->getFriendListFromMemory().size(), 1u);
    Store::saveTipsList(Value(Array{notice(3, 3, 3)})); // no in-memory list
    // Saving the tips must not disturb the reply list in memory.
    EXPECT_EQ(store->replyList().size(), 1u);
}

TEST_F(KCDataPersistenceNoticesTest, NoticesAddedFromTwoThreadsAreAllKept) {
    // The two ranges, 1000 to 1039 and 2000 to 2039, do not overlap, and each id serves as source
    // or user id as well, so nothing merges. The 80 notices stay under the limit of 100, so a
    // missing one can only mean a lost save.
    auto add = [](int64_t first) {
        for (int64_t i = first; i < first + 40; ++i) {
            Store::addOneReplyMessage(notice(i, i, 1));
            Store::addOneFriendRequest(request(Value(i)));
        }
    };
    std::thread download(add, 1000);
    // Runs on the test's own thread at the same time as the other. Each add reads a list, changes
    // it and writes it back, so without a lock around the whole step one thread would overwrite
    // the other's entry.
    add(2000);
    // The other thread must have finished before the lists are counted.
    download.join();
    EXPECT_EQ(Store::getReplyMessageList().size(), 80u);
    EXPECT_EQ(Store::getFriendRequestList().size(), 80u);
    // The counter is read, raised and stored as well, so it would fall short of 80 if two adds
    // could overlap.
    EXPECT_EQ(Store::getUnreadReplyMessageNumber(), 80);
}

} // namespace
