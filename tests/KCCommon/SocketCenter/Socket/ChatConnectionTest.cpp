// The chat connection against the stand-in: login, heartbeats, drops and reconnections, time-outs, refused
// credentials, a broken stream, and other services on the chat port.

#include "tests/KCCommon/SocketCenter/Socket/ChatFixture.h"
#include "tests/KCCommon/SocketCenter/Socket/ForeignService.h"

#include "KLBaseLibs/Categories/NSStringEx.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>

namespace chattest {
namespace {

class ChatConnectionTest : public ChatFixture {};

TEST_F(ChatConnectionTest, LogsInWithTheMembersSecretAndTakesTheSessionId) {
    centre->loginHelper()->setIsColdStart(true);
    ASSERT_TRUE(logIn());

    const auto header = chat().received("stream:stream");
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0].text, "<stream:stream xmlns=\"jabber:client\"\r\n"
                              "to=\"talk.kelvor.com\"\r\n"
                              "version=\"1.0\"\r\n"
                              "online_deploy='true' c_appid=\"2080123\"\r\n"
                              "v=\"18\"\r\n"
                              "c_fromid=\"9100201\"\r\n"
                              "c_version=\"5.9.1\"\r\n"
                              "xmlns:stream=\"http://etherx.jabber.org/streams\"\r\n"
                              "xml:lang=\"zh\" >");
    const auto auth = chat().received("auth");
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_EQ(auth[0].text, "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='SECRET_KEY'>200000001</auth>");
    // The stand-in accepted the digest: the login went through with the cold-start type.
    EXPECT_EQ(chat().loginTypes(), std::vector<int>{2});
    EXPECT_FALSE(centre->loginHelper()->isColdStart());
    ASSERT_TRUE(KCMainUser::sharedInstance()->sessionId().has_value());
    EXPECT_EQ(KCMainUser::sharedInstance()->sessionId(), centre->loginHelper()->loginReturn().session_id);
    EXPECT_EQ(count(kKSOfflineMessageBeginLoginNotication), 1);
    EXPECT_TRUE(socket->isBeatHeartRunning());
    // The blank that follows the success.
    EXPECT_TRUE(chat().waitFor([](const server::ChatHost& h) { return !h.received("").empty(); }));
}

TEST_F(ChatConnectionTest, ServerClosingTheConnectionReconnectsWithANewLoginOfTypeOne) {
    centre->loginHelper()->setIsColdStart(true);
    ASSERT_TRUE(logIn());
    const int logins = count(kKSOfflineMessageBeginRecevieNotication);

    chat().closeConnections();
    ASSERT_TRUE(afterDisconnection(1));
    ASSERT_TRUE(runUntil([&] { return count(kKSOfflineMessageBeginRecevieNotication) > logins; }));
    EXPECT_EQ(chat().connectionsAccepted(), 2u);
    EXPECT_EQ(chat().loginTypes(), (std::vector<int>{2, 1}));
    EXPECT_TRUE(centre->loginHelper()->isLogined());
}

TEST_F(ChatConnectionTest, HeartbeatsEveryThirtySecondsOnlyWhileLoggedIn) {
    // No connection: a tick neither writes nor counts.
    socket->socketBeatHeartFun();
    EXPECT_EQ(socket->heartBeatCount(), 0);

    ASSERT_TRUE(logIn());
    // The blank after the login may still be on its way: counting starts once it has arrived.
    ASSERT_TRUE(chat().waitFor([](const server::ChatHost& h) { return !h.received("").empty(); }));
    const size_t blanks = chat().received("").size();
    advanceBy(29);
    EXPECT_EQ(chat().received("").size(), blanks);
    advanceBy(1);
    ASSERT_TRUE(chat().waitFor([&](const server::ChatHost& h) { return h.received("").size() == blanks + 1; }));
    // The stand-in answers with a blank, which sets the count back.
    ASSERT_TRUE(runUntil([&] { return socket->heartBeatCount() == 0; }));
    advanceBy(30);
    EXPECT_TRUE(chat().waitFor([&](const server::ChatHost& h) { return h.received("").size() == blanks + 2; }));
    EXPECT_TRUE(socket->isConnected());
}

