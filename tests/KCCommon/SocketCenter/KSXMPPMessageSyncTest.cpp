// The message sync on a real store, fed stanzas directly: what is stored, which keys are kept, which pulls
// are asked for and which notices go out, scenario by scenario.

#include "tests/KCCommon/SocketCenter/ChatCoreFixture.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatCoreNotifications.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatMessagePersistenceObject.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/Socket/Core/KSXMPPMessageSync.h"
#include "KCCommon/SocketCenter/Socket/KSBaseIq.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"

#include "core/Persistence/KSQueuedPersistenceContext.h"
#include "platform/base/NotificationCenter.h"

#include <future>

namespace chattest {
namespace {

// The other side of the conversation in these scenarios; 200000001 is the signed-in member.
constexpr std::string_view kPartner = "200000002";

// Both services are built on one persistence context, so the conversation list and the messages
// are read from the same sync.db.
struct Services {
    std::shared_ptr<KSMessageService> messages;
    std::shared_ptr<KSChatSessionService> sessions;
};

// Runs the sync against a database in the test's directory. A test hands stanzas to the sync, lets
// the queues settle, then reads three things: the rows in the store, the pull waiting for the
// partner in the session's control centre, and the counts of notices that reached the observers.
class SyncTest : public ChatCoreFixture {
protected:
    SyncTest() {
        auto context = KSQueuedPersistenceContext::create((dir.path() / "sync.db").string());
        services->messages = std::make_shared<KSMessageService>(context);
        services->sessions = std::make_shared<KSChatSessionService>(context);
        services->sessions->start();
        // The member's session holds the test's store.
        KCMainUser::sharedInstance()->setSessionKey("session");
        KCMainUser::sharedInstance()->setUserSecretKey(std::string("secret"));
        // The session has to use these very instances, since the tests read the results back
        // through them. They are adopted before the session begins below.
        KCUserSession::adoptForTesting(services->messages);
        KCUserSession::adoptForTesting(services->sessions);
        // The sync's pulls are looked up through this centre's store of sent queries, which is
        // where pull() and answerPull() find them.
        KCUserSession::provide<KSNetControlCenter>(
            [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext>) { return KSNetControlCenter::create(); });
        // Begun here, as at sign-in: the sync acts only for a session that exists.
        KCUserSession::current();
        auto& center = base::NotificationCenter::defaultCenter();
        tokens.push_back(center.addObserver(kKVNetCenterPushNewMessageNotification,
                                            [this](const base::Notification&) { ++newMessages; }));
        tokens.push_back(center.addObserver(kKVNetCenterDeleteAllLocalMessagesNotification,
                                            [this](const base::Notification&) { ++deleteAlls; }));
        tokens.push_back(center.addObserver(kKNChatNotificationSN, [this](const base::Notification&) { ++snNotices; }));
    }
    // Settling comes first because settle() reaches the control centre through the current
    // session; after end() there would be none to dereference.
    ~SyncTest() override {
        settle();
        KCUserSession::end();
    }

    // Drains the sync's queue, the session service, the store of sent queries and then the main
    // loop. Work on one can hand work to another that was drained a moment earlier, so the round
    // is made three times. A new step that hops between queues more often than that needs more
    // rounds.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            sync->syncQueue().drain();
            services->sessions->drain();
            KCUserSession::current()->netControlCenter().iqSendDataStore()->drain();
            runUntilIdle();
        }
    }

