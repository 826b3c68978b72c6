#include "tests/KCCommon/SocketCenter/ChatSessionFixture.h"

#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatCoreNotifications.h"
#include "KCCommon/SocketCenter/KSChatMediaUploader.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSPrivatePhotoElements.h"
#include "KCCommon/SocketCenter/Socket/KSIqSendDataStore.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"

#include "server/chat/ChatApi.h"
#include "tests/KCCommon/NetworkSettle.h"
#include "tests/support/ClientReset.h"

#include <fstream>

namespace chattest {
namespace {

constexpr std::string_view kLiNaId = "200000002";

class OutQueueTest : public ChatSessionFixture {
protected:
    void SetUp() override {
        ChatSessionFixture::SetUp();
        testsupport::restart<KSChatMediaUploader>();
        countersToken = base::NotificationCenter::defaultCenter().addObserver(
            kKSChatRecentMessagesStateUpdatedNotification, [this](const base::Notification&) { ++countersRead; });
    }
    ~OutQueueTest() override { server::ChatApi::setShortResourceIds(false); }

    // The login's counters make the client pull the latest messages of the conversation with 李娜. A message
    // that reaches the host before that pull comes back in its answer as kept, which settles it without an ack:
    // the tests send once the pull is answered.
    bool logIn() {
        const int before = countersRead;
        return ChatSessionFixture::logIn() && runUntil([&] {
                   settle();
                   centre->iqSendDataStore()->drain();
                   return countersRead > before &&
                          !centre->iqSendDataStore()->isCachedIqLatesMsgs(std::string(kLiNaId));
               });
    }
    base::ObserverToken countersToken;
    int countersRead = 0;

    KSChatSession liNa() {
        KSChatSession session;
        session.targetUserId = std::string(kLiNaId);
        session.targetUserName = "李娜";
        session.telegraphType = 1;
        return session;
    }
    KSChatMessagePtr lastMessage() { return store().getLastMessageWithTargetUserId(kLiNaId); }
    // The member's own message with that text.
    KSChatMessagePtr sentMessage(std::string_view text) {
        for (const auto& message : store().getLastMessagesWithUserId("1", kLiNaId, 100, true)) {
            if (message->isSend() && message->summary() == text) {
                return message;
            }
        }
        return nullptr;
    }
    bool waitForState(uint32_t state) {
        return runUntil([&] {
            settle();
            const auto last = lastMessage();
            return last && last->messageState() == state;
        });
    }
    std::vector<server::ChatStanza> messagesToLiNa() {
        std::vector<server::ChatStanza> out;
        for (const auto& stanza : chat().received("message")) {
            if (stanza.text.find("to='200000002@") != std::string::npos) {
                out.push_back(stanza);
            }
        }
        return out;
    }
    base::Bytes jpeg() { return base::Bytes{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4}; }
    size_t photoUploads() { return server.log().forMethod("photos/uploadOnly").size(); }
    // Every answer that was coming has come and been handled, the clock still.
    void quiet() {
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(netvanetest::settleNetwork());
            settle();
        }
    }
    // Time passes in steps that let each heartbeat be answered, so the connection stays up.
    void passTime(double seconds) {
        for (double passed = 0; passed < seconds; passed += 5) {
            advanceBy(std::min(5.0, seconds - passed));
            ASSERT_TRUE(runUntil([&] {
                settle();
                return socket->heartBeatCount() == 0;
            }));
        }
    }
};

TEST_F(OutQueueTest, APhotoIsUploadedFirstAndGoesWithItsServerAddresses) {
    ASSERT_TRUE(logIn());
    controller().sendImageMessageWithPhotoData(jpeg(), jpeg(), std::string("凯沃"), liNa());
    ASSERT_TRUE(waitForState(3));
    const auto upload = server.lastRequest("photos/uploadOnly");
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->params.value("toid"), kLiNaId);
    EXPECT_EQ(upload->params.value("watermarkinfo"), "凯沃");
    ASSERT_EQ(upload->files.size(), 1u);
    EXPECT_EQ(upload->files[0].name, "data");
    EXPECT_EQ(upload->files[0].filename, "tmp_filename.jpg");
    const auto sent = messagesToLiNa();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].text.find("_large.jpg"), std::string::npos) << sent[0].text;
    // The stored message has the server's addresses: it never goes up again.
    const auto photo = std::dynamic_pointer_cast<KSPhotoElement>(lastMessage()->firstElement());
    ASSERT_TRUE(photo);
    EXPECT_TRUE(photo->largeUrl()->ends_with("_large.jpg")) << *photo->largeUrl();
}

