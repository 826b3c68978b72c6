// Queries waiting for their replies by id: routing, time-outs on the manual clock, cancels, the latest-messages
// lookups, and the query stanzas as the stand-in receives them.

#include "tests/KCCommon/SocketCenter/Socket/ChatFixture.h"

#include "KCCommon/SocketCenter/Socket/KSIqSendDataStore.h"
#include "KCCommon/SocketCenter/Socket/XMPPIDTracker.h"

#include <gmock/gmock.h>

namespace chattest {
namespace {

// Queries are put into the store, then settled by a parsed reply, by the manual clock passing
// twenty seconds, or not at all after a cancel. Recorded outcomes are read after `drain()`, so a
// test that adds a step must drain again before it looks.
class KSIqSendDataStoreTest : public testsupport::RunLoopFixture {
protected:
    // The callback copies `id`, so each result stays paired with its query even when several are
    // pending. A null value in the pair means the query timed out.
    template <class Query> std::shared_ptr<Query> query(const std::string& id) {
        auto q = std::make_shared<Query>();
        q->setIqid(id);
        q->onResult([this, id](const base::Value& r) { results.emplace_back(id, r); });
        return q;
    }
    std::shared_ptr<KSIqSendDataStore> store = std::make_shared<KSIqSendDataStore>();
    std::vector<std::pair<std::string, base::Value>> results;
};

// A tracker that keeps timed-out ids hears a late reply once; it keeps only the latest of them.
TEST_F(KSIqSendDataStoreTest, AKeepingTrackerHandsOnLateRepliesOfItsLatestTimeOuts) {
    // Both modes run the same steps. With `Forget`, no late reply is accepted; with `Keep`, only
    // ids still held are.
    for (const auto keep : {XMPPIDTracker::AfterTimeout::Forget, XMPPIDTracker::AfterTimeout::Keep}) {
        XMPPIDTracker tracker(base::mainQueue(), keep);
        std::vector<std::string> heard;
        const auto track = [&](const std::string& id) {
            // One callback serves both outcomes, and a null reply is how it tells a time-out from
            // an answer.
            tracker.addID(
                id,
                [&heard](const base::Value& reply, const XMPPBasicTrackingInfo& info) {
                    heard.push_back(info.elementID() + (reply.isNull() ? " timed out" : " answered"));
                },
                20);
        };
        track("first");
        // Together with "first" this makes one id more than the tracker keeps. When all have timed
        // out, "first" is the one pushed out and "0" is the oldest still held.
        for (size_t i = 0; i < XMPPIDTracker::kKeptAfterTimeout; ++i) {
            track(std::to_string(i));
        }
        // Half a second past the limit of 20, so every id has timed out before the late replies
        // come.
        advanceBy(20.5);
        ASSERT_EQ(heard.size(), XMPPIDTracker::kKeptAfterTimeout + 1);
        heard.clear();
        const bool keeps = keep == XMPPIDTracker::AfterTimeout::Keep;
        // The return value says whether anyone took the reply. "0" sits right at the edge of what
        // is kept, so a limit one lower would make this fail.
        EXPECT_EQ(tracker.invokeForID("0", base::Value(1)), keeps);
        EXPECT_FALSE(tracker.invokeForID("0", base::Value(1))) << "answered once";
        EXPECT_FALSE(tracker.invokeForID("first", base::Value(1))) << "the oldest time-out is forgotten";
        EXPECT_EQ(heard, keeps ? std::vector<std::string>{"0 answered"} : std::vector<std::string>{});
    }
}

TEST_F(KSIqSendDataStoreTest, ReplyRunsTheBlocksOnceLastAddedFirst) {
    auto q = std::make_shared<KSHistoryMsgs>();
    q->setIqid("10");
    std::vector<std::string> order;
    q->onResult([&](const base::Value&) { order.push_back("A"); });
    // The "iqid" of the reply is added to the mark, so "B10" also shows that the block received
    // the dictionary and not a null result.
    q->onResult([&](const base::Value& r) { order.push_back("B" + std::string(r["iqid"].asString().value_or(""))); });
    store->cacheIqHistoryMsgs(q);
    store->processCachedIqWithParsedResult("10", base::Dictionary{{"iqid", "10"}});
    store->processCachedIqWithParsedResult("10", base::Dictionary{{"iqid", "10"}}); // settled already
    store->processCachedIqWithParsedResult("11", base::Dictionary{{"iqid", "11"}}); // nothing pending
    store->drain();
    EXPECT_EQ(order, (std::vector<std::string>{"B10", "A"}));
    // Past the twenty seconds counted for the query. A timer left running would call both blocks
    // again and make the size 4.
    advanceBy(21);
    store->drain();
    EXPECT_EQ(order.size(), 2u); // the time-out of a settled query does nothing
}

TEST_F(KSIqSendDataStoreTest, NoReplyWithinTwentySecondsGivesANullResult) {
    store->cacheLatestUserMessagesIq(query<KSLatestUserMessagesIq>("20"));
    store->drain();
    // 19.9 s leaves the query pending, and the further 0.1 s makes exactly 20. The time-out is
    // therefore due at the limit itself, unlike that of chat messages, which needs more than the
    // limit.
    advanceBy(19.9);
    store->drain();
    EXPECT_TRUE(results.empty());
    advanceBy(0.1);
    store->drain();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].second.isNull());
    // A reply after the time-out finds nothing pending. The store does not hand it on, as a
    // tracker in `Keep` mode would, so the count stays at 1.
    store->processCachedIqWithParsedResult("20", base::Dictionary{{"iqid", "20"}});
    store->drain();
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(KSIqSendDataStoreTest, CancelledQueryConsumesItsReplySilently) {
    auto q = query<KSGetBlockStranger>("30");
    store->cacheGetBlockStranger(q);
    // The cancel comes after caching, when the query is already pending. Neither the reply nor the
    // 21 seconds that follow may reach the callback.
    q->cancel();
    // `dispatchIq` gets no separate id, so it has to find it under "iq" and "id" in the
    // dictionary.
    const base::Value reply = base::Dictionary{{"type", "iq"}, {"iq", base::Dictionary{{"id", "30"}}}};
    store->dispatchIq(reply);
    store->drain();
    advanceBy(21);
    store->drain();
    EXPECT_TRUE(results.empty());
}

TEST_F(KSIqSendDataStoreTest, BlockStrangerRepliesAreRoutedByTheirIqId) {
    // Two kinds of query wait at once, and only the id decides which one is answered: "41" gets
    // the reply while "40" stays without a result.
    store->cacheSetBlockStranger(query<KSSetBlockStranger>("40"));
    store->cacheGetBlockStranger(query<KSGetBlockStranger>("41"));
    const base::Value reply = base::Dictionary{
        {"type", "iq"}, {"iq", base::Dictionary{{"id", "41"}, {"type", "result"}}}, {"blockvalue_value", "1"}};
    store->dispatchIq(reply);
    store->dispatchIq(base::Dictionary{{"type", "iq"}}); // no id: ignored
    store->drain();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, "41");
    // The callback gets the whole dictionary, including "blockvalue_value", not just the part
    // under "iq".
    EXPECT_EQ(results[0].second, reply);
}

