// The room protocol against a recording chat socket and the member's room service on a database of its own:
// every request byte for byte, refused arguments, replies and pushes applied to the store and announced in
// order on the main thread, time-outs (a late room list or creation still applied, any other late reply
// ignored), and replies the parsers must not trust.

#include "KNClasses/Chat/Service/ChatMuc/KNChatMucProtocol.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucService.h"

#include "tests/support/ClientReset.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include "core/Persistence/KSQueuedPersistenceContext.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using Kind = KNChatMucNotification::Kind;
// Drives the room service and protocol with both outer ends replaced: stanzas going out land in a
// list, and replies are handed in as dictionaries. A request runs from the service through the
// protocol's module queue to the sink; a reply runs through the protocol into the service's store
// and comes back as a notice on the main thread. A test therefore sends, calls lastSent so that
// the request is really out, passes in the reply under the returned id, and waits for the notices
// before it looks at the store. Lists filled from other threads are guarded by the mutex, while
// the notices need no lock because they arrive on the main thread.
const std::string kDomain = KNChatMucProtocol::groupChatDomain();

// The protocol is a process-wide instance and the service belongs to one test. The constructor
// wires the two together and the destructor restarts the protocol, since the callbacks set here
// refer to this fixture.
class KNChatMucProtocolTest : public testsupport::RunLoopFixture {
protected:
    KNChatMucProtocolTest() {
        service = std::make_shared<KNChatMucService>(
            KSQueuedPersistenceContext::create((dir.path() / "chat.sqlite").string()), protocol);
        // The service is built directly by the fixture, so it is told to post its notices whether
        // or not it is the current one.
        service->setPostsOnlyWhileCurrent(false);
        protocol.setStanzaSink([this](std::string stanza) {
            {
                // The lock ends with this inner block, before the main loop is woken, so the
                // waiting condition can take the mutex at once.
                std::lock_guard lock(mutex);
                sent.push_back(std::move(stanza));
            }
            // Wakes the main loop, which waits for the stanza.
            base::mainQueue().async([] {});
        });
        // The protocol outlives the test, so it gets a weak pointer: it neither keeps the service
        // alive nor reaches one that is gone.
        protocol.setDelegateSource([weak = std::weak_ptr(service)] { return weak.lock(); });
        protocol.setOwnUserId([] { return std::optional<int64_t>(200000001); });
        // An info line is recorded as room, user and text in one string, so a whole sequence can
        // be compared at once.
        protocol.setInfoLineWriter([this](const std::string& text, const std::string& user, const std::string& room) {
            std::lock_guard lock(mutex);
            infoLines.push_back(room + "|" + user + "|" + text);
        });
        // One observer body serves all the kinds listed and appends to a single list, so that list
        // shows the order across kinds and not just within one.
        for (const Kind kind :
             {Kind::DidQueryRoom, Kind::DidRoomCreate, Kind::DidInviteMember, Kind::DidKickMember, Kind::DidQueryMember,
              Kind::DidSetName, Kind::DidGetName, Kind::DidQuit, Kind::DidGetRoomConfig, Kind::DidSetRoomConfig,
              Kind::OnMemberJoin, Kind::OnMemberQuit, Kind::OnSelfInvited, Kind::OnNameChanged}) {
            tokens.push_back(base::NotificationCenter::defaultCenter().addObserver(
                KNChatMucNotification::nameOf(kind), [this](const base::Notification& notification) {
                    // This check also justifies that posted is used without the mutex.
                    EXPECT_TRUE(std::this_thread::get_id() == mainThread);
                    auto result = notification.objectAs<KNChatMucNotification>();
                    // A failed ASSERT leaves just this callback: the notice is not recorded, and
                    // the count a test waits for stays short.
                    ASSERT_NE(result, nullptr);
                    // The store is written before anyone hears of it.
                    if (!result->isError && result->roomId && result->kind != Kind::DidQuit &&
                        result->kind != Kind::OnMemberQuit) {
                        // Checked inside the notice itself, because a look after the test's wait
                        // could not tell whether the store was written before or after the
                        // announcement. The two kinds for leaving are exempt, as the room need not
                        // be stored any longer by then.
                        EXPECT_NE(service->loadMucRoom(*result->roomId, false), nullptr) << result->name();
                    }
                    posted.push_back(result);
                }));
        }
    }
    // The restart runs before the members are destroyed, so the sinks are dropped while the lists
    // they write to still exist.
    ~KNChatMucProtocolTest() override { testsupport::restart<KNChatMucProtocol>(); }