// Signing out stops a photo upload that is still under way; the upload lives on the main thread.
TEST_F(OutQueueTest, SigningOutDuringAPhotoUploadStopsItQuietly) {
    ASSERT_TRUE(logIn());
    server.failNext("photos/uploadOnly", server::Fault::Stall);
    controller().sendImageMessageWithPhotoData(jpeg(), jpeg(), std::nullopt, liNa());
    ASSERT_TRUE(runUntil([&] {
        settle();
        return server.faults().stalledCount() > 0;
    }));
    // The sign-out ends the member's engine and forgets the member.
    KCUserSession::end();
    KCMainUser::sharedInstance()->setUserId(std::nullopt);
    settle();
    server.releaseStalled();
    settle();
    EXPECT_TRUE(messagesToLiNa().empty()) << "nothing goes after the sign-out";
}

TEST_F(OutQueueTest, ARefusedUploadAddsTheInfoLineAndFailsWithoutResend) {
    ASSERT_TRUE(logIn());
    server.failNext("photos/uploadOnly", server::Fault::error(10, "敏感内容"));
    controller().sendImageMessageWithPhotoData(jpeg(), jpeg(), std::nullopt, liNa());
    ASSERT_TRUE(runUntil([&] {
        settle();
        for (const auto& message : store().getLastMessagesWithUserId("1", kLiNaId, 20, true)) {
            if (message->classIdentifier() == "info") {
                return true;
            }
        }
        return false;
    }));
    ASSERT_TRUE(runUntil([&] {
        settle();
        for (const auto& message : store().getLastMessagesWithUserId("1", kLiNaId, 20, true)) {
            if (message->classIdentifier() == "dialog" && message->isSend() && message->messageState() == 2) {
                return true;
            }
        }
        return false;
    }));
    EXPECT_EQ(server.log().forMethod("photos/uploadOnly").size(), 1u);
    EXPECT_TRUE(messagesToLiNa().empty());
}

// The server refuses the same bytes again: such a message fails after one upload and goes again only when the
// member sends it again. An empty recording lacks its data; a photo meets an API error.
TEST_F(OutQueueTest, AnUploadTheServerRefusesFailsAfterOneAttempt) {
    ASSERT_TRUE(logIn());
    const auto empty = dir.path() / "empty.spx";
    std::ofstream(empty).close();
    controller().sendAudioMessageWithAudioFilePath(empty.string(), 3, liNa());
    server.failAlways("photos/uploadOnly", server::Fault::error(104, "签名错误"));
    controller().sendImageMessageWithPhotoData(jpeg(), jpeg(), std::nullopt, liNa());
    const auto failed = [&](size_t count) {
        return runUntil([&] {
            settle();
            return store().getSentMessagesInState(2).size() == count;
        });
    };
    ASSERT_TRUE(failed(2));
    passTime(60);
    EXPECT_EQ(server.log().forMethod("talk/voiceUploadBin2").size(), 1u);
    EXPECT_EQ(server.log().forMethod("photos/uploadOnly").size(), 1u);
    EXPECT_TRUE(messagesToLiNa().empty());

    const auto voice = sentMessage("[语音]");
    ASSERT_TRUE(voice);
    controller().resendMessage(voice);
    ASSERT_TRUE(runUntil([&] {
        settle();
        return server.log().forMethod("talk/voiceUploadBin2").size() == 2;
    }));
    ASSERT_TRUE(failed(2));
    passTime(10);
    EXPECT_EQ(server.log().forMethod("talk/voiceUploadBin2").size(), 2u);
}

