// The group facade and manager against the stand-in: each call's method, fields and reply form; the chat side
// (session, rooms, push switch) following only what the server accepted; the caches; member orders.

#include "tests/KNClasses/Floors/GroupsShared/GroupsFixture.h"

#include "KNClasses/Floors/GroupsShared/KNGroupCreationManager.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/GroupsShared/KNGroupNetworkCommon.h"
#include "KNClasses/Floors/GroupsShared/KNGroupSquareManager.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCError.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "platform/base/NotificationCenter.h"
#include "server/Fault.h"

#include <fstream>

namespace groupstest {
namespace {

using Fields = std::map<std::string, std::string>;

// Adds to the server fixture what these tests share: the manager, a count of refresh notifications
// and a lookup of conversations. The observer token is a member, so it is held for the length of a
// test.
class GroupManagerTest : public GroupsServerTest {
protected:
    // The manager is a shared instance, so what it holds can outlast a single test.
    KNGroupManager& manager() { return *KNGroupManager::sharedInstance(); }
    // Counts refreshMyGroupNotification.
    base::ObserverToken refreshes = base::NotificationCenter::defaultCenter().addObserver(
        KNGroupManager::kRefreshMyGroupNotification, [this](const base::Notification&) { ++refreshCount; });
    int refreshCount = 0;
    // A group's conversation is found under the group id, given as text.
    bool hasSession(const std::string& id) { return sessions().getSessionByTargetUserId(id) != nullptr; }
};

// The facade is checked as a table: each case makes one call, waits for its end, checks the reply
// and then compares the fields the server received.
TEST_F(GroupManagerTest, EachFacadeCallSendsItsMethodWithTheSessionKeyAndGivesItsReplyForm) {
    const std::string key = KCMainUser::sharedInstance()->sessionKey();
    // The fields are the complete set expected. They are compared as a whole map, so one field too
    // many fails just as a missing one does.
    struct Case {
        std::function<void(KNGroupNetworkCommon::Completion, KNGroupNetworkCommon::ErrorCallback)> call;
        std::string method;
        Fields fields;
        std::function<void(const base::Value&)> check;
    };
    using P = base::Dictionary;
    // The cases share one fixture and run in order. A call with no parameters of its own sends the
    // session key alone. Numbers arrive at the server as text, so 7006 is expected as "7006".
    const Case cases[] = {
        {[](auto c, auto e) { KNGroupNetworkCommon::isQualifiedToCreateGroup(std::nullopt, c, e); },
         "lbsgroup/isQualifiedToCreateGroup",
         {{"session_key", key}},
         [](const base::Value& r) {
             EXPECT_EQ(r["hasBandMobile"].asInt64(), 0);
             EXPECT_EQ(r["canCreateCount"].asInt64(), 2);
         }},
        {[](auto c, auto e) {
             KNGroupNetworkCommon::getMembers(P{{"group_id", 7006}, {"offset", 0}, {"count", 20}},
                                              "lbsgroup/getMembersByPage", c, e);
         },
         "lbsgroup/getMembersByPage",
         {{"session_key", key}, {"group_id", "7006"}, {"offset", "0"}, {"count", "20"}},
         [](const base::Value& r) {
             // The count is the size of the whole group, while the list holds just the page of 20
             // that was asked for.
             EXPECT_EQ(r["count"].asInt64(), 60);
             EXPECT_EQ(r["groupMemberList"].size(), 20u);
             EXPECT_EQ(r["groupMemberList"][0]["userName"].asString(), "王小明");
         }},
        {[](auto c, auto e) {
             KNGroupNetworkCommon::getGroupProfile(P{{"group_id", 7003}}, c, e);
         },
         "lbsgroup/getGroupProfile",
         {{"session_key", key}, {"group_id", "7003"}},
         [](const base::Value& r) {
             // The identity comes as text in this reply; the manager turns it into its own
             // constant, as the profile test below shows for the same group.
             EXPECT_EQ(r["groupMemberIdentity"].asString(), "2");
             EXPECT_EQ(r["groupAdminList"].size(), 2u) << "the owner, then the administrator";
         }},
        {[](auto c, auto e) {
             // The list of ids is passed on as the caller wrote it, trailing comma included;
             // joining ids is the manager's work.
             KNGroupNetworkCommon::inviteMembers(P{{"group_id", 7001}, {"user_ids", "5,"}}, c, e);
         },
         "lbsgroup/inviteMembers",
         {{"session_key", key}, {"group_id", "7001"}, {"user_ids", "5,"}},
         [](const base::Value& r) { EXPECT_EQ(r["isSucceed"].asBool(), true); }},
        {[](auto c, auto e) {
             KNGroupNetworkCommon::leaveGroup(P{{"group_id", 7001}}, c, e);
         },
         "lbsgroup/leaveGroup",
         {{"session_key", key}, {"group_id", "7001"}},
         [](const base::Value& r) {
             // At this level a refusal is still a reply, with isSucceed false and a message. The
             // manager is what turns it into a failure.
             EXPECT_EQ(r["isSucceed"].asBool(), false) << "the owner stays";
             EXPECT_FALSE(r["resultMessage"].asString().value_or("").empty());
         }},
        {[](auto c, auto e) {
             KNGroupNetworkCommon::getGroupDimensionalCodeUrl(P{{"group_id", 7004}}, c, e);
         },
         "lbsgroup/getGroupDimensionalCodeUrl",
         {{"session_key", key}, {"group_id", "7004"}},
         [](const base::Value& r) { EXPECT_EQ(r["dimensionalCodeUrl"].asString(), ""); }},
        {[](auto c, auto e) { KNGroupNetworkCommon::getJoinGroupPermissionNotify(std::nullopt, c, e); },
         "lbsgroup/getJoinGroupPermissionNotify",
         {{"session_key", key}},
         [](const base::Value& r) {
             EXPECT_EQ(r["hasJoinedGroupNumer"].asInt64(), 5);
             EXPECT_EQ(r["allowedMaxGroupNumber"].asInt64(), 20);
         }},
        {[](auto c, auto e) {
             KNGroupNetworkCommon::getGroupsForPage(P{{"page_id", 630000010}}, c, e);
         },
         "lbsgroup/getPageGroups",
         {{"session_key", key}, {"page_id", "630000010"}},
         [](const base::Value& r) { EXPECT_EQ(r["groupList"].size(), 2u); }},
    };
    for (const auto& c : cases) {
        // The callbacks capture this flag by reference, so the loop waits for the end of one call
        // before it starts the next.
        bool ended = false;
        c.call(
            [&](const base::Value& reply) {
                c.check(reply);
                ended = true;
            },
            [&](const KCError&) { ended = true; });
        ASSERT_TRUE(settle([&] { return ended; })) << c.method;
        // Read after the call has ended, when the server has certainly recorded the request.
        EXPECT_EQ(sentFields(c.method), c.fields) << c.method;
    }

    // The notify switch: its own call's outcome is dropped, push/set's is the result.
    server.faults().failNext("lbsgroup/setGroupMessageNotify", server::Fault::error(20000, "失败"));
    std::optional<base::Value> pushed;
    // Two requests go out for one call. The first is made to fail here, and the result must still
    // be the success of push/set.
    KNGroupNetworkCommon::setGroupMessageNotify(
        P{{"group_id", 7001}, {"notify_type", 2}}, [&](const base::Value& r) { pushed = r; }, nullptr);
    ASSERT_TRUE(settle([&] { return pushed.has_value(); }));
    EXPECT_EQ((*pushed)["isSucceed"].asBool(), true);
    EXPECT_EQ((*pushed)["resultMessage"].asString(), KNGroupNetworkCommon::kNotifySetText);
    // Notify type 2 becomes flag 0, and the group id travels as shield_id.
    EXPECT_EQ(sentFields("push/set")["flag"], "0");
    EXPECT_EQ(sentFields("push/set")["shield_id"], "7001");
}

TEST_F(GroupManagerTest, BadRepliesReachTheCallerAsAResultWithAMessage) {
    // Group 7003 accepts a leave when nothing is spoilt, as a later test shows, so the failures
    // here come from the spoilt replies alone.
    for (const auto kind : {server::Fault::EmptyBody, server::Fault::TruncatedBody, server::Fault::NonUtf8Body,
                            server::Fault::UnparsableBody}) {
        server.faults().failNext("lbsgroup/leaveGroup", kind);
        // A fresh outcome for each kind, so that an earlier failure cannot end the wait for this
        // one.
        Outcome outcome;
        manager().leaveGroup(7003, outcome.onDone(), outcome.onFailed());
        ASSERT_TRUE(settle([&] { return outcome.ended(); })) << server::Fault::name(kind);
        ASSERT_TRUE(outcome.failed) << server::Fault::name(kind);
        // The exact words are left open; a screen needs some text to show, so it must not be
        // empty.
        EXPECT_FALSE(KNGroupReply::text(*outcome.failed).empty()) << server::Fault::name(kind);
    }
    EXPECT_TRUE(chat->events.empty()) << "nothing accepted, nothing changed";
}

// Reads a whole file in binary, so that two readings can be compared byte for byte. A file that
// cannot be opened gives an empty text, which is why the callers first assert that the text is not
// empty.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A spoilt or wrongly typed profile or member reply fails with a message and leaves the cached files as they were.
TEST_F(GroupManagerTest, BadProfileAndMemberRepliesLeaveTheCachedFilesAlone) {
    // Both caches are first filled from sound replies; without them there would be nothing a bad
    // reply could overwrite.
    KNGroupItemPtr cached;
    manager().getGroupProfile(
        base::Value(base::Dictionary{{"groupid", 7006}}), [&](const KNGroupItemPtr& g) { cached = g; }, nullptr);
    std::optional<std::vector<KNGroupMemberItemPtr>> members;
    manager().getGroupMembers(7006, [&](auto list) { members = std::move(list); }, nullptr);
    // Waits for the profile and the members, as the two answers may come in either order.
    ASSERT_TRUE(settle([&] { return cached && members; }));
    const auto folder = KNGroupPersistenceCommon::KNGroupPersistencePath(7006);
    const std::string profileFile = fileText(folder / KNGroupPersistenceCommon::kProfileFileName);
    const std::string membersFile = fileText(folder / KNGroupPersistenceCommon::kMembersFileName);
    ASSERT_FALSE(profileFile.empty());
    ASSERT_FALSE(membersFile.empty());

    // After the four spoilt bodies come three that parse: one with wrongly typed fields, one about
    // group 7007 when 7006 was asked for, and one that is a plain text instead of a dictionary.
    const server::Fault faults[] = {
        server::Fault::EmptyBody,
        server::Fault::TruncatedBody,
        server::Fault::NonUtf8Body,
        server::Fault::UnparsableBody,
        server::Fault::body(R"({"group_id":[7006],"group_name":{"a":1},"identity":"owner","member_list":"many"})"),
        server::Fault::body(R"({"group_id":"7007","group_name":"别的群"})"),
        server::Fault::body(R"("a text")"),
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(std::string(server::Fault::name(fault.kind)) + " " + fault.bodyText);
        // The fault is armed for both methods before either call, so the two requests of one round
        // meet the same bad reply.
        server.faults().failNext("lbsgroup/getGroupProfile", fault);
        server.faults().failNext("lbsgroup/getMembers", fault);
        Outcome profile;
        // An unexpected success is stored as an empty text. It ends the wait too, and the
        // assertion on the failure then reports it.
        manager().getGroupProfile(
            base::Value(base::Dictionary{{"groupid", 7006}}),
            [&](const KNGroupItemPtr&) { profile.done = std::string(); }, profile.onFailed());
        Outcome list;
        manager().getGroupMembers(
            7006, [&](auto) { list.done = std::string(); }, list.onFailed());
        ASSERT_TRUE(settle([&] { return profile.ended() && list.ended(); }));
        for (const Outcome* outcome : {&profile, &list}) {
            ASSERT_TRUE(outcome->failed);
            EXPECT_FALSE(KNGroupReply::text(*outcome->failed).empty());
        }
        // Checked after each fault and not once at the end, so the trace names the reply that
        // changed a file.
        EXPECT_EQ(fileText(folder / KNGroupPersistenceCommon::kProfileFileName), profileFile);
        EXPECT_EQ(fileText(folder / KNGroupPersistenceCommon::kMembersFileName), membersFile);
    }
    // With no callbacks given, the returned item is what counts. It comes from the cache and must
    // still carry the name read before the faults.
    EXPECT_EQ(manager().getGroupProfile(base::Value(base::Dictionary{{"groupid", 7006}}), nullptr, nullptr)->groupName,
              cached->groupName);
}

TEST_F(GroupManagerTest, JoiningAndLeavingDropTheGroupsConversationOnlyOnceTheServerAccepts) {
    // Each message opens a conversation for its group, so that there is something to keep or to
    // drop.
    receive(text("7005", 100, "读书", true));
    receive(text("7004", 110, "创业", true));
    receive(text("7003", 120, "跑步", true));

    // The frozen group refuses: its conversation stays.
    Outcome refused;
    // This refusal comes first, while no refresh has been counted, so the count must still be 0
    // after it.
    manager().apply2JoinGroup(base::Value(base::Dictionary{{"groupid", 7005}}), "", refused.onDone(),
                              refused.onFailed());
    ASSERT_TRUE(settle([&] { return refused.ended(); }));
    ASSERT_TRUE(refused.failed);
    EXPECT_TRUE(hasSession("7005"));
    EXPECT_EQ(refreshCount, 0);

    Outcome joined;
    // The id is given as text here and as a number above; both forms must find the group.
    manager().apply2JoinGroup(
        base::Value(base::Dictionary{{"groupid", "7004"}, {"log_info", R"({"source":"atg-homepage"})"}}), "",
        joined.onDone(), joined.onFailed());
    ASSERT_TRUE(settle([&] { return joined.ended(); }));
    ASSERT_TRUE(joined.done);
    // The session service is drained before the lookup, so the check sees its finished state.
    sessions().drain();
    EXPECT_FALSE(hasSession("7004"));
    // One refresh for the accepted application and none for the refused one.
    EXPECT_EQ(refreshCount, 1);
    EXPECT_TRUE(chat->has("rooms"));
    const Fields sent = sentFields("lbsgroup/joinGroupApplication");
    // The id goes out twice: as group_id, and under the caller's own key groupid, which is passed
    // through with log_info.
    EXPECT_EQ(sent.at("group_id"), "7004");
    EXPECT_EQ(sent.at("groupid"), "7004");
    // An empty reason is sent as an empty field and not left out; at() would throw if the field
    // were missing.
    EXPECT_EQ(sent.at("reason"), "");
    EXPECT_EQ(sent.at("log_info"), R"({"source":"atg-homepage"})");

    // The owner may not leave; an administrator may.
    chat->events.clear();
    Outcome owner;
    // Refused by the server, so no chat event may follow.
    manager().leaveGroup(7002, owner.onDone(), owner.onFailed());
    ASSERT_TRUE(settle([&] { return owner.ended(); }));
    EXPECT_TRUE(owner.failed);
    EXPECT_TRUE(chat->events.empty());
    Outcome left;
    manager().leaveGroup(7003, left.onDone(), left.onFailed());
    ASSERT_TRUE(settle([&] { return left.ended(); }));
    ASSERT_TRUE(left.done);
    sessions().drain();
    EXPECT_FALSE(hasSession("7003"));
    // The events were cleared after joining and the refused leave added none, so the accepted
    // leave accounts for this single refresh of the rooms.
    EXPECT_EQ(chat->events, (std::vector<std::string>{"rooms"}));
    // One for joining and one for leaving; the two refusals added nothing.
    EXPECT_EQ(refreshCount, 2);

    // Not offered: fails at once and sends nothing.
    Outcome handled;
    // The count is taken before the call, so even a request that is sent and then ignored would
    // show.
    const size_t before = server.requests().size();
    manager().handleJoinGroupRequest(7001, 200000002, true, handled.onDone(), handled.onFailed());
    // Asserted without waiting: the failure must have been reported before the call returned.
    ASSERT_TRUE(handled.failed);
    EXPECT_EQ(KNGroupReply::text(*handled.failed), KNGroupManager::kUnbuiltText);
    // Lets queued work run before the requests are counted, so a late request would be seen too.
    runUntilIdle();
    EXPECT_EQ(server.requests().size(), before);
}

// Member changes and the notify switch both touch the chat side, which may follow only after the
// server has accepted the change.
TEST_F(GroupManagerTest, MemberChangesQueryTheRoomAndTheNotifySwitchReachesTheChatSideOnlyWhenAccepted) {
    Outcome removed;
    manager().deleteGroupMembers(7006, {210000001, 210000002}, removed.onDone(), removed.onFailed());
    ASSERT_TRUE(settle([&] { return removed.ended(); }));
    ASSERT_TRUE(removed.done);
    // For a removal the comma stands before each id; for an invitation, further down, it stands
    // after each. The server reads these two forms, so they must not be made alike.
    EXPECT_EQ(sentFields("lbsgroup/deleteMembers").at("user_ids_to_delete"), ",210000001,210000002");
    EXPECT_TRUE(chat->has("members:7006"));

    Outcome invited;
    manager().inviteFriendsJoinGroup(7006, {12, 34}, invited.onDone(), invited.onFailed());
    ASSERT_TRUE(settle([&] { return invited.ended(); }));
    EXPECT_EQ(sentFields("lbsgroup/inviteMembers").at("user_ids"), "12,34,");

    // Cleared so that the events below belong to the switch alone.
    chat->events.clear();
    Outcome off;
    // Type 2 turns the notices off: the value 0 must reach both the room and the push store.
    manager().setGroupMessageNotifyType(7001, 2, off.onDone(), off.onFailed());
    ASSERT_TRUE(settle([&] { return off.ended(); }));
    ASSERT_TRUE(off.done);
    EXPECT_TRUE(chat->has("roomPush:7001=0"));
    EXPECT_TRUE(chat->has("push:7001=0"));

    // push/set refused: neither the room nor the push store changes.
    chat->events.clear();
    server.faults().failNext("push/set", server::Fault::error(20000, "失败"));
    Outcome refused;
    // Asks for type 1 on the same group. Were the chat side changed before the reply, an event
    // would be recorded here despite the refusal.
    manager().setGroupMessageNotifyType(7001, 1, refused.onDone(), refused.onFailed());
    ASSERT_TRUE(settle([&] { return refused.ended(); }));
    EXPECT_TRUE(refused.failed);
    EXPECT_TRUE(chat->events.empty());

    // Visibility and dissolving reach the completion whatever the server says.
    Outcome hidden;
    manager().setGroupVisualState(7003, false, hidden.onDone(), hidden.onFailed());
    ASSERT_TRUE(settle([&] { return hidden.ended(); }));
    EXPECT_TRUE(hidden.done);
    // The flag false is sent as the text "0".
    EXPECT_EQ(sentFields("lbsgroup/setGroupVisualState").at("visual_state"), "0");
}

TEST_F(GroupManagerTest, TheProfileAnswersFromTheCacheThenFromTheServerAfterThePushSwitch) {
    // The answers are collected in a list, so the test sees how many arrived as well as what they
    // hold.
    std::vector<KNGroupItemPtr> answers;
    Outcome outcome;
    // The call has two results: the item it returns at once, and the item it delivers after asking
    // the server. Both keys are given here, and groupid with 7003 must win over groupId with 1.
    auto first = manager().getGroupProfile(
        base::Value(base::Dictionary{{"groupid", "7003"}, {"groupId", 1}}),
        [&](const KNGroupItemPtr& g) { answers.push_back(g); }, outcome.onFailed());
    EXPECT_EQ(first->groupId, 7003u) << "nothing cached yet: an item of the id";
    EXPECT_TRUE(first->groupName.empty());
    ASSERT_TRUE(settle([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0]->groupName, "清华跑步群");
    // The identity "2" of the raw reply has become the administrator constant.
    EXPECT_EQ(answers[0]->identity, KNGroupItem::kAdministrator);
    EXPECT_EQ(answers[0]->messageNotifyType, 1);
    EXPECT_TRUE(chat->has("config:7003"));
    // The profile is asked for before the push switch. Both requests exist by the time the answer
    // arrives, so the item already carries its notify type.
    EXPECT_LT(calls("lbsgroup/getGroupProfile").back().sequence, calls("push/get").back().sequence);
    EXPECT_TRUE(std::filesystem::exists(KNGroupPersistenceCommon::KNGroupPersistencePath(7003) / "lbsgroupProfile"));

    // Given alone, groupId is accepted as well. No callbacks are passed, so the name can only come
    // from the returned item.
    auto second = manager().getGroupProfile(base::Value(base::Dictionary{{"groupId", 7003}}), nullptr, nullptr);
    EXPECT_EQ(second->groupName, "清华跑步群") << "from the cache";

    // A frozen group.
    manager().getGroupProfile(base::Value(base::Dictionary{{"groupid", 7005}}), nullptr, outcome.onFailed());
    // The outcome from the first call is used again; it has not failed so far, so a failure seen
    // now belongs to the frozen group.
    ASSERT_TRUE(settle([&] { return outcome.failed.has_value(); }));
    // The code from the refusal is kept in the result, so a caller can tell this case from others
    // without reading the text.
    EXPECT_EQ(KNGroupReply::code(*outcome.failed), 28005);
}

// A page must never replace the full list in the cache, or later readers would take 5 members for
// the whole group of 60.
TEST_F(GroupManagerTest, OnlyFullMemberListsAreCachedAndATransferMakesTheOwnerAMember) {
    std::optional<std::vector<KNGroupMemberItemPtr>> full;
    // Nothing is cached yet, so the returned list is empty and the members come through the
    // completion.
    EXPECT_TRUE(manager()
                    .getGroupMembers(
                        7006, [&](auto list) { full = std::move(list); }, nullptr)
                    .empty());
    ASSERT_TRUE(settle([&] { return full.has_value(); }));
    EXPECT_EQ(full->size(), 60u);
    std::optional<std::vector<KNGroupMemberItemPtr>> page;
    // The returned list is the cached full one, whatever page was asked for; the page itself comes
    // through the completion.
    const auto cached = manager().getGroupMembersByPage(
        7006, 0, 5, [&](auto list) { page = std::move(list); }, nullptr);
    EXPECT_EQ(cached.size(), 60u);
    ASSERT_TRUE(settle([&] { return page.has_value(); }));
    EXPECT_EQ(page->size(), 5u);
    EXPECT_EQ(manager().getGroupMembers(7006, nullptr, nullptr).size(), 60u) << "the page left the full list alone";

    Outcome transferred;
    // The user of the session owns 7006 before this. The profile is then fetched again and judged
    // by the delivered item, since the returned one may still be the cached state.
    manager().transferGroup(7006, 200000002, transferred.onDone(), transferred.onFailed());
    ASSERT_TRUE(settle([&] { return transferred.ended(); }));
    ASSERT_TRUE(transferred.done);
    KNGroupItemPtr after;
    manager().getGroupProfile(
        base::Value(base::Dictionary{{"groupid", 7006}}), [&](const KNGroupItemPtr& g) { after = g; }, nullptr);
    ASSERT_TRUE(settle([&] { return after != nullptr; }));
    EXPECT_EQ(after->identity, KNGroupItem::kMember);
}

TEST_F(GroupManagerTest, AHeadPictureIsUpdatedOnlyWhenTheReplySaysSo) {
    // A small blank picture is enough, since the test is about how the reply is judged.
    const auto image = gfx::Image::create(gfx::Bitmap::create(40, 40, true));
    Outcome ok;
    manager().updateGroupHeadPhoto(7006, image, ok.onDone(), ok.onFailed());
    ASSERT_TRUE(settle([&] { return ok.ended(); }));
    ASSERT_TRUE(ok.done);
    EXPECT_EQ(KNGroupReply::text(*ok.done), KNGroupManager::kHeadUpdatedText);
    // The accepted picture also makes the chat side fetch the group's configuration again.
    EXPECT_TRUE(chat->has("config:7006"));

    // 李娜's frozen group: a member may not change it, and the reply says so.
    Outcome refused;
    manager().updateGroupHeadPhoto(7005, image, refused.onDone(), refused.onFailed());
    ASSERT_TRUE(settle([&] { return refused.ended(); }));
    EXPECT_TRUE(refused.failed);

    // The member's own head, sent by the creation step: only a reply that says so is a success.
    struct Case {
        std::optional<server::Fault> fault;
        std::string message;
    };
    // A code of 0 with a summary fails with that summary; an empty dictionary says nothing, so the
    // general failure text stands in; an empty body fails with a message of its own.
    const Case cases[] = {
        {std::nullopt, std::string(KNGroupManager::kHeadUpdatedText)},
        {server::Fault::body(R"({"code":0,"summary":"图片太小"})"), "图片太小"},
        {server::Fault::body("{}"), std::string(KNGroupManager::kHeadFailedText)},
        {server::Fault::EmptyBody, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault ? std::string(server::Fault::name(c.fault->kind)) + " " + c.fault->bodyText : "none");
        if (c.fault) {
            server.faults().failNext(KNGroupCreationManager::kHeadMethod, *c.fault);
        }
        Outcome own;
        KNGroupCreationManager::sharedInstance()->updateUserHeadPhoto(image, own.onDone(), own.onFailed());
        ASSERT_TRUE(settle([&] { return own.ended(); }));
        // Success is expected exactly when no fault was set: a reply that parses but does not
        // confirm the change counts as a failure.
        EXPECT_EQ(own.done.has_value(), !c.fault);
        // Takes whichever side was filled, so one check of the text serves success and failure
        // alike.
        const auto& result = own.done ? own.done : own.failed;
        if (c.message.empty()) {
            EXPECT_FALSE(KNGroupReply::text(*result).empty());
        } else {
            EXPECT_EQ(KNGroupReply::text(*result), c.message);
        }
    }
}

TEST_F(GroupManagerTest, MyGroupsAreAskedWithNoPositionWhenNoneComesAndFriendsToInviteLeaveMembersOut) {
    std::optional<std::vector<KNGroupItemPtr>> mine;
    // No position is passed or arrives in this test, and the request must still go out, with 0 for
    // the latitude.
    manager().getMyGroupList([&](auto groups) { mine = std::move(groups); }, nullptr);
    ASSERT_TRUE(settle([&] { return mine.has_value(); }));
    EXPECT_EQ(mine->size(), 5u);
    EXPECT_EQ(sentFields("lbsgroup/getGroupsForUser").at("latitude"), "0");

    // The two friends give their ids in different forms, text and number. 李娜 is already in group
    // 7001 and must be recognised although her id is text, which leaves 赵六 alone.
    KCDataPersistenceAssistant::saveFriendList(base::Value(base::Array{
        base::Value(base::Dictionary{{"user_id", "200000002"}, {"user_name", "李娜"}}),
        base::Value(base::Dictionary{{"user_id", 200000009}, {"user_name", "赵六"}, {"network", "清华大学"}})}));
    std::optional<std::vector<KNGroupMemberItemPtr>> friends;
    manager().getFriendsToInviteJoinGroup(
        7001, [&](auto list) { friends = std::move(list); }, nullptr);
    ASSERT_TRUE(settle([&] { return friends.has_value(); }));
    ASSERT_EQ(friends->size(), 1u);
    EXPECT_EQ((*friends)[0]->userName, "赵六");
    // The friend's network becomes the description shown with the name.
    EXPECT_EQ((*friends)[0]->userDescription, "清华大学");
}

// Reduces the groups to their names for comparison. An empty group stays as an empty list, so it
// is not lost from the result.
std::vector<std::vector<std::string>> namesOf(const std::vector<std::vector<KNGroupMemberItemPtr>>& groups) {
    std::vector<std::vector<std::string>> names;
    for (const auto& group : groups) {
        names.emplace_back();
        for (const auto& member : group) {
            names.back().push_back(member->alphabetName);
        }
    }
    return names;
}

// A member with just the two fields that the ordering reads.
KNGroupMemberItemPtr named(std::string alphabet, int gender = 0) {
    auto member = std::make_shared<KNGroupMemberItem>();
    member->alphabetName = std::move(alphabet);
    member->userGender = gender;
    return member;
}

TEST(GroupMemberOrderTest, PinyinOrderGroupsInitialsAndPutsOtherNamesLast) {
    using Names = std::vector<std::vector<std::string>>;
    // Groups follow the alphabet. Names that do not begin with a letter share the last group, in
    // character order, so "#b" comes before "9x". The empty name appears nowhere.
    EXPECT_EQ(namesOf(KNGroupManager::sortByPinyin({named("li"), named("an"), named("9x"), named("#b"), named("")})),
              (Names{{"an"}, {"li"}, {"#b", "9x"}}));
    // This one does not sort: it starts a new group whenever the initial changes, so "an" and "ai"
    // stay apart with "bo" between them. Sorting has to come first if each initial is to have one
    // group.
    EXPECT_EQ(namesOf(KNGroupManager::classifyByPinyin({named("an"), named("bo"), named("ai")})),
              (Names{{"an"}, {"bo"}, {"ai"}}));
    // Two members with the same name can be told apart by pointer, which is how the kept order is
    // checked.
    const auto first = named("wang");
    const auto second = named("wang");
    const auto sorted = KNGroupManager::sortByPinyin({named("zhao"), first, second});
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0][0], first) << "equal names keep their order";
    EXPECT_EQ(sorted[0][1], second);
    EXPECT_TRUE(KNGroupManager::isCharacter(u'a'));
    // Capitals do not count as letters here, so names are expected in lower case.
    EXPECT_FALSE(KNGroupManager::isCharacter(u'A'));