TEST_F(ChatConnectionTest, UnansweredHeartbeatsOfAConnectedSocketOnlyRestartTheCount) {
    // Before the login: the blank written after it would otherwise be answered while the test counts.
    chat().setAnswerHeartbeats(false);
    ASSERT_TRUE(logIn());
    for (int tick = 1; tick <= 3; ++tick) {
        socket->socketBeatHeartFun();
        EXPECT_EQ(socket->heartBeatCount(), tick);
    }
    socket->socketBeatHeartFun();
    EXPECT_EQ(socket->heartBeatCount(), 0);
    EXPECT_EQ(count(kKSNetBeginConnectNotification), 1); // still connected: nothing restarted
}

TEST_F(ChatConnectionTest, StalledServerTimesOutOnTheManualClockAndIsReconnected) {
    chat().setAnswerHeartbeats(false); // no late answer to the blank after the login moves the read's deadline
    ASSERT_TRUE(logIn());
    chat().setStalled(true);
    advanceBy(44);
    runUntilIdle();
    EXPECT_TRUE(socket->isConnected());
    EXPECT_EQ(socket->disconnectionsHandled(), 0);

    advanceBy(1); // 45 s without a byte
    ASSERT_TRUE(afterDisconnection(1));
    ASSERT_TRUE(runUntil([&] { return count(kKSNetBeginConnectNotification) == 2; }));
    ASSERT_TRUE(chat().waitFor([](const server::ChatHost& h) { return h.connectionsAccepted() == 2; }));

    chat().setStalled(false);
    EXPECT_TRUE(runUntil([&] { return count(kKSOfflineMessageBeginRecevieNotication) == 2; }));
}

TEST_F(ChatConnectionTest, ARefusedLoginIsReportedAndTriedAgainLaterEachTime) {
    KCMainUser::sharedInstance()->setUserSecretKey(std::string("0123456789abcdef0123456789abcdef"));
    centre->forceRestartSession();
    ASSERT_TRUE(runUntil([&h = chat()] { return h.failedLogins() == 1; }));
    // The failure answer keeps the step where it is (no second header) and is reported.
    ASSERT_TRUE(runUntil([&] { return count(kKSNetLoginFailNotication) == 1; }));
    runUntilIdle();
    EXPECT_EQ(centre->loginHelper()->loginStep(), 3);
    EXPECT_EQ(chat().received("stream:stream").size(), 1u);
    EXPECT_EQ(count(kKSOfflineMessageBeginRecevieNotication), 0);

    advanceBy(9.9);
    EXPECT_EQ(chat().connectionsAccepted(), 1u);
    advanceBy(0.2);
    ASSERT_TRUE(runUntil([&h = chat()] { return h.failedLogins() == 2; }));
    ASSERT_TRUE(runUntil([&] { return count(kKSNetLoginFailNotication) == 2; }));
    runUntilIdle();
    // The second refusal waits twice as long.
    advanceBy(19.8);
    EXPECT_EQ(chat().connectionsAccepted(), 2u);
    advanceBy(0.3);
    EXPECT_TRUE(runUntil([&h = chat()] { return h.connectionsAccepted() == 3; }));
}