// A failure that comes back at once (here the server's 500) waits before the next attempt, longer each time;
// meanwhile the message is still on its way.
TEST_F(OutQueueTest, AnUploadThatFailsOnTheWayWaitsLongerBeforeEachAttempt) {
    ASSERT_TRUE(logIn());
    server.failNext("photos/uploadOnly", server::Fault::ServerError, 2);
    controller().sendImageMessageWithPhotoData(jpeg(), jpeg(), std::nullopt, liNa());
    ASSERT_TRUE(runUntil([&] { return photoUploads() == 1; }));
    quiet();
    EXPECT_EQ(photoUploads(), 1u);
    const auto photo = sentMessage("[图片]");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->messageState(), 1u);
    EXPECT_TRUE(outQueue().containsMessage(photo->objectId()));

    advanceBy(1);
    ASSERT_TRUE(runUntil([&] { return photoUploads() == 2; }));
    quiet();
    advanceBy(1);
    quiet();
    EXPECT_EQ(photoUploads(), 2u) << "the second pause is 2 s";
    advanceBy(1);
    ASSERT_TRUE(waitForState(3));
    EXPECT_EQ(photoUploads(), 3u);
    EXPECT_EQ(messagesToLiNa().size(), 1u);
}

// A message waiting out its pause goes with the next chat login, once: the pause's own attempt does not follow,
// also while the login's attempt still waits for its acknowledgement.
TEST_F(OutQueueTest, AMessageWaitingToGoAgainGoesOnceWithTheNextLogin) {
    ASSERT_TRUE(logIn());
    chat().setWithholdAcks(true);
    server.failNext("photos/uploadOnly", server::Fault::ServerError);
    controller().sendImageMessageWithPhotoData(jpeg(), jpeg(), std::nullopt, liNa());
    ASSERT_TRUE(runUntil([&] { return photoUploads() == 1; }));
    quiet();
    centre->forceRestartSession();
    ASSERT_TRUE(runUntil([&] { return count(kKSOfflineMessageBeginRecevieNotication) == 2; }));
    ASSERT_TRUE(runUntil([&] {
        settle();
        return messagesToLiNa().size() == 1;
    }));
    advanceBy(2);
    quiet();
    EXPECT_EQ(photoUploads(), 2u);
    EXPECT_EQ(messagesToLiNa().size(), 1u) << "the pause's own attempt went as well";
}

TEST_F(OutQueueTest, AnUploadReplyWithoutAddressesNeverSendsTheMessage) {
    ASSERT_TRUE(logIn());
    server::ChatApi::setUploadsWithoutAddresses(true);
    controller().sendImageMessageWithPhotoData(jpeg(), jpeg(), std::nullopt, liNa());
    ASSERT_TRUE(runUntil([&] {
        settle();
        return server.log().forMethod("photos/uploadOnly").size() == 1;
    }));
    // The server logs a request before the client has its answer: the pause starts only once it has.
    quiet();
    advanceBy(1);
    ASSERT_TRUE(runUntil([&] {
        settle();
        return server.log().forMethod("photos/uploadOnly").size() == 2;
    }));
    quiet();
    advanceBy(241);
    ASSERT_TRUE(runUntil([&] {
        settle();
        const auto photo = sentMessage("[图片]");
        return photo && photo->messageState() == 2;
    }));
    EXPECT_TRUE(messagesToLiNa().empty());
    server::ChatApi::setUploadsWithoutAddresses(false);
}