    // Builds a chat stanza whose `last` names the key that comes just before `key`: message(13,
    // 12) says that 12 precedes 13. The receiver follows from the sender: the partner writes to
    // the member, and any other sender writes to the partner. The text goes in unescaped, so it
    // must be valid inside XML.
    static std::string message(int64_t key, int64_t last, std::string_view from = kPartner,
                               std::string_view text = "hi", std::string_view localId = "1") {
        const std::string to = from == kPartner ? "200000001" : std::string(kPartner);
        return "<message from='" + std::string(from) + "@talk.kelvor.com' to='" + to +
               "@talk.kelvor.com' type='chat' fname='李娜' msgkey='" + std::to_string(key) + "' last_msgkey='" +
               std::to_string(last) + "'><richbody type='dialog' localid='" + std::string(localId) + "'><font>" +
               std::string(text) + "</font></richbody></message>";
    }
    // Settles after each stanza, so two calls in a row are two separate deliveries. A test that
    // wants a burst calls syncMessage itself.
    void live(int64_t key, int64_t last) {
        sync->syncMessage(stanza(message(key, last)));
        settle();
    }
    // The waiting pull of the partner answered with these messages.
    void answerPull(const std::vector<std::string>& messages) {
        // The reply has to carry the id of the query that is waiting, so that id is read from the
        // store of sent queries and not made up.
        const auto query =
            KCUserSession::current()->netControlCenter().iqSendDataStore()->getCachedIqLatestMsgsByTargetId(
                std::string(kPartner));
        // A failed assertion here leaves only this helper; the calling test runs on without a
        // reply having been delivered.
        ASSERT_TRUE(query);
        std::string iq =
            "<iq id='" + query->iqid() + "' type='result'><query xmlns='http://msg.talk.kelvor.com/latestmsgs'><item>";
        for (const auto& m : messages) {
            iq += m;
        }
        iq += "</item></query></iq>";
        sync->syncLatestMsgs(KSXMPPIq(KSXMLNode::parseDocument(iq)));
        settle();
    }
    // A history reply: every message goes to the store, whatever the keys chain.
    void history(const std::vector<std::string>& messages) {
        // The id is fixed and no waiting query is looked up, unlike in answerPull(), so a history
        // reply can be fed at any time.
        std::string iq = "<iq id='h1' type='result'><query xmlns='http://msg.talk.kelvor.com/msgs'><item>";
        for (const auto& m : messages) {
            iq += m;
        }
        iq += "</item></query></iq>";
        sync->syncHistoryMsgs(KSXMPPIq(KSXMLNode::parseDocument(iq)));
        settle();
    }
    KSMessageService& db() { return *services->messages; }
    // Each key is put in front of the earlier ones, which turns the store's newest-first list into
    // oldest first. Messages without a server key are listed too, as "0".
    std::vector<std::string> keys() {
        std::vector<std::string> out;
        for (const auto& m : db().getLastMessagesWithUserId("1", kPartner, 100, true)) {
            out.insert(out.begin(), m->msgKey());
        }
        return out;
    }
    // Null when no pull is waiting for the partner, so it serves both as the check that a gap was
    // noticed and as the check that a reply settled it.
    std::shared_ptr<KSLatestMsgs> pull() {
        return KCUserSession::current()->netControlCenter().iqSendDataStore()->getCachedIqLatestMsgsByTargetId(
            std::string(kPartner));
    }
    // Read from the session service and not from the message rows, so a test can see that the two
    // agree.
    int64_t localMax() { return services->sessions->maxMsgKeyOfTargetUserId(std::string(kPartner)); }
    // An own message in state 1, as the controller stores it before the hand-over.
    KSChatMessagePtr ownMessage(uint64_t localId, std::string key = "0") {
        auto own = std::make_shared<KSChatDialogueMessage>();
        KSChatSessionInfo session;
        session.targetUserId = std::string(kPartner);
        own->initWithSession(session, true);
        own->setObjectId(localId);
        // "0" stands for no server key yet; a test passes another key to have the message sit at
        // that place in the history.
        own->setMsgKey(std::move(key));
        own->setMessageState(1u);
        auto text = std::make_shared<KSTextElement>();
        text->setText("我的");
        own->addContentElement(text);
        EXPECT_TRUE(db().insertOneRecordIntoGlobalChatHistory(*own));
        return own;
    }

    std::shared_ptr<Services> services = std::make_shared<Services>();
    std::shared_ptr<KSXMPPMessageSync> sync = std::make_shared<KSXMPPMessageSync>();
    std::vector<base::ObserverToken> tokens;
    // The three counters go up in the observers, which run on the main loop, so they are current
    // only after settle().
    int newMessages = 0;
    int deleteAlls = 0;
    int snNotices = 0;
};