TEST_F(ChatConnectionTest, RefusedConnectionsAreTriedAgainAfterLongerAndLongerPauses) {
    const int port = chat().port();
    chat().stop();
    // The port is held bound and not listening, so that no other program's server takes it meanwhile: every
    // connection is refused.
    const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(held, 0);
    const int yes = 1;
    setsockopt(held, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(held, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << "the chat port was taken";
    const std::shared_ptr<void> release(nullptr, [held](void*) { ::close(held); });
    centre->forceRestartSession();
    ASSERT_TRUE(runUntil([&] { return socket->disconnectionsHandled() == 1; }));
    // Pauses 0.002, 0.004, 0.008 ... s: after about a second, about nine attempts rather than five hundred.
    for (int i = 0; i < 100; ++i) {
        advanceBy(0.01);
        runUntil([&] { return false; }, 0.005);
    }
    const int attempts = socket->disconnectionsHandled();
    EXPECT_GE(attempts, 5);
    EXPECT_LE(attempts, 11);
}

TEST_F(ChatConnectionTest, AnotherMembersSecretIsRefused) {
    // A live session of someone else does not sign this member in.
    const server::Session other = server.signIn(200000002);
    KCMainUser::sharedInstance()->setUserSecretKey(other.secretKey);
    centre->forceRestartSession();
    ASSERT_TRUE(chat().waitFor([](const server::ChatHost& h) { return h.failedLogins() == 1; }));
    runUntilIdle();
    EXPECT_EQ(count(kKSOfflineMessageBeginRecevieNotication), 0);
}

TEST_F(ChatConnectionTest, LoginDoesNotGoOnWithoutTheOfferedMechanism) {
    chat().setOfferedMechanisms({"SECRET_KEY"});
    centre->forceRestartSession();
    // The features do not fit: the login starts over with a new header on the same connection.
    ASSERT_TRUE(chat().waitFor([](const server::ChatHost& h) { return h.received("stream:stream").size() == 2; }));
    socket->delegateQueue().drain();
    runUntilIdle();
    EXPECT_TRUE(chat().received("auth").empty());
    EXPECT_EQ(centre->loginHelper()->loginStep(), 1);
    EXPECT_EQ(count(kKSOfflineMessageBeginLoginNotication), 2);
    EXPECT_EQ(chat().connectionsAccepted(), 1u);
}

TEST_F(ChatConnectionTest, NoSecretKeyMeansNoLogin) {
    KCMainUser::sharedInstance()->setUserSecretKey(std::nullopt);
    centre->forceRestartSession();
    // Login information incomplete: the attempt is announced but no connection is made.
    EXPECT_EQ(count(kKSNetBeginConnectNotification), 1);
    advanceBy(11);
    EXPECT_EQ(chat().connectionsAccepted(), 0u);
}

TEST_F(ChatConnectionTest, MalformedStreamEndsTheConnectionAndTheSessionStartsAgainAfterThePause) {
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(chat().push(kMember, "<message from='1@talk.kelvor.com'><richbody></message>"));
    ASSERT_TRUE(runUntil([&] { return socket->disconnectionsHandled() == 1; }));
    socket->delegateQueue().drain();
    EXPECT_EQ(count(kKSNetBeginConnectNotification), 1); // not at once
    advanceBy(KSAsycSocket::kReconnectPause * 2);
    ASSERT_TRUE(runUntil([&] { return count(kKSOfflineMessageBeginRecevieNotication) == 2; }));
    EXPECT_EQ(chat().connectionsAccepted(), 2u);
}

TEST_F(ChatConnectionTest, AnEndlessStanzaClosesTheConnectionAndTheSessionStartsAgain) {
    ASSERT_TRUE(logIn());
    std::string endless = "<message from='1@talk.kelvor.com' type='chat'><body>";
    endless.resize(KSXMLStreamParser::kMaxStanzaBytes + 64 * 1024, 'x');
    ASSERT_TRUE(chat().push(kMember, endless));
    ASSERT_TRUE(afterDisconnection(1));
    ASSERT_TRUE(runUntil([&] { return count(kKSOfflineMessageBeginRecevieNotication) == 2; }));
    EXPECT_EQ(chat().connectionsAccepted(), 2u);
}

TEST_F(ChatConnectionTest, ClosedForGoodStaysClosedUntilForcedOpen) {
    ASSERT_TRUE(logIn());
    centre->forceCloseSession();
    ASSERT_TRUE(afterDisconnection(1));
    advanceBy(60);
    EXPECT_FALSE(socket->isConnected());
    EXPECT_EQ(chat().connectionsAccepted(), 1u);
    EXPECT_FALSE(socket->isBeatHeartRunning());

    // A restart that is not forced does nothing either.
    centre->restartSession();
    EXPECT_EQ(count(kKSNetBeginConnectNotification), 1);

    ASSERT_TRUE(logIn());
    EXPECT_EQ(chat().connectionsAccepted(), 2u);
}

TEST_F(ChatConnectionTest, LosingTheNetworkClosesAndItsReturnReconnects) {
    ASSERT_TRUE(logIn());
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    EXPECT_EQ(count(kKSNetFailRecevieNotication), 1);
    ASSERT_TRUE(afterDisconnection(1));
    EXPECT_EQ(chat().connectionsAccepted(), 1u);

    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWWAN);
    EXPECT_TRUE(runUntil([&] { return count(kKSOfflineMessageBeginRecevieNotication) == 2; }));
    EXPECT_EQ(centre->currentNetworkStatus(), 1);
}

TEST_F(ChatConnectionTest, ReconnectingWhileConnectedDropsTheOldConnectionWithoutASecondAttempt) {
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(afterDisconnection(1));
    advanceBy(1);
    runUntilIdle();
    EXPECT_EQ(chat().connectionsAccepted(), 2u);
    EXPECT_EQ(count(kKSNetBeginConnectNotification), 2);
}

const std::string kPortalErrorPage =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: 50\r\nConnection: close\r\n\r\n"
    "<html><body><h1>400 Bad Request</h1></body></html>";

TEST_F(ChatConnectionTest, AChatServerAfterFailedAttemptsStartsThePausesOver) {
    ForeignService portal(kPortalErrorPage, ForeignService::After::Close);
    ASSERT_NE(portal.port(), 0);
    KCConfig::globalConfig()->setTalkServerPort(portal.port());
    centre->forceRestartSession();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(runUntil([&] { return socket->disconnectionsHandled() >= attempt; }));
        socket->delegateQueue().drain();
        advanceBy(KSAsycSocket::kReconnectPause * std::pow(2.0, attempt - 1) * 1.1);
    }
    ASSERT_TRUE(runUntil([&] { return socket->disconnectionsHandled() >= 4; }));
    socket->delegateQueue().drain();
    // The chat server is back on its port before the fifth attempt.
    KCConfig::globalConfig()->setTalkServerPort(static_cast<uint16_t>(server.port(server::Endpoint::Chat)));
    advanceBy(KSAsycSocket::kReconnectPause * 8 * 1.1);
    ASSERT_TRUE(runUntil([&] { return count(kKSOfflineMessageBeginRecevieNotication) == 1; }));
    socket->delegateQueue().drain();
    runUntilIdle();

    chat().closeConnections();
    ASSERT_TRUE(runUntil([&] { return socket->disconnectionsHandled() == 5; }));
    socket->delegateQueue().drain();
    advanceBy(KSAsycSocket::kReconnectPause * 1.1);
    socket->delegateQueue().drain();
    ASSERT_EQ(count(kKSNetBeginConnectNotification), 6);
    EXPECT_TRUE(runUntil([&] { return count(kKSOfflineMessageBeginRecevieNotication) == 2; }));
}