TEST_F(OutQueueTest, UnansweredAttemptsGoAgainUntilTheMessageIsOlderThan240Seconds) {
    ASSERT_TRUE(logIn());
    chat().setWithholdAcks(true);
    controller().sendTextMessage("收到请回复", liNa());
    ASSERT_TRUE(runUntil([&] { return messagesToLiNa().size() == 1; }));
    // Each attempt times out after 60 s and goes again at once, with the retry flag.
    for (int attempt = 2; attempt <= 4; ++attempt) {
        passTime(61);
        ASSERT_TRUE(runUntil([&] {
            settle();
            return messagesToLiNa().size() >= static_cast<size_t>(attempt);
        })) << attempt;
        EXPECT_EQ(sentMessage("收到请回复")->messageState(), 1u);
    }
    EXPECT_NE(messagesToLiNa().back().text.find("retry='"), std::string::npos) << messagesToLiNa().back().text;
    EXPECT_GE(sentMessage("收到请回复")->retryCount(), 3);
    // The fifth time-out falls after 240 s: failed, not sent again.
    passTime(61);
    ASSERT_TRUE(runUntil([&] {
        settle();
        return sentMessage("收到请回复")->messageState() == 2;
    }));
    const size_t attempts = messagesToLiNa().size();
    passTime(120);
    EXPECT_EQ(messagesToLiNa().size(), attempts) << "sent again after it failed";
    // The host kept the message once, whatever the attempts.
    size_t kept = 0;
    for (const auto& entry : chat().ledger().entries()) {
        kept += entry.stanza.find("收到请回复") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(kept, 1u);
}

TEST_F(OutQueueTest, MessagesAStoppedClientLeftGoAfterTheLoginOneSecondApart) {
    // Three own messages in state 1, as a client killed while sending leaves them, and one too old.
    for (int i = 0; i < 4; ++i) {
        KSChatDialogueMessage message;
        message.initWithSession(liNa().info(), true);
        message.setObjectId(KSNetControlCenter::GetNewMsgID());
        message.setMsgKey("0");
        message.setMessageState(1u);
        message.setTimeStamp(base::Clock::currentNow() - (i == 0 ? 300 : 10));
        auto text = std::make_shared<KSTextElement>();
        text->setText("离线" + std::to_string(i));
        message.addContentElement(text);
        ASSERT_TRUE(store().insertOneRecordIntoGlobalChatHistory(message));
    }
    // The client starts again: the member's next session and its engine take them back.
    KCUserSession::end();
    centre = KCUserSession::current()->get<KSNetControlCenter>();
    settle();
    EXPECT_EQ(store().getSentMessagesInState(2).size(), 1u); // the old one failed at once
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(runUntil([&] {
        settle();
        return messagesToLiNa().size() == 1;
    }));
    settle();
    EXPECT_EQ(messagesToLiNa().size(), 1u) << "the second went before its second";
    advanceBy(1);
    ASSERT_TRUE(runUntil([&] { return messagesToLiNa().size() == 2; }));
    advanceBy(1);
    ASSERT_TRUE(runUntil([&] { return messagesToLiNa().size() == 3; }));
    EXPECT_NE(messagesToLiNa()[0].text.find("retry='1'"), std::string::npos);
    ASSERT_TRUE(runUntil([&] {
        settle();
        return store().getSentMessagesInState(3).size() == 3;
    }));
}

TEST_F(OutQueueTest, APrivatePhotoGoesWithItsResourceIdOnly) {
    ASSERT_TRUE(logIn());
    controller().sendPrivateMessageWithPhotoData(jpeg(), 5, std::nullopt, liNa());
    ASSERT_TRUE(waitForState(3));
    const auto stored = server.lastRequest("secretstatus/store");
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->params.value("content").find("\"playtime\":5"), std::string::npos);
    const auto sent = messagesToLiNa();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].text.find("<img resourseid='res"), std::string::npos) << sent[0].text;
    EXPECT_EQ(sent[0].text.find("headsrc"), std::string::npos);

    // A one-character id is no id: the attempt fails and goes again after a pause, until the message is too old.
    server::ChatApi::setShortResourceIds(true);
    const size_t before = server.log().forMethod("secretstatus/store").size();
    controller().sendPrivateMessageWithPhotoData(jpeg(), 5, std::nullopt, liNa());
    size_t attempts = 0;
    for (const double pause : {0.0, 1.0, 2.0}) {
        advanceBy(pause);
        ++attempts;
        ASSERT_TRUE(runUntil([&] {
            settle();
            return server.log().forMethod("secretstatus/store").size() == before + attempts;
        })) << attempts;
        // The server logs a request before the client has its answer: the pause starts only once it has.
        quiet();
    }
    advanceBy(241);
    ASSERT_TRUE(runUntil([&] {
        settle();
        return store().getSentMessagesInState(2).size() == 1;
    }));
}