    // Waits for a stanza that no earlier call has seen, then marks everything sent so far as seen
    // and returns the newest. Two requests before one call would hide the first. The caller must
    // not hold the mutex, which is taken here twice, one after the other.
    std::string lastSent() {
        EXPECT_TRUE(runUntil([&] {
            std::lock_guard lock(mutex);
            return sent.size() > sentSeen;
        }));
        std::lock_guard lock(mutex);
        sentSeen = sent.size();
        return sent.back();
    }
    // A reply stanza, as the chat core's flat dictionary of it.
    void receive(base::Dictionary stanza) {
        // The stanza must first be recognised as a group stanza, so a badly built one fails here
        // and not later as a missing notice.
        const base::Value value(std::move(stanza));
        ASSERT_TRUE(KNChatMucProtocol::isMucStanza(value));
        protocol.processMucStanza(value);
    }
    // The kind of stanza stands at the top level, while id, result type and sender sit in the
    // nested attributes. An empty room leaves the sender out, as in the replies to room lists.
    static base::Dictionary iq(uint64_t id, const std::string& type, const std::string& room,
                               const std::string& suffix) {
        base::Dictionary attributes{{"id", base::Value(std::to_string(id))}, {"type", base::Value(type)}};
        if (!room.empty()) {
            attributes.set("from", base::Value(room + "@" + kDomain));
        }
        return {{"type", base::Value("iq")},
                {"iq", base::Value(std::move(attributes))},
                {"query", base::Value(base::Dictionary{{"xmlns", base::Value("http://" + kDomain + suffix)}})}};
    }
    // Takes the stanza by value and returns the changed one, so calls can be nested to add several
    // fields.
    static base::Dictionary with(base::Dictionary stanza, const std::string& key, base::Value value) {
        stanza.set(key, std::move(value));
        return stanza;
    }
    // Waits for at least this many notices, then lets the remaining work finish and returns the
    // total. Comparing the result with the exact number thus catches a surplus notice as well as a
    // missing one.
    size_t waitForPosts(size_t count) {
        runUntil([&] { return posted.size() >= count; });
        return postsOnceHandled();
    }
    // What was announced once the work handed over is done; for a reply that must announce nothing, this
    // is the end of the wait, not a time budget.
    size_t postsOnceHandled() {
        // A round empties the module queue and then the main loop. Work done on the main loop can
        // hand more to the module queue, and the second round picks that up.
        for (int round = 0; round < 2; ++round) {
            // A push's info line is written on the module queue after its notice is posted.
            protocol.moduleQueue().drain();
            runUntilIdle();
        }
        return posted.size();
    }