TEST_F(ChatConnectionTest, AServerThatEndsItsStreamAndThenTheConnectionIsJoinedAgainOnce) {
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(chat().push(kMember, "</stream:stream>"));
    chat().closeConnections();
    ASSERT_TRUE(afterDisconnection(1));
    ASSERT_TRUE(runUntil([&] { return count(kKSOfflineMessageBeginRecevieNotication) == 2; }));
    // The ended stream's own restart, half a second on, finds the session started again and leaves it be.
    advanceBy(0.6);
    socket->delegateQueue().drain();
    runUntilIdle();
    EXPECT_EQ(chat().connectionsAccepted(), 2u);
    EXPECT_EQ(count(kKSNetBeginConnectNotification), 2);
    EXPECT_TRUE(centre->loginHelper()->isLogined());
}

TEST_F(ChatConnectionTest, ANoticeOfAnEndedConnectionDoesNotBreakTheNextOnesStream) {
    ASSERT_TRUE(logIn());
    centre->forceCloseSession();
    ASSERT_TRUE(runUntil([&] { return socket->disconnectionsHandled() == 1; }));
    // The chat core hands a notice of the ended connection back late, from its own queue.
    socket->mockResponse("<message type='notify'><body>late</body></message>");
    socket->delegateQueue().drain();
    ASSERT_TRUE(logIn());
    EXPECT_EQ(socket->disconnectionsHandled(), 1);
    EXPECT_EQ(chat().connectionsAccepted(), 2u);
}

// Another service on the chat port (a login portal, say) answers, but not with a chat stream: each connection
// fails, and the next waits as long as after a refused one, however the service ends the connection.
struct ForeignAnswer {
    const char* what;
    std::string answer;
    ForeignService::After after;
    friend void PrintTo(const ForeignAnswer& answer, std::ostream* out) { *out << answer.what; }
};

class ForeignServiceTest : public ChatFixture, public ::testing::WithParamInterface<ForeignAnswer> {};

TEST_P(ForeignServiceTest, EachAttemptFailsAndTheNextWaitsTwiceAsLong) {
    ForeignService service(GetParam().answer, GetParam().after);
    ASSERT_NE(service.port(), 0);
    KCConfig::globalConfig()->setTalkServerPort(service.port());
    centre->forceRestartSession();
    // Up to pauses past the login's 10 s guard, which must not add attempts of its own.
    constexpr int kAttempts = 14;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        ASSERT_TRUE(runUntil([&] { return socket->disconnectionsHandled() >= attempt; }));
        socket->delegateQueue().drain();
        EXPECT_EQ(socket->disconnectionsHandled(), attempt);
        const double pause = KSAsycSocket::kReconnectPause * std::pow(2.0, attempt - 1);
        advanceBy(pause * 0.9);
        socket->delegateQueue().drain();
        EXPECT_EQ(count(kKSNetBeginConnectNotification), attempt);
        advanceBy(pause * 0.2);
        socket->delegateQueue().drain();
        // One reconnection, not one for the broken stream and one for the disconnection.
        ASSERT_EQ(count(kKSNetBeginConnectNotification), attempt + 1);
    }
    EXPECT_TRUE(runUntil([&] { return service.accepted() == kAttempts + 1; }));
    runUntilIdle();
    EXPECT_EQ(service.accepted(), kAttempts + 1);
    EXPECT_EQ(count(kKSOfflineMessageBeginRecevieNotication), 0);
}