TEST_F(SyncTest, InOrderMessagesAreStoredAndAGapIsPulledThenMerged) {
    live(10, 0);
    live(11, 10);
    EXPECT_EQ(keys(), (std::vector<std::string>{"10", "11"}));
    EXPECT_EQ(localMax(), 11);
    EXPECT_EQ(newMessages, 2);
    EXPECT_FALSE(pull());

    // The newest stored key is 11 but this stanza names 12 as its predecessor. It is therefore
    // held back from the store, and a pull starting from 11 is asked for.
    live(13, 12); // 12 never came
    EXPECT_EQ(keys(), (std::vector<std::string>{"10", "11"}));
    ASSERT_TRUE(pull());
    EXPECT_EQ(pull()->lmax_msgid, 11);
    EXPECT_EQ(pull()->msgCount, 15);
    EXPECT_EQ(pull()->queryLatestMsgsFrom, KSXMPPMessageSync::kFromMessageGap);
    live(14, 13); // a second gap joins the waiting pull
    // The window begins with 11, which is already stored, so it joins the history: 11 stays a
    // single row, 12 to 14 are added, and nothing is deleted.
    answerPull({message(11, 10), message(12, 11), message(13, 12), message(14, 13)});
    EXPECT_EQ(keys(), (std::vector<std::string>{"10", "11", "12", "13", "14"}));
    EXPECT_EQ(localMax(), 14);
    EXPECT_EQ(deleteAlls, 0);
    EXPECT_FALSE(pull());

    live(12, 11); // old and known: dropped
    live(14, 13); // the same key again: stored once
    EXPECT_EQ(keys().size(), 5u);
}

// Stanzas handed over together are taken as one burst; work of another kind handed over between two of them
// runs between them, and the notices reach the main loop in the order the work made them.
TEST_F(SyncTest, ABurstIsStoredInOrderAndOtherWorkKeepsItsPlaceInIt) {
    std::vector<std::string> events;
    auto& center = base::NotificationCenter::defaultCenter();
    const base::ObserverToken stored =
        center.addObserver(kKVNetCenterPushNewMessageNotification, [&](const base::Notification& n) {
            events.push_back(n.objectAs<KSNewMessageNotice>()->dialog->msgKey());
        });
    const base::ObserverToken counted =
        center.addObserver(kKNChatNotificationSN, [&](const base::Notification&) { events.push_back("sn"); });
    // Holds the sync's queue until the promise is set, so that the four calls below are all
    // waiting before the first one runs. The promise must be set before settle(), whose drain
    // would otherwise wait forever. The future is shared so that the lambda holding it can be
    // copied.
    std::promise<void> release;
    sync->syncQueue().async([held = release.get_future().share()] { held.wait(); });
    sync->syncMessage(stanza(message(10, 0)));
    sync->syncMessage(stanza(message(11, 10)));
    // Up to date only between 11 and 12: run after 12, it would find the history ahead and drop it.
    sync->syncPresenceSn(KSXMPPPresence(KSXMLNode::parseDocument(
        "<presence type='SN' from='200000002@talk.kelvor.com' to='200000001@talk.kelvor.com' chat_type='chat' "
        "count='0' maxid='11'/>")));
    sync->syncMessage(stanza(message(12, 11)));
    release.set_value();
    settle();
    EXPECT_EQ(keys(), (std::vector<std::string>{"10", "11", "12"}));
    // "sn" stands between 11 and 12, which shows that the counter neither waited for the end of
    // the burst nor overtook it.
    EXPECT_EQ(events, (std::vector<std::string>{"10", "11", "sn", "12"}));
    EXPECT_EQ(deleteAlls, 0);
    EXPECT_FALSE(pull());
}

TEST_F(SyncTest, AWindowThatDoesNotReachTheHistoryReplacesIt) {
    live(10, 0);
    live(30, 29);
    // The oldest message in the window is 29 and names 28, so nothing links it to the stored 10.
    // The old rows go, with one delete notice, and the window becomes the history.
    answerPull({message(29, 28), message(30, 29)});
    EXPECT_EQ(keys(), (std::vector<std::string>{"29", "30"}));
    EXPECT_EQ(deleteAlls, 1);
}