    // Declared first and so destroyed last: the folder with the database outlives the service that
    // uses it.
    testsupport::TempDir dir;
    KNChatMucProtocol& protocol = KNChatMucProtocol::sharedInstance();
    std::shared_ptr<KNChatMucService> service;
    std::mutex mutex;
    std::vector<std::string> sent;
    // How many of the sent stanzas lastSent has already accounted for.
    size_t sentSeen = 0;
    std::vector<std::string> infoLines;
    std::vector<KNChatMucNotificationPtr> posted;
    std::vector<base::ObserverToken> tokens;
    const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(KNChatMucProtocolTest, EveryRequestIsWrittenByteForByte) {
    const std::string ns = "http://" + kDomain;
    const std::string to = "r1@" + kDomain;
    struct Case {
        // Kept as a function so that the request goes out inside the loop, where its id and its
        // stanza can be matched before the next one is sent.
        std::function<uint64_t()> send;
        std::string stanza; // "#" stands for the id
    };
    // The spacing differs from request to request and is part of what is compared. In the last two
    // cases the argument that means "not given", 0xFFFFFFFF for the relation type and nullopt for
    // the name, leaves its element out.
    const std::vector<Case> cases{
        {[&] {
             // The name A'&<b must arrive escaped as A&apos;&amp;&lt;b, and the members keep the
             // order given, 3 before 2.
             return service->createRoom({3, 2}, std::string("A'&<b"));
         },
         "<iq id='#' type='set'> <query xmlns='" + ns +
             "/create'> <item name='A&apos;&amp;&lt;b' > <member>3</member><member>2</member> </item> </query> </iq>"},
        {[&] { return service->queryMember("r1"); },
         "<iq id='#' to='" + to + "' type='get'> <query xmlns='" + ns + "/items'/></iq>"},
        {[&] { return service->inviteMember("r1", {5}); },
         "<iq id='#' to='" + to + "'><query xmlns='" + ns + "/invite'><member>5</member></query></iq>"},
        {[&] {
             // Several removals travel in one request with an item for each uid, where an
             // invitation writes member elements instead.
             return service->kickMember("r1", {5, 6});
         },
         "<iq id='#' to='" + to + "' type='set'><query xmlns='" + ns +
             "/kick'><item uid='5' /><item uid='6' /></query></iq>"},
        {[&] { return service->queryRooms(); },
         "<iq id='#' type='get'> <query xmlns='" + ns + "/grouplist' type='1,100'/> </iq>"},
        {[&] { return service->queryRoomsWithRelationType(1); },
         "<iq id='#' type='get'> <query xmlns='" + ns + "/grouplist' type='1' relationtype='1' /> </iq>"},
        {[&] { return service->getName("r1"); },
         "<iq id='#' to='" + to + "' type='get'><query xmlns='" + ns + "/config'/></iq>"},
        {[&] { return service->setName("r1", std::string("新名")); },
         "<iq id='#' to='" + to + "' type='set'><query xmlns='" + ns + "/config'><name>新名</name></query></iq>"},
        {[&] { return service->quitRoom("r1"); },
         "<iq id='#' to='" + to + "' type='set'><query xmlns='" + ns + "/quit'/></iq>"},
        {[&] { return service->getRoomConfig("r1"); },
         "<iq id='#' to='" + to + "' type='get'><query xmlns='" + ns + "/config'/></iq>"},
        {[&] { return service->setRoomConfig("r1", std::string("x"), 0xFFFFFFFFu); },
         "<iq id='#' to='" + to + "' type='set'><query xmlns='" + ns + "/config'><name>x</name></query></iq>"},
        {[&] { return service->setRoomConfig("r1", std::nullopt, 1); },
         "<iq id='#' to='" + to + "' type='set'><query xmlns='" + ns +
             "/config'><relationtype>1</relationtype></query></iq>"},
    };
    uint64_t previous = 0;
    for (const Case& c : cases) {
        const uint64_t id = c.send();
        // Ids rise from one request to the next and start above 0, because 0 is the answer for a
        // refused request.
        ASSERT_GT(id, previous);
        previous = id;
        std::string expected = c.stanza;
        // The id is known only after sending, so it is put in place of the mark now. Each template
        // contains the mark once.
        expected.replace(expected.find('#'), 1, std::to_string(id));
        EXPECT_EQ(lastSent(), expected);
        // No reply has been passed in, so the request must still be waiting.
        EXPECT_TRUE(service->isPending(id));
    }
}

// A refused call returns 0 and leaves nothing to answer. The calls cover empty rooms, empty member
// lists and relation types outside the accepted range: 2, -1 and 5 are turned down here, while 1
// goes out in the test above.
TEST_F(KNChatMucProtocolTest, RefusedArgumentsSendAndRecordNothing) {
    EXPECT_EQ(service->createRoom({7}, std::nullopt), 0u);
    EXPECT_EQ(service->queryRoomsWithRelationType(2), 0u);
    EXPECT_EQ(service->queryRoomsWithRelationType(-1), 0u);
    EXPECT_EQ(service->queryMember(""), 0u);
    EXPECT_EQ(service->inviteMember("r1", {}), 0u);
    EXPECT_EQ(service->kickMember("", {1}), 0u);
    EXPECT_EQ(service->setRoomConfig("r1", std::nullopt, 5), 0u);
    runUntilIdle();
    std::lock_guard lock(mutex);
    EXPECT_TRUE(sent.empty());
}

TEST_F(KNChatMucProtocolTest, RepliesUpdateTheStoreAndAreAnnouncedInOrder) {
    const uint64_t create = service->createRoom({3, 2}, std::string("周末爬山"));
    // The returned text is not needed; the call makes sure the request has gone out before its
    // reply is passed in.
    lastSent();
    receive(
        with(iq(create, "result", "r9", "/create"), "item", base::Value(base::Dictionary{{"name", base::Value("")}})));
    const uint64_t members = service->queryMember("r9");
    lastSent();
    // Uid 1 comes twice, first with an escaped name and then with another one. The result must be
    // two members: uid 1 in its first place with the later name, and uid 2.
    base::Array items{
        base::Value(base::Dictionary{{"uid", base::Value("1")}, {"name", base::Value("王&amp;小明")}}),
        base::Value(base::Dictionary{
            {"uid", base::Value("2")}, {"name", base::Value("李华")}, {"portrait", base::Value("h2")}}),
        base::Value(base::Dictionary{{"uid", base::Value("1")}, {"name", base::Value("王小明")}}),
    };
    // The creator is named beside the items and not within them, so the parser has to match uid 2
    // itself.
    receive(with(with(iq(members, "result", "r9", "/items"), "item", base::Value(items)), "creator_value",
                 base::Value("2")));
    // Two replies, two notices: waiting for both makes sure that both replies have been applied
    // before the store is read.
    ASSERT_EQ(waitForPosts(2), 2u);
    EXPECT_EQ(posted[0]->kind, Kind::DidRoomCreate);
    EXPECT_EQ(posted[0]->roomName, "") << "the result carries the reply's name";
    EXPECT_EQ(service->loadMucRoom("r9", false)->roomName(), "周末爬山") << "the store keeps the name asked for";
    EXPECT_EQ(posted[1]->kind, Kind::DidQueryMember);
    const auto stored = service->loadMucMemebers("r9");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->uid(), 1);
    // The repeated item does not move the member: uid 1 keeps position 0 from where it first
    // appeared.
    EXPECT_EQ(stored[0]->serialNo(), 0);
    EXPECT_EQ(stored[0]->name(), "王小明") << "a repeated member takes the later item";
    EXPECT_FALSE(stored[0]->iscreator());
    EXPECT_TRUE(stored[1]->iscreator());
    // An answered request is forgotten, which is what makes the repeated reply below ineffective.
    EXPECT_FALSE(service->isPending(create));
    EXPECT_FALSE(service->isPending(members));