// The server refuses a private photo's resource id with an API error: it would refuse the same photo again, so the
// message fails after one request. A reply that did not come whole goes again after the pause and the photo is sent.
TEST_F(OutQueueTest, AResourceIdTheServerRefusesFailsThePhotoAfterOneRequest) {
    struct Case {
        const char* name;
        server::Fault fault;
        bool refused;
    };
    const Case cases[] = {
        {"an API error", server::Fault::error(104, "签名错误"), true},
        {"a reply that is no JSON", server::Fault::UnparsableBody, false},
        {"the server's 500", server::Fault::ServerError, false},
    };
    ASSERT_TRUE(logIn());
    const auto stores = [&] { return server.log().forMethod("secretstatus/store").size(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t storesBefore = stores();
        const size_t uploadsBefore = photoUploads();
        const size_t sentBefore = messagesToLiNa().size();
        server.failNext("secretstatus/store", c.fault);
        controller().sendPrivateMessageWithPhotoData(jpeg(), 5, std::nullopt, liNa());
        ASSERT_TRUE(runUntil([&] {
            settle();
            return stores() == storesBefore + 1;
        }));
        quiet();
        if (c.refused) {
            ASSERT_EQ(lastMessage()->messageState(), 2u);
            passTime(60);
            EXPECT_EQ(stores(), storesBefore + 1);
        } else {
            EXPECT_EQ(lastMessage()->messageState(), 1u);
            advanceBy(1);
            ASSERT_TRUE(waitForState(3));
            EXPECT_EQ(stores(), storesBefore + 2);
        }
        EXPECT_EQ(photoUploads(), uploadsBefore + 1) << "the picture goes up once";
        EXPECT_EQ(messagesToLiNa().size(), sentBefore + (c.refused ? 0 : 1));
    }
}

} // namespace
} // namespace chattest

namespace chattest {
namespace {

class DroppedConnectionTest : public OutQueueTest, public ::testing::WithParamInterface<bool> {};

// The host drops the connection on the message, before or after keeping it: the message goes again after the
// next chat login and is kept and delivered once.
TEST_P(DroppedConnectionTest, AMessageSurvivesADropOnceStoredOnceDelivered) {
    const bool afterStoring = GetParam();
    ASSERT_TRUE(logIn());
    chat().dropConnectionAtMessage(1, afterStoring);
    controller().sendTextMessage("断线也要到", liNa());
    ASSERT_TRUE(afterDisconnection(1));
    ASSERT_TRUE(runUntil([&] { return count(kKSOfflineMessageBeginRecevieNotication) == 2; }));
    ASSERT_TRUE(runUntil([&] {
        settle();
        const auto sent = sentMessage("断线也要到");
        return sent && sent->messageState() == 3;
    }));
    size_t kept = 0;
    for (const auto& entry : chat().ledger().entries()) {
        kept += entry.stanza.find("断线也要到") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(kept, 1u);
    EXPECT_EQ(messagesToLiNa().size(), 2u); // the first attempt and the one after the login
    EXPECT_NE(messagesToLiNa().back().text.find("retry='1'"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAfterStoring, DroppedConnectionTest, ::testing::Bool());

} // namespace
} // namespace chattest