// A replaced history must not take the member's unsent words with it: the server never had them.
TEST_F(SyncTest, ReplacingTheHistoryKeepsOwnMessagesTheServerHasNotTaken) {
    live(10, 0);
    ownMessage(7001); // still sending
    ownMessage(7002);
    // A receipt with key 0 is a refusal. It finds its message by local_id, so 7002 goes from state
    // 1 to 2 while 7001 stays in state 1.
    sync->syncAckSr(KSXMPPAck(KSXMLNode::parseDocument("<ack type='sr' msgkey='0' last_msgkey='0' local_id='7002'/>")));
    settle();
    ASSERT_EQ(db().getMessageWithLocalMessageId(7002)->messageState(), 2u); // refused: failed
    const auto has = [&](const std::string& key) {
        const auto stored = keys();
        return std::find(stored.begin(), stored.end(), key) != stored.end();
    };
    // Looks the two up by local id, since both have key "0", and checks their states as well:
    // surviving with a changed state would not count as kept.
    const auto unsentKept = [&] {
        const auto sending = db().getMessageWithLocalMessageId(7001);
        const auto failed = db().getMessageWithLocalMessageId(7002);
        return sending && sending->messageState() == 1u && failed && failed->messageState() == 2u;
    };

    live(30, 29);
    answerPull({message(29, 28), message(30, 29)}); // does not reach 10: replaced
    EXPECT_EQ(deleteAlls, 1);
    EXPECT_TRUE(unsentKept());
    EXPECT_FALSE(has("10"));
    EXPECT_TRUE(has("30"));

    sync->syncPresenceSn(KSXMPPPresence(KSXMLNode::parseDocument(
        "<presence type='SN' from='200000002@talk.kelvor.com' to='200000001@talk.kelvor.com' chat_type='chat' "
        "count='1' maxid='5'/>"))); // below the history: it goes
    settle();
    EXPECT_EQ(deleteAlls, 2);
    EXPECT_TRUE(unsentKept());
    // 29 and 30 are gone; what remains are the two rows with key "0".
    EXPECT_EQ(keys().size(), 2u); // the unsent two alone
}

TEST_F(SyncTest, ServerReceiptsSettleOwnMessagesAndKeepThemWhenKeysDoNotChain) {
    live(10, 0);
    auto refused = ownMessage(5001);
    sync->syncAckSr(KSXMPPAck(KSXMLNode::parseDocument("<ack type='sr' msgkey='0' last_msgkey='0' local_id='5001'/>")));
    settle();
    EXPECT_EQ(db().getMessageWithLocalMessageId(5001)->messageState(), 2u);

    // Acknowledged with a key whose predecessor the store lacks: the message stays and the gap is pulled.
    ownMessage(5002);
    // The receipt names 9 as the predecessor, but the store holds only 10 as a server key.
    sync->syncAckSr(
        KSXMPPAck(KSXMLNode::parseDocument("<ack type='sr' msgkey='12' last_msgkey='9' local_id='5002'/>")));
    settle();
    const auto acked = db().getMessageWithLocalMessageId(5002);
    ASSERT_TRUE(acked);
    EXPECT_EQ(acked->msgKey(), "12");
    ASSERT_TRUE(pull());
    // The reasons for a pull are bits in one field, so only this one is tested; another reason may
    // have joined the same pull.
    EXPECT_EQ(pull()->queryLatestMsgsFrom & KSXMPPMessageSync::kFromAckGap, KSXMPPMessageSync::kFromAckGap);
}

TEST_F(SyncTest, AnOwnMessageComingBackIsUpdatedNotStoredAgain) {
    live(10, 0);
    // Takes the newest key, 10, as its own for now, so two rows share that key until the server's
    // copy arrives.
    ownMessage(6001, "10");
    live(12, 11);
    // The copy of 11 comes from the member with localid 6001, which matches the stored row. That
    // row moves from key 10 to 11 and from state 1 to 3, and no second row appears.
    answerPull({message(11, 10, "200000001", "我的", "6001"), message(12, 11)});
    const auto own = db().getMessageWithLocalMessageId(6001);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->msgKey(), "11");
    EXPECT_EQ(own->messageState(), 3u);
    EXPECT_EQ(keys(), (std::vector<std::string>{"10", "11", "12"}));
}