TEST_F(KSIqSendDataStoreTest, LatestMessagesQueriesAreKnownByTargetWhilePending) {
    auto older = query<KSLatestMsgs>("50");
    older->uidorroomid = "200000002";
    auto newer = query<KSLatestMsgs>("51");
    // Both queries name the same target, which makes them compete for one entry in the lookup by
    // target.
    newer->uidorroomid = "200000002";
    store->cacheIqLatesMsgs(older);
    EXPECT_EQ(store->getCachedIqLatestMsgsByIqId("50"), older);
    store->cacheIqLatesMsgs(newer);
    EXPECT_EQ(store->getCachedIqLatestMsgsByTargetId("200000002"), newer);
    // The lookup by id sees only queries that still hold a target's entry. "50" is missing here
    // although it is still pending, as its reply below reaches the callback.
    EXPECT_EQ(store->getCachedIqLatestMsgsByIqId("50"), nullptr); // no longer the target's entry

    // The older one settling takes the target's entry away, even though it is the newer query's.
    store->processCachedIqWithParsedResult("50", base::Dictionary{});
    store->drain();
    EXPECT_FALSE(store->isCachedIqLatesMsgs("200000002"));
    // The one result belongs to the older query; the newer one has not been answered and only lost
    // its entry in the lookup.
    EXPECT_EQ(results.size(), 1u);
}