    // A second reply to the same request changes nothing.
    receive(iq(members, "result", "r9", "/items"));
    runUntilIdle();
    // The repeated reply carried no items, and the store must still hold the two members from the
    // first one.
    EXPECT_EQ(service->loadMucMemebers("r9").size(), 2u);
    EXPECT_EQ(postsOnceHandled(), 2u);
}

// The member signs out while a reply is being read: the reply is read to its end with the member it began
// with, and nothing asks for a member who is gone.
TEST_F(KNChatMucProtocolTest, AReplyKeepsTheMemberItBeganWithWhenTheMemberSignsOutMeanwhile) {
    // The room has to exist, since the fixture looks it up in the store when a successful notice
    // names it.
    service->saveMucRoom(std::make_shared<KNChatMucRoom>("r1"));
    struct Case {
        std::function<uint64_t()> send;
        std::string room;
        std::string suffix;
        std::string name; // the reply's name, if it has one
    };
    // One case for each kind of request with a reply to read. The room list is answered without a
    // sender, and just the name query gets a name in its reply.
    const std::vector<Case> cases{
        {[&] { return service->createRoom({3, 2}, std::string("甲")); }, "r2", "/create"},
        {[&] { return service->queryMember("r1"); }, "r1", "/items"},
        {[&] { return service->inviteMember("r1", {5}); }, "r1", "/invite"},
        {[&] { return service->kickMember("r1", {5}); }, "r1", "/kick"},
        {[&] { return service->queryRooms(); }, "", "/grouplist"},
        {[&] { return service->getName("r1"); }, "r1", "/config", "丙"},
        {[&] { return service->setName("r1", std::string("乙")); }, "r1", "/config"},
        {[&] { return service->getRoomConfig("r1"); }, "r1", "/config"},
        {[&] { return service->setRoomConfig("r1", std::nullopt, 1); }, "r1", "/config"},
        {[&] { return service->quitRoom("r1"); }, "r1", "/quit"},
    };
    // The counter is shared with the callback that the protocol keeps, so it stays valid beyond
    // this function. It is atomic because the questions may come from the module queue while the
    // test reads it.
    auto asked = std::make_shared<std::atomic<int>>(0);
    protocol.setDelegateSource([asked, weak = std::weak_ptr(service)]() -> std::shared_ptr<KNChatMucProtocolDelegate> {
        // Signed out from the second question on.
        return asked->fetch_add(1) == 0 ? weak.lock() : nullptr;
    });
    size_t expected = 0;
    for (const Case& c : cases) {
        const uint64_t id = c.send();
        lastSent();
        // Reset after the request has gone out, so questions asked while sending do not count and
        // the reply's first question still finds the member.
        asked->store(0);
        base::Dictionary reply = iq(id, "result", c.room, c.suffix);
        if (!c.name.empty()) {
            reply = with(std::move(reply), "name_value", base::Value(c.name));
        }
        receive(std::move(reply));
        // The reply is read on the module queue, so the count is final only once that queue is
        // empty.
        protocol.moduleQueue().drain();
        EXPECT_EQ(asked->load(), 1) << c.suffix << ": the member is asked for once a reply";
        ++expected;
        // The notice must arrive although the member is gone for any second question, which shows
        // that the reply finished with the member it got at the start.
        EXPECT_GE(waitForPosts(expected), expected) << c.suffix;
    }
}