// A key already stored is not stored again, whatever kind of message holds it; one the member deleted shows again.
TEST_F(SyncTest, AKnownKeyIsStoredOnceAndADeletedMessageShowsAgain) {
    const std::string unknownKind = "<message from='200000002@talk.kelvor.com' to='200000001@talk.kelvor.com' "
                                    "type='chat' msgkey='21' last_msgkey='20'><richbody type='future' "
                                    "localid='2'><font>?</font></richbody></message>";
    history({message(20, 19), unknownKind});
    // Marks 20 as deleted between two identical replies, so the second one meets a deleted row and
    // a row of an unknown kind.
    ASSERT_TRUE(db().updateDeleteStatusForMessageWithLocalMessageId(db().getMessageByMsgKey("20")->objectId(), true));
    history({message(20, 19), unknownKind});
    // Counts table rows by key alone, with no condition on the deleted mark or the kind, so a
    // duplicate can't hide behind a filter.
    const auto rows = [&](std::string_view key) {
        return db().countOfObject(KSChatMessagePersistenceObject::recordClass(), " where msg_key = ?",
                                  {base::Value(key)});
    };
    EXPECT_EQ(rows("20"), 1);
    EXPECT_EQ(rows("21"), 1);
    EXPECT_FALSE(db().getMessageByMsgKey("20")->isDeleted());
}

TEST_F(SyncTest, SessionCountersAreReleasedWhenUpToDate) {
    live(10, 0);
    // Sends a counter whose maxid is compared with the newest local key: equal, above and below
    // are tried in turn.
    auto counter = [&](int64_t maxid) {
        sync->syncPresenceSn(KSXMPPPresence(KSXMLNode::parseDocument(
            "<presence type='SN' from='200000002@talk.kelvor.com' to='200000001@talk.kelvor.com' chat_type='chat' "
            "count='2' maxid='" +
            std::to_string(maxid) + "'/>")));
        settle();
    };
    // Equal to the stored 10, so the notice goes out at once and no pull is needed.
    counter(10);
    EXPECT_EQ(snNotices, 1);
    EXPECT_FALSE(pull());

    counter(12); // above: pulled, released after the reply
    ASSERT_TRUE(pull());
    EXPECT_EQ(pull()->queryLatestMsgsFrom, KSXMPPMessageSync::kFromSn);
    EXPECT_EQ(snNotices, 1);
    // Brings the local key up to 12, the counter's maxid, and the held notice is then released.
    answerPull({message(11, 10), message(12, 11)});
    EXPECT_EQ(snNotices, 2);

    // 5 lies below the local 12, so the stored history can't be the server's: it is emptied with
    // one delete notice and a new pull waits.
    counter(5); // below: the stored conversation goes and is pulled again
    EXPECT_EQ(deleteAlls, 1);
    EXPECT_TRUE(keys().empty());
    ASSERT_TRUE(pull());
}

TEST_F(SyncTest, NoticesTakeTheNewestKeyAndAreStored) {
    live(10, 0);
    // The stanza has no msgkey of its own, so the key checked below can only have been given to it
    // on this side.
    sync->syncWeakMessage(stanza("<message from='200000002@talk.kelvor.com' to='200000001@talk.kelvor.com' "
                                 "type='chat'><info description='对方已拒收'/></message>"));
    settle();
    const auto notice = db().getLastMessageWithTargetUserId(kPartner);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->classIdentifier(), "info");
    EXPECT_EQ(notice->msgKey(), "10");
    // The next live message still follows the chain.
    live(11, 10);
    // The notice shares key 10 and leaves the newest key as it was, so 11, naming 10, is stored
    // without a pull.
    EXPECT_TRUE(db().getMessageByMsgKey("11"));
}

} // namespace
} // namespace chattest
