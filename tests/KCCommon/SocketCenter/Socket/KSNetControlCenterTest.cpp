// What the control centre writes and how it settles tracked chat messages: stanza texts, ids, confirmations
// and time-outs on the manual clock.

#include "tests/KCCommon/SocketCenter/Socket/ChatFixture.h"

#include <gmock/gmock.h>

#include <cmath>

namespace chattest {
namespace {

// Records the outcomes an owner receives.
struct RecordingOwner : KSChatRequestOwner {
    // Outcomes are kept in order of arrival with the id of their request, so a test can check both
    // which request was settled and in what sequence.
    std::vector<std::pair<uint64_t, base::Value>> successes;
    std::vector<std::pair<uint64_t, base::Value>> failures;
    void onConnectionRequestBackSuccessDic(const std::shared_ptr<KSNetRequestObject>& request,
                                           const base::Value& info) override {
        successes.emplace_back(request->msgID(), info);
    }
    void onConnectionRequestBackErrorDic(const std::shared_ptr<KSNetRequestObject>& request,
                                         const base::Value& info) override {
        failures.emplace_back(request->msgID(), info);
    }
};

// The id drives the tracking: 0 leaves a request untracked whatever its rule. The same number goes
// into `localid`, which ties the stanza to its request.
std::shared_ptr<KSNetRequestObject> chatRequest(uint64_t id, int rule, std::string target = "200000002") {
    auto request = std::make_shared<KSNetRequestObject>();
    request->setMsgID(id);
    request->setSendResultRuleType(rule);
    request->setTargetUserId(std::move(target));
    request->setRichBodyXmlString(std::string("<richbody type='1' localid='") + std::to_string(id) +
                                  "'><font>hi</font></richbody>");
    return request;
}

// Sending and settling are tested apart. Cases that need a stanza on the server or a finished
// write log in first; those about time-outs off Wi-Fi, confirmations and cancels work on the
// pending records alone and run without a login.
class KSNetControlCenterTest : public ChatFixture {
protected:
    std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
};

TEST_F(KSNetControlCenterTest, MessageStanzaAddressesAndOptionalAttributes) {
    struct Case {
        uint32_t targetType;
        int retry;
        std::optional<std::string> subtype;
        std::string expected;
    };
    // Type 0 addresses the chat host and type 1 the muc host; 7 stands for a type that is neither,
    // and leaves both addresses and `type` empty. The subtype and the retry count are each
    // preceded by a space even when left out, hence the two spaces before '>' in the first case.
    const std::vector<Case> cases = {
        {0, 0, std::nullopt,
         "<message fname='王小明' from='200000001@talk.kelvor.com' to='200000002@talk.kelvor.com' type='chat'  >"
         "<x></x></message>"},
        {1, 1, std::string("1000"),
         "<message fname='王小明' from='200000001@muc.talk.kelvor.com' to='200000002@muc.talk.kelvor.com' "
         "type='muc' subtype='1000' retry='1'><x></x></message>"},
        {7, 3, std::nullopt, "<message fname='王小明' from='' to='' type=''  retry='3'><x></x></message>"},
    };
    for (const auto& c : cases) {
        // Only the target side is set here. The sender's name and id in the expected texts come
        // from the logged-in member.
        KSNetRequestObject request;
        request.setTargetType(c.targetType);
        request.setRetryCount(c.retry);
        request.setAuxChatType(c.subtype);
        request.setTargetUserId(std::string("200000002"));
        request.setRichBodyXmlString(std::string("<x></x>"));
        EXPECT_EQ(KSChatSocketRequest::messageStanza(request), c.expected) << "target type " << c.targetType;
    }
}

TEST_F(KSNetControlCenterTest, NewRecordNamesTheChatServerAndTheMember) {
    const KSNetRequestObject request;
    EXPECT_EQ(request.urlPath(), std::optional<std::string>("http://127.0.0.1/send"));
    EXPECT_EQ(request.userId(), std::optional<std::string>("200000001"));
    EXPECT_EQ(request.mediaSource(), std::optional<std::string>(""));
    // A request whose rule is never set counts as sent once it is written, without waiting for the
    // server's acknowledgement.
    EXPECT_EQ(request.sendResultRuleType(), KSNetRequestObject::kSentWhenWritten);
    EXPECT_EQ(request.ownerObject(), nullptr);
}

TEST_F(KSNetControlCenterTest, QuotesInNamesDoNotBreakTheStanza) {
    KCMainUser::sharedInstance()->setUserName(std::string("O'Neil <b>"));
    KSNetRequestObject request;
    // The attributes are written in single quotes, so a raw quote in the name or the target would
    // end the value early. Both must come out as `&apos;`.
    request.setTargetUserId(std::string("2'3"));
    const std::string stanza = KSChatSocketRequest::messageStanza(request);
    EXPECT_NE(stanza.find("fname='O&apos;Neil &lt;b&gt;'"), std::string::npos) << stanza;
    EXPECT_NE(stanza.find("to='2&apos;3@talk.kelvor.com'"), std::string::npos) << stanza;
}

TEST_F(KSNetControlCenterTest, IdsStartAtTheClockInMillisecondsAndCountUp) {
    // Only the first id reads the clock: a time of 12.3456 s would give 12345. If the clock were
    // read again after the 5 s step, the next id would be about 5000 higher instead of 1.
    const auto expected = static_cast<uint64_t>(std::floor(clock().now() * 1000.0));
    EXPECT_EQ(KSNetControlCenter::GetNewMsgID(), expected);
    clock().advance(5); // later ids ignore the clock
    EXPECT_EQ(KSNetControlCenter::GetNewMsgID(), expected + 1);
    EXPECT_EQ(KSNetControlCenter::GetNewMsgID(), expected + 2);
}

TEST_F(KSNetControlCenterTest, AcknowledgedRequestsTimeOutAfterThirtySecondsOnWiFi) {
    ASSERT_TRUE(logIn());
    // The value 2 selects the limit of thirty seconds; the next test passes 1 and gets sixty.
    centre->reachabilityChanged(2);
    auto request = chatRequest(41, KSNetRequestObject::kSentWhenAcknowledged);
    centre->sendChatRequestWithObject(request, owner);
    runUntilIdle();
    ASSERT_TRUE(chat().waitFor([](const server::ChatHost& h) { return !h.received("message").empty(); }));
    // Sending fills in the request itself: the stored text is exactly what went out, and the
    // session id and user name come from the main user, since `chatRequest` sets neither.
    EXPECT_EQ(chat().received("message")[0].text, *request->messageToSend());
    EXPECT_EQ(request->messageToSave(), request->richBodyXmlString());
    EXPECT_EQ(request->sessionId(), KCMainUser::sharedInstance()->sessionId());
    EXPECT_EQ(request->userName(), std::optional<std::string>("王小明"));

    // Checked once a second: more than 30 s have passed at the 31st check.
    advanceBy(30);
    EXPECT_TRUE(owner->failures.empty());
    EXPECT_EQ(centre->pendingRequestCount(), 1u);
    advanceBy(1);
    ASSERT_EQ(owner->failures.size(), 1u);
    // A time-out reports the failure with a message for the user and removes the record, so a
    // later confirmation would find nothing to settle.
    EXPECT_EQ(owner->failures[0].first, 41u);
    EXPECT_EQ(owner->failures[0].second["errMsg"].asString(), std::optional<std::string_view>("请求超时"));
    EXPECT_EQ(centre->pendingRequestCount(), 0u);
    EXPECT_TRUE(owner->successes.empty());
}

TEST_F(KSNetControlCenterTest, OffWiFiTheLimitIsSixtySeconds) {
    centre->reachabilityChanged(1);
    centre->sendChatRequestWithObject(chatRequest(7, KSNetRequestObject::kSentWhenAcknowledged), owner);
    runUntilIdle();
    // At 60 s the limit is reached but not exceeded, so the request is still pending; the check at
    // 61 s ends it. No login is needed, because the time-out does not depend on the connection.
    advanceBy(60);
    EXPECT_TRUE(owner->failures.empty());
    advanceBy(1);
    EXPECT_EQ(owner->failures.size(), 1u);
}

TEST_F(KSNetControlCenterTest, RequestCountedAsSentOnceWrittenSucceedsOnItsWriteTag) {
    ASSERT_TRUE(logIn());
    centre->sendChatRequestWithObject(chatRequest(99, KSNetRequestObject::kSentWhenWritten), owner);
    // The finished write alone settles the request, with no acknowledgement from the server. The
    // write is real socket traffic, so the test waits for the outcome instead of moving the clock.
    ASSERT_TRUE(runUntil([&] { return !owner->successes.empty(); }));
    EXPECT_EQ(owner->successes[0].first, 99u);
    EXPECT_EQ(centre->pendingRequestCount(), 0u);
}

TEST_F(KSNetControlCenterTest, UntrackedRequestsGetNoCallbackAtAll) {
    ASSERT_TRUE(logIn());
    // Either reason is enough to leave a request untracked: an id of 0 under a rule that would
    // track it, or a real id under `kNotTracked`. Both are still sent.
    centre->sendChatRequestWithObject(chatRequest(0, KSNetRequestObject::kSentWhenWritten), owner);
    centre->sendChatRequestWithObject(chatRequest(12, KSNetRequestObject::kNotTracked), owner);
    ASSERT_TRUE(chat().waitFor([](const server::ChatHost& h) { return h.received("message").size() == 2; }));
    EXPECT_EQ(centre->pendingRequestCount(), 0u);
    // Longer than the limits of both thirty and sixty seconds, so a record kept by mistake would
    // show up as a failure.
    advanceBy(61);
    EXPECT_TRUE(owner->successes.empty());
    EXPECT_TRUE(owner->failures.empty());
}

TEST_F(KSNetControlCenterTest, ConfirmationsSettleOnceByIdOrUniqueId) {
    // Three requests are left pending, and each is settled in a different way below.
    for (uint64_t id : {5, 6, 8}) {
        centre->sendChatRequestWithObject(chatRequest(id, KSNetRequestObject::kSentWhenAcknowledged), owner);
    }
    const base::Value ack = base::Dictionary{{"ack", base::Dictionary{{"msgkey", "1001"}}}};
    // "uniqueId" holds the id as text while "msgID" holds a number; both lead to the same record.
    // The dictionary reaches the owner whole, so `retDic` can be compared afterwards.
    centre->removeFromSendDataStore(base::Dictionary{{"uniqueId", "5"}, {"retDic", ack}});
    // "msgID" wins over "uniqueId".
    centre->removeFromSendDataStore(base::Dictionary{{"msgID", int64_t{6}}, {"uniqueId", "8"}});
    centre->removeFromSendDataStore(base::Dictionary{{"msgID", int64_t{6}}}); // settled already
    // The "errResponse" entry turns the confirmation into a failure. Request 8 is still there to
    // fail only because the call that also named it as "uniqueId" settled 6 instead.
    centre->removeFromSendDataStore(
        base::Dictionary{{"msgID", int64_t{8}}, {"errResponse", "errResponse"}, {"errCode", "3"}, {"errMsg", "x"}});
    runUntilIdle();
    // Four confirmations give three outcomes: 5 and 6 succeed, 8 fails, and the repeated one for 6
    // adds nothing.
    ASSERT_EQ(owner->successes.size(), 2u);
    EXPECT_EQ(owner->successes[0].first, 5u);
    EXPECT_EQ(owner->successes[0].second["retDic"], ack);
    EXPECT_EQ(owner->successes[1].first, 6u);
    ASSERT_EQ(owner->failures.size(), 1u);
    EXPECT_EQ(owner->failures[0].first, 8u);
    EXPECT_EQ(owner->failures[0].second["errCode"].asString(), std::optional<std::string_view>("3"));
    EXPECT_EQ(centre->pendingRequestCount(), 0u);
}

TEST_F(KSNetControlCenterTest, CancelledOwnerIsNotCalledBackButItsRequestLeaves) {
    centre->sendChatRequestWithObject(chatRequest(3, KSNetRequestObject::kSentWhenAcknowledged), owner);
    // Cancelling silences the owner but does not settle the request. The confirmation that follows
    // is what removes the record, and it must do so without a callback.
    centre->chatSocketSendRequest().cancelHttpRequestForDelegate(owner);
    centre->removeFromSendDataStore(base::Dictionary{{"msgID", int64_t{3}}});
    runUntilIdle();
    EXPECT_TRUE(owner->successes.empty());
    EXPECT_EQ(centre->pendingRequestCount(), 0u);
}

TEST_F(KSNetControlCenterTest, AcksReceiptsAndPresencesReachTheServerAsWritten) {
    ASSERT_TRUE(logIn());
    centre->sendChatRequestACK("1234");
    centre->sendMessageHasBeenRead({"200000001", "200000002", "77", true});
    centre->sendBackgroundOrForegroundMsg(true);
    ASSERT_TRUE(chat().waitFor(
        [](const server::ChatHost& h) { return h.received("ack").size() == 2 && h.received("presence").size() == 1; }));
    std::vector<std::string> acks;
    for (const auto& s : chat().received("ack")) {
        acks.push_back(s.text);
    }
    // The order of the two acks is left open. The receipt writes `chat_type` as '1', whereas a
    // read report writes a word such as 'chat', so the two formats are not interchangeable.
    EXPECT_THAT(acks, ::testing::UnorderedElementsAre(
                          "<ack msgkey='1234'/>",
                          "<ack  from='200000001' to='200000002' msgkey='77' type='receipt'  chat_type='1'/>"));
    EXPECT_EQ(chat().received("presence")[0].text, "<presence type='background' to='talk.kelvor.com' />");
}

TEST_F(KSNetControlCenterTest, KeysAndAddressesFromReceivedStanzasCannotAddToWhatIsWrittenBack) {
    ASSERT_TRUE(logIn());
    // Values a peer could put into a message it sends us.
    const std::string from = "1' type='unavailable";
    // This one would close the whole element and start a presence stanza, then open another
    // element to take up the remaining text.
    const std::string to = "2'/><presence type='unavailable'/><x a='";
    // The key already contains the text `&amp;`. It has to be written as `&amp;amp;` to read back
    // unchanged; leaving existing entities alone would turn it into a bare '&'.
    const std::string key = "7&amp;\"<>";
    centre->sendChatRequestACK(key);
    centre->sendMessageHasBeenRead({from, to, key, false});
    centre->sendDeliverReport({false, from, to, key});
    centre->sendReadReport({true, from, to, key, true});
    ASSERT_TRUE(chat().waitFor([](const server::ChatHost& h) { return h.received("ack").size() == 4; }));
    // The checks below are for stanzas that must not exist, so the loop first finishes its work to
    // let any extra one arrive.
    runUntilIdle();
    EXPECT_TRUE(chat().received("presence").empty());
    EXPECT_TRUE(chat().received("x").empty());
    for (const auto& stanza : chat().received("ack")) {
        SCOPED_TRACE(stanza.text);
        // Parsing the stanza back compares the values themselves, whichever way each sender
        // escapes them.
        const auto ack = KSXMLNode::parseDocument(stanza.text);
        ASSERT_TRUE(ack);
        EXPECT_EQ(ack->attributeStringValue("msgkey"), key);
        // The plain acknowledgement carries `msgkey` alone; the receipt and the two reports also
        // have addresses to compare.
        if (ack->attributes().size() > 1) {
            EXPECT_EQ(ack->attributeStringValue("from"), from);
            EXPECT_EQ(ack->attributeStringValue("to"), to);
            EXPECT_NE(ack->attributeStringValue("type"), "unavailable");
        }
    }
}

} // namespace
} // namespace chattest