TEST_F(KNChatMucProtocolTest, RoomListsReplaceStoredRoomsAndKeepTheAlertSwitch) {
    // The alert switch is a local setting that the reply below does not carry, so it is lost
    // unless the old room is consulted when the list replaces it.
    auto quiet = std::make_shared<KNChatMucRoom>("a");
    quiet->setIsVoiceVibraWhenNewMessage(false);
    service->saveMucRoom(quiet);
    service->saveMucRoom(std::make_shared<KNChatMucRoom>("gone"));
    const uint64_t id = service->queryRooms();
    lastSent();
    // Room a has a padded type " 100 " that must be read as 100, room b has type 2, which is
    // stored as 1 and without its picture address, and room c with type 0 must not be stored.
    base::Array items{
        base::Value(base::Dictionary{{"id", base::Value("a")},
                                     {"name", base::Value("甲")},
                                     {"type", base::Value(" 100 ")},
                                     {"headUrl", base::Value("h")},
                                     {"relationtype", base::Value("1")}}),
        base::Value(
            base::Dictionary{{"id", base::Value("b")}, {"type", base::Value("2")}, {"headUrl", base::Value("h")}}),
        base::Value(base::Dictionary{{"id", base::Value("c")}, {"type", base::Value("0")}}),
    };
    receive(with(iq(id, "result", "", "/grouplist"), "item", base::Value(items)));
    ASSERT_EQ(waitForPosts(1), 1u);
    const auto rooms = service->loadMucRooms();
    // Rooms a and b remain: c was skipped, and "gone" was removed because the reply does not list
    // it.
    ASSERT_EQ(rooms.size(), 2u);
    const auto a = service->loadMucRoom("a", false);
    EXPECT_EQ(a->roomType(), 100u);
    EXPECT_EQ(a->headUrl(), "h");
    // This follows from the relationtype of 1 in the reply.
    EXPECT_TRUE(a->isInContactList());
    EXPECT_FALSE(a->isVoiceVibraWhenNewMessage());
    const auto b = service->loadMucRoom("b", false);
    // The type sent was 2, and the address sent with it is dropped as the next check shows.
    EXPECT_EQ(b->roomType(), 1u);
    EXPECT_EQ(b->headUrl(), "");
    EXPECT_EQ(service->loadMucRoom("gone", false), nullptr);
}

TEST_F(KNChatMucProtocolTest, SilenceEndsARequestAfterTwentySecondsAndALateReplyIsIgnored) {
    const uint64_t id = service->inviteMember("r1", {5});
    lastSent();
    service->saveMucRoom(std::make_shared<KNChatMucRoom>("r1"));
    // The two steps enclose the limit: at 19 seconds nothing may be announced, and at 20.5 the
    // time-out must have fired.
    advanceBy(19);
    runUntilIdle();
    EXPECT_TRUE(posted.empty());
    advanceBy(1.5);
    ASSERT_EQ(waitForPosts(1), 1u);
    EXPECT_TRUE(posted[0]->isError);
    EXPECT_EQ(posted[0]->kind, Kind::DidInviteMember);
    EXPECT_EQ(posted[0]->roomId, "r1");
    // A time-out is made up on this side, so it has a description, "request timed out", but no
    // code from a server.
    EXPECT_FALSE(posted[0]->errorCode);
    EXPECT_EQ(posted[0]->errorDescription, "请求超时");
    // An invitation is given up for good at its time-out, unlike the creation and the room list in
    // the next test.
    EXPECT_FALSE(service->isPending(id));

    receive(iq(id, "result", "r1", "/invite"));
    runUntilIdle();
    EXPECT_EQ(postsOnceHandled(), 1u) << "the forgotten request is not answered again";
}