    // The order is gender 1, then 2, then the rest, whatever the order of the input.
    const auto genders = KNGroupManager::classifyFriendsByGender({named("a", 2), named("b", 1), named("c", 0)});
    EXPECT_EQ(namesOf(genders), (Names{{"b"}, {"a"}, {"c"}}));
    // The three groups are there even when empty, so a caller can index them without checking the
    // size.
    EXPECT_EQ(KNGroupManager::classifyFriendsByGender({}).size(), 3u);
}

TEST_F(GroupManagerTest, TheFreshmanListsReachTheServerAndTheOtherListsFailAtOnce) {
    auto& square = *KNGroupSquareManager::sharedInstance();
    std::optional<std::vector<KNGroupItemPtr>> groups;
    square.getFreshmanRegisterGroupList([&](std::vector<KNGroupItemPtr> list) { groups = std::move(list); }, nullptr);
    ASSERT_TRUE(settle([&] { return groups.has_value(); }));
    // The caller gives no offset; the manager begins at 0 by itself.
    EXPECT_EQ(sentFields("lbsgroup/getFreshmanGroups").at("offset"), "0");
    ASSERT_EQ(groups->size(), 3u);
    EXPECT_EQ((*groups)[0]->groupName, "北大2014级新生群");
    EXPECT_EQ((*groups)[0]->groupType, 0);

    std::optional<base::Value> reply;
    square.getFreshmanRecommendGroupAndFriends(
        base::Dictionary{{"type", base::Value(1)}, {"school_id", base::Value(1001)}, {"page_size", base::Value(15)}},
        [&](const base::Value& r) { reply = r; }, nullptr);
    ASSERT_TRUE(settle([&] { return reply.has_value(); }));
    EXPECT_EQ(sentFields("lbsgroup/recommendFriendAndGroups").at("school_id"), "1001");
    // This call hands on the raw dictionary, so the groups are read by their keys and not as group
    // items.
    EXPECT_EQ((*reply)["groups_recommend"]["group_list"].asArray().size(), 3u) << "the server's reply as it came";
    EXPECT_FALSE((*reply)["friends_recommend"]["friends"].asArray().empty());

    // A refused call reaches the failure with the server's words.
    Outcome refused;
    // The empty dictionary lacks what the server needs, and the refusal must arrive even though no
    // completion was given.
    square.getFreshmanRecommendGroupAndFriends(base::Dictionary{}, nullptr, refused.onFailed());
    ASSERT_TRUE(settle([&] { return refused.ended(); }));
    ASSERT_TRUE(refused.failed);
    EXPECT_FALSE(KNGroupReply::text(*refused.failed).empty());

    // The rest are not offered: the failure before they return, nothing sent.
    const size_t sent = server.requests().size();
    using Fail = KNGroupManager::ResultCompletion;
    // Each entry hides a different parameter list behind one failure callback, so a single loop
    // can check them all. The success callbacks are null and must not be needed.
    const std::vector<std::function<void(Fail)>> offline = {
        [&](Fail f) { square.getHotGroupTags(nullptr, f); },
        [&](Fail f) { square.getStudentGroupSummary(nullptr, f); },
        [&](Fail f) { square.getStudentGroupList(1001, nullptr, f); },
        [&](Fail f) { square.getRecommendGroupList(nullptr, f); },
        [&](Fail f) { square.getNearbyGroupList(nullptr, f); },
        [&](Fail f) { square.getGroupListByKeyword("北大", nullptr, f); },
        [&](Fail f) { square.getGroupListByTags(base::Value(), nullptr, f); },
        [&](Fail f) { KNGroupMessageManager::sharedInstance()->getGroupMessage(nullptr, f); },
    };
    for (const auto& call : offline) {
        // Counted and checked right after the call, with no wait: the failure must come exactly
        // once, and before the method returns.
        int failures = 0;
        call([&](const KNGroupReply::Answer& result) {
            ++failures;
            // The result has no value because no reply exists. Its code then reads as 0 and its
            // text is the fixed one.
            EXPECT_FALSE(result.has_value());
            EXPECT_EQ(KNGroupReply::code(result), 0);
            EXPECT_EQ(KNGroupReply::text(result), KNGroupManager::kUnbuiltText);
        });
        EXPECT_EQ(failures, 1);
        // The failure callback may be null too, and the call must then pass quietly.
        call(nullptr);
    }
    EXPECT_EQ(server.requests().size(), sent);
    // The manager outlives the test: start from a list never set.
    square.setNearbyGroupList(std::nullopt);
    // Clearing a list that was never set leaves it unset, so "not loaded yet" stays distinct from
    // "loaded and empty".
    square.clearNearbyGroupData();
    EXPECT_FALSE(square.nearbyGroupList().has_value());
    square.setNearbyGroupList(std::vector<base::Value>{base::Value(1)});
    square.clearNearbyGroupData();
    // Clearing a list that was set empties it but keeps it present.
    EXPECT_TRUE(square.nearbyGroupList().has_value() && square.nearbyGroupList()->empty());
}

} // namespace
} // namespace groupstest