class ChatQueriesTest : public ChatFixture {};

TEST_F(ChatQueriesTest, QueriesAndReportsReachTheServerInOrder) {
    ASSERT_TRUE(logIn());
    auto latest = std::make_shared<KSLatestMsgs>();
    latest->isMuc = true;
    // The stanza carries only "88", the part before the '@', while the lookup by target at the end
    // of the test uses this full string.
    latest->uidorroomid = "88@muc.talk.kelvor.com/x";
    latest->lmax_msgid = -1;
    latest->msgCount = 20;
    const int64_t latestId = centre->queryLatestMsgs(latest);
    auto history = std::make_shared<KSHistoryMsgs>();
    history->uidorroomid = "200000002";
    // Written to the stanza as an unsigned 64-bit number: -2 becomes 2^64 - 2 =
    // 18446744073709551614. The `lmax_msgid` of -1 above keeps its sign, so the two fields are
    // formatted differently.
    history->msgid = -2;
    history->msgCount = 10;
    const int64_t historyId = centre->queryHistoryMsgs(history);
    auto block = std::make_shared<KSSetBlockStranger>();
    block->isBlock = true;
    const int64_t blockId = centre->setBlockStranger(block);
    auto command = std::make_shared<KSChatPublicAccountCommandIq>();
    // This id has no host and gets one in the stanza. The public account's id already has its
    // host, which must not be added twice.
    command->fromUserId = "200000001";
    command->publicAccountUserId = "630000003@talk.kelvor.com";
    command->action = "menu";
    command->content = "1";
    const int64_t commandId = centre->sendPublicAccountCommandIq(command);
    centre->sendReadReport({false, "200000001", "200000002", "77", true});

    // Both kinds of query draw from one run of ids, so a reply's id cannot match two of them.
    EXPECT_EQ(historyId, latestId + 1);
    EXPECT_EQ(latest->iqid(), std::to_string(latestId));
    ASSERT_TRUE(chat().waitFor(
        [](const server::ChatHost& h) { return h.received("iq").size() == 4 && h.received("ack").size() == 1; }));
    std::vector<std::string> iqs;
    for (const auto& s : chat().received("iq")) {
        iqs.push_back(s.text);
    }
    const auto id = [](int64_t n) { return std::to_string(n); };
    // The texts are compared byte for byte and in sending order. Spacing counts too, such as the
    // two spaces before `type` in the block query.
    EXPECT_THAT(iqs, ::testing::ElementsAre(
                         "<iq id='" + id(latestId) +
                             "' type='get'><query xmlns='http://muc.talk.kelvor.com/latestmsgs'><item id='88' "
                             "lmax_msgid='-1' count='20'/></query></iq>",
                         "<iq id='" + id(historyId) +
                             "' type='get'><query xmlns='http://msg.talk.kelvor.com/msgs'><item id='200000002' "
                             "msgid='18446744073709551614' count='10'/></query></iq>",
                         "<iq id='" + id(blockId) +
                             "'  type='set'><query xmlns='http://block.talk.kelvor.com/blockstranger'>"
                             "<blockvalue>1</blockvalue></query></iq>",
                         "<iq id='" + id(commandId) +
                             "' from='200000001@talk.kelvor.com' to='630000003@talk.kelvor.com' type='set'>"
                             "<query xmlns='http://talk.kelvor.com/public/command'><item><action>menu</action>"
                             "<content>1</content></item></query></iq>"));
    EXPECT_EQ(chat().received("ack")[0].text,
              "<ack from='200000001' to='200000002' msgkey='77' type='rr' chat_type='chat' ext_flag='1'/>");
    // No reply was given, so the query is still pending under its full target string.
    EXPECT_TRUE(centre->iqSendDataStore()->isCachedIqLatesMsgs("88@muc.talk.kelvor.com/x"));
}

} // namespace
} // namespace chattest