TEST_F(KNChatMucProtocolTest, ALateCreationOrRoomListIsAppliedAfterItsTimeOut) {
    const uint64_t create = service->createRoom({3, 2}, std::string("读书会"));
    lastSent();
    const uint64_t rooms = service->queryRooms();
    lastSent();
    // The stanza goes out before its time-out is set, both on the module queue.
    protocol.moduleQueue().drain();
    // Both requests pass their 20 seconds in this single step. Had the time-outs not been set by
    // now, they would start counting only after it.
    advanceBy(20.5);
    ASSERT_EQ(waitForPosts(2), 2u);
    for (const auto& failed : posted) {
        EXPECT_TRUE(failed->isError);
        EXPECT_EQ(failed->errorDescription, "请求超时");
    }
    // The failure has been announced, yet the request stays on record so that a late reply can
    // still be matched to it.
    EXPECT_TRUE(service->isPending(create)) << "still waiting for its reply";
    EXPECT_TRUE(service->isPending(rooms));

    // The reply's name is empty, so the name stored below can come just from the original request,
    // which must have been remembered past the time-out.
    receive(
        with(iq(create, "result", "r9", "/create"), "item", base::Value(base::Dictionary{{"name", base::Value("")}})));
    ASSERT_EQ(waitForPosts(3), 3u);
    EXPECT_FALSE(posted[2]->isError);
    EXPECT_EQ(posted[2]->kind, Kind::DidRoomCreate);
    EXPECT_EQ(posted[2]->roomId, "r9");
    ASSERT_NE(service->loadMucRoom("r9", false), nullptr);
    EXPECT_EQ(service->loadMucRoom("r9", false)->roomName(), "读书会");

    const base::Array items{base::Value(base::Dictionary{{"id", base::Value("r10")}, {"name", base::Value("乙")}})};
    receive(with(iq(rooms, "result", "", "/grouplist"), "item", base::Value(items)));
    // The late list brings a fourth notice, a success that follows the time-out already announced
    // for the same request.
    ASSERT_EQ(waitForPosts(4), 4u);
    EXPECT_FALSE(posted[3]->isError);
    EXPECT_EQ(posted[3]->kind, Kind::DidQueryRoom);
    EXPECT_NE(service->loadMucRoom("r10", false), nullptr);
    EXPECT_FALSE(service->isPending(create));
    EXPECT_FALSE(service->isPending(rooms));

    // Answered once: the same reply again finds nothing.
    receive(
        with(iq(create, "result", "r9", "/create"), "item", base::Value(base::Dictionary{{"name", base::Value("")}})));
    EXPECT_EQ(postsOnceHandled(), 4u);

    // A creation the server refused is over: nothing can answer it later.
    const uint64_t refused = service->createRoom({3, 2}, std::string());
    lastSent();
    // The refusal names no sender, as no room came into being, so it has to be matched by its id
    // alone.
    receive(with(iq(refused, "error", "", "/create"), "error",
                 base::Value(base::Dictionary{{"code", base::Value("500")}, {"description", base::Value("忙")}})));
    ASSERT_EQ(waitForPosts(5), 5u);
    EXPECT_FALSE(service->isPending(refused));
}

TEST_F(KNChatMucProtocolTest, ServerErrorsAndMalformedRepliesLeaveTheStoreAlone) {
    service->saveMucRoom(std::make_shared<KNChatMucRoom>("r1"));
    const uint64_t quit = service->quitRoom("r1");
    lastSent();
    // The error is matched to the request to leave, and its code is passed on as the text "403".
    receive(with(iq(quit, "error", "r1", "/quit"), "error",
                 base::Value(base::Dictionary{{"code", base::Value("403")}, {"description", base::Value("不允许")}})));
    ASSERT_EQ(waitForPosts(1), 1u);
    EXPECT_TRUE(posted[0]->isError);
    EXPECT_EQ(posted[0]->errorCode, "403");
    // The server refused, so the member is still in the room and the room must stay stored.
    EXPECT_NE(service->loadMucRoom("r1", false), nullptr);

    // A member list whose items are not dictionaries, a config reply with a strange type, a reply of no known
    // type, and a result without a sender.
    const uint64_t members = service->queryMember("r1");
    lastSent();
    // The number 5 stands where a dictionary is expected; reading it must neither fail nor drop
    // the entry.
    receive(with(iq(members, "result", "r1", "/items"), "item", base::Value(base::Array{base::Value(5)})));
    const uint64_t config = service->getRoomConfig("r1");
    lastSent();
    // A type outside the known ones must end as the unknown type, not as the number 7.
    receive(with(iq(config, "result", "r1", "/config"), "type_value", base::Value("7")));
    const uint64_t name = service->getName("r1");
    lastSent();
    receive(iq(name, "weird", "r1", "/config"));
    const uint64_t invite = service->inviteMember("r1", {2});
    lastSent();
    receive(iq(invite, "result", "", "/invite"));
    // The refused leave gave the first notice, and the four odd replies together add just two
    // more.
    ASSERT_EQ(waitForPosts(3), 3u);
    EXPECT_EQ(service->loadMucRoom("r1", false)->roomType(), KNChatMucRoom::kUnknownType);
    EXPECT_EQ(service->loadMucMemebers("r1").size(), 1u) << "an item that is no dictionary is a member without details";
}