INSTANTIATE_TEST_SUITE_P(
    OnTheChatPort, ForeignServiceTest,
    ::testing::Values(ForeignAnswer{"PortalErrorPage", kPortalErrorPage, ForeignService::After::Close},
                      ForeignAnswer{"BannerOfAnotherProtocol", "SSH-2.0-Service_1.0\r\n",
                                    ForeignService::After::KeepOpen},
                      // A chat stream's header, then garbage: no login, so no chat server that works.
                      ForeignAnswer{"ChatHeaderThenGarbage",
                                    "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                                    "xmlns:stream='http://etherx.jabber.org/streams' id='1'><message><</message>",
                                    ForeignService::After::KeepOpen},
                      // A page without a status line: well-formed for a while, but not the chat stream.
                      ForeignAnswer{"PageWithoutStatusLine",
                                    "<!DOCTYPE html><html><head><title>Sign in</title></head><body><br></body></html>",
                                    ForeignService::After::KeepOpen}),
    [](const ::testing::TestParamInfo<ForeignAnswer>& info) { return std::string(info.param.what); });

} // namespace
} // namespace chattest

namespace chattest {
namespace {

class ChatRoutingTest : public ChatFixture {
protected:
    void SetUp() override {
        ChatFixture::SetUp();
        socket->setStanzaHandler([this](const KSXMLNodePtr& stanza) { record(stanza->KVXMLString()); });
        socket->setDictionaryHandler(
            [this](const base::Value& d) { record("dictionary " + std::string(d["type"].asString().value_or(""))); });
    }
    ~ChatRoutingTest() override {
        // The socket outlives this fixture's members: nothing may reach them once they go.
        socket->setStanzaHandler(nullptr);
        socket->setDictionaryHandler(nullptr);
        socket->delegateQueue().drain();
    }
    // Logs in and forgets the counters the host sends at every login.
    bool logInQuietly() {
        if (!logIn() || !runUntil([&] {
                const auto so = routedSoFar();
                return !so.empty() && so.back().find("sn_msg") != std::string::npos;
            })) {
            return false;
        }
        std::lock_guard lock(routedMutex);
        routed.clear();
        return true;
    }
    void record(std::string what) {
        {
            std::lock_guard lock(routedMutex);
            routed.push_back(std::move(what));
        }
        base::RunLoop::main().wakeUp();
    }
    std::vector<std::string> routedSoFar() {
        std::lock_guard lock(routedMutex);
        return routed;
    }
    std::mutex routedMutex;
    std::vector<std::string> routed;
};

TEST_F(ChatRoutingTest, AfterLoginChatStanzasGoAsTreesAndOtherElementsAsDictionaries) {
    ASSERT_TRUE(logInQuietly());
    ASSERT_TRUE(chat().push(kMember, "<message from='200000002@talk.kelvor.com' type='chat'><richbody localid='1'>"
                                     "<font>hi</font></richbody></message><notice type='3'/><ack msgkey='9'/>"));
    ASSERT_TRUE(runUntil([&] { return routedSoFar().size() == 3; }));
    EXPECT_EQ(routedSoFar(), (std::vector<std::string>{"<message from='200000002@talk.kelvor.com' type='chat'>"
                                                       "<richbody localid='1'><font>hi</font></richbody></message>",
                                                       "dictionary notice", "<ack msgkey='9'></ack>"}));
}

TEST_F(ChatRoutingTest, MockedDocumentsReachTheStanzaHandlerOnlyWhenWellFormed) {
    socket->mockResponseXmlParser("<message to='1@talk.kelvor.com'><body>x</message>");
    socket->mockResponseXmlParser("<iq id='5' type='result'/>");
    ASSERT_TRUE(runUntil([&] { return !routedSoFar().empty(); }));
    socket->delegateQueue().drain();
    EXPECT_EQ(routedSoFar(), std::vector<std::string>{"<iq id='5' type='result'></iq>"});
}

} // namespace
} // namespace chattest