TEST_F(KNChatMucProtocolTest, PushesUpdateTheStoreAndWriteInfoLines) {
    service->saveMucRoom(std::make_shared<KNChatMucRoom>("r5"));
    // Builds a push from its sender, the ending of its namespace and further fields, which are
    // merged in at the top level beside the presence and x parts.
    const auto presence = [](const std::string& from, const std::string& suffix, base::Dictionary extra) {
        base::Dictionary stanza{
            {"type", base::Value("presence")},
            {"presence", base::Value(base::Dictionary{{"from", base::Value(from)}})},
            {"x", base::Value(base::Dictionary{{"xmlns", base::Value("http://" + kDomain + suffix)}})}};
        for (const auto& [key, value] : extra) {
            stanza.set(key, value);
        }
        return stanza;
    };
    // The part after the slash is the uid of the member who caused the push, here 7.
    const std::string from = "r5@" + kDomain + "/7";
    // One push with two joined members gives two notices but a single info line, since the
    // description belongs to the push.
    receive(presence(
        from, "/user",
        {{"item", base::Value(base::Array{
                      base::Value(base::Dictionary{{"uid", base::Value("8")}, {"type", base::Value("join")}}),
                      base::Value(base::Dictionary{{"uid", base::Value("9")}, {"type", base::Value("join")}})})},
         {"info", base::Value(base::Dictionary{{"description", base::Value("7邀请8和9加入了讨论组")}})}}));
    // The item names uid 8, but a member who leaves is the sender, so it is 7 who goes and 8 stays
    // stored.
    receive(presence(from, "/user",
                     {{"item", base::Value(base::Dictionary{{"uid", base::Value("8")}, {"type", base::Value("out")}})},
                      {"info", base::Value(base::Dictionary{{"description", base::Value("7退出了讨论组")}})}}));
    // The member's own removal, in a room without a conversation, writes no line.
    receive(presence(
        from, "/user",
        {{"item", base::Value(base::Dictionary{{"uid", base::Value("200000001")}, {"type", base::Value("kick")}})},
         {"info", base::Value(base::Dictionary{{"description", base::Value("你被移出了讨论组")}})}}));
    // The sender here is the room alone, without a uid after a slash, so the info line is written
    // under the own uid. The name must be unescaped before it is stored.
    receive(presence("r5@" + kDomain, "/group",
                     {{"item", base::Value(base::Dictionary{{"name", base::Value("新&lt;名")}})},
                      {"info", base::Value(base::Dictionary{{"description", base::Value("讨论组改名了")}})}}));
    // An own invitation comes with a room part and no items: the room is created under the given
    // name, and the inviter, 7, is stored as a member.
    receive(presence("r6@" + kDomain + "/7", "/user",
                     {{"room", base::Value(base::Dictionary{{"room-name", base::Value("班级")},
                                                            {"inviter-name", base::Value("王小明")}})}}));
    // The five pushes give 2 + 1 + 1 + 1 + 1 notices, in the order in which they came.
    ASSERT_EQ(waitForPosts(6), 6u);
    const std::vector<Kind> kinds{Kind::OnMemberJoin, Kind::OnMemberJoin,  Kind::OnMemberQuit,
                                  Kind::OnMemberQuit, Kind::OnNameChanged, Kind::OnSelfInvited};
    for (size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(posted[i]->kind, kinds[i]) << i;
    }
    EXPECT_EQ(posted[2]->actorUid, 7) << "a single leaver is the sender";
    const auto members = service->loadMucMemebers("r5");
    // Members 8 and 9 joined; the leaver was 7, who was not stored in this room, so both remain.
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(service->loadMucRoom("r5", false)->roomName(), "新<名");
    EXPECT_EQ(service->loadMucRoom("r6", false)->roomName(), "班级");
    EXPECT_EQ(service->loadMucMember("r6", 7)->name(), "王小明");
    // The own invitation asks for the member list.
    EXPECT_NE(lastSent().find("/items"), std::string::npos);
    // Taken after the call to lastSent, which locks the same mutex itself.
    std::lock_guard lock(mutex);
    // Three lines for five pushes: the own removal writes none because the room has no
    // conversation, and the invitation brought no description.
    EXPECT_EQ(infoLines, (std::vector<std::string>{"r5|7|7邀请8和9加入了讨论组", "r5|7|7退出了讨论组",
                                                   "r5|200000001|讨论组改名了"}));
}

TEST_F(KNChatMucProtocolTest, OthersInvitingAndRemovingMembersWriteTheirLines) {
    service->saveMucRoom(std::make_shared<KNChatMucRoom>("r7"));
    // Tells the protocol that the member has a conversation for r7, the condition under which the
    // own removal still writes its line.
    protocol.setSessionCheck([](const std::string& roomId) { return roomId == "r7"; });
    const std::string from = "r7@" + kDomain + "/200000002";
    // All pushes in this test come from the same sender, 200000002, so a different uid in a notice
    // must have come from the item.
    const auto push = [&](base::Value items, const std::string& line) {
        receive({{"type", base::Value("presence")},
                 {"presence", base::Value(base::Dictionary{{"from", base::Value(from)}})},
                 {"x", base::Value(base::Dictionary{{"xmlns", base::Value("http://" + kDomain + "/user")}})},
                 {"item", std::move(items)},
                 {"info", base::Value(base::Dictionary{{"description", base::Value(line)}})}});
    };
    const auto item = [](const char* uid, const char* type) {
        return base::Value(base::Dictionary{{"uid", base::Value(uid)}, {"type", base::Value(type)}});
    };
    push(item("200000004", "join"), "李娜邀请王芳加入了讨论组");
    push(item("200000003", "join"), "李娜邀请张伟加入了讨论组");
    push(item("200000003", "kick"), "李娜将张伟移出了讨论组");
    // Removed from a group whose conversation the member has: the line stays in that conversation.
    push(item("200000001", "kick"), "李娜将你移出了讨论组");
    ASSERT_EQ(waitForPosts(4), 4u);
    // For a join the actor is the one who invited, taken from the sender. For a removal it is the
    // member removed, taken from the item: 200000003, and then the own uid.
    const std::vector<std::pair<Kind, int64_t>> told{{Kind::OnMemberJoin, 200000002},
                                                     {Kind::OnMemberJoin, 200000002},
                                                     {Kind::OnMemberQuit, 200000003},
                                                     {Kind::OnMemberQuit, 200000001}};
    for (size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(posted[i]->kind, told[i].first) << i;
        EXPECT_EQ(posted[i]->actorUid, told[i].second) << i;
    }
    const auto members = service->loadMucMemebers("r7");
    // Of the two who joined, 200000004 and 200000003, the second was removed again. The own
    // removal at the end does not clear the list.
    ASSERT_EQ(members.size(), 1u) << "the removed member is gone, the invited one stays";
    EXPECT_EQ(members[0]->uid(), 200000004);
    std::lock_guard lock(mutex);
    // The lines are written under the sender for all four pushes, also where the notice names the
    // removed member.
    EXPECT_EQ(infoLines, (std::vector<std::string>{
                             "r7|200000002|李娜邀请王芳加入了讨论组", "r7|200000002|李娜邀请张伟加入了讨论组",
                             "r7|200000002|李娜将张伟移出了讨论组", "r7|200000002|李娜将你移出了讨论组"}));
}

// These functions are static and need neither service nor database, so the test does without the
// fixture.
TEST(KNChatMucProtocolStaticTest, RecognisesGroupStanzasAndSplitsAddresses) {
    const auto stanza = [](const std::string& type, const std::string& child, const std::string& ns) {
        return base::Value(base::Dictionary{{"type", base::Value(type)},
                                            {child, base::Value(base::Dictionary{{"xmlns", base::Value(ns)}})}});
    };
    EXPECT_TRUE(KNChatMucProtocol::isMucStanza(stanza("iq", "query", "http://" + kDomain + "/items")));
    EXPECT_FALSE(KNChatMucProtocol::isMucStanza(stanza("iq", "query", "http://other.test/items")));
    // The domain in the namespace decides, not its ending: "/other" is recognised too.
    EXPECT_TRUE(KNChatMucProtocol::isMucStanza(stanza("presence", "x", "http://" + kDomain + "/other")));
    // Each stanza type has its own child to look in: a presence is judged by x, so a matching
    // namespace under query does not count.
    EXPECT_FALSE(KNChatMucProtocol::isMucStanza(stanza("presence", "query", "http://" + kDomain + "/user")));
    // A stanza without the child must be turned down, not treated as an error.
    EXPECT_FALSE(KNChatMucProtocol::isMucStanza(base::Value(base::Dictionary{{"type", base::Value("iq")}})));
    // An address splits into room, domain and sender. Parts that are missing are left out of the
    // result instead of being returned empty, so a caller has to check the length before it reads
    // the sender.
    EXPECT_EQ(KNChatMucProtocol::splitJid("r@d/7"), (std::vector<std::string>{"r", "d", "7"}));
    EXPECT_EQ(KNChatMucProtocol::splitJid("r@d"), (std::vector<std::string>{"r", "d"}));
    EXPECT_EQ(KNChatMucProtocol::splitJid("plain"), (std::vector<std::string>{"plain"}));
}

} // namespace
