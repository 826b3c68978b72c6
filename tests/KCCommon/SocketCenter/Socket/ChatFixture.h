#pragma once
// The chat connection against the stand-in's chat stream on loopback, with the manual clock: a started
// server, the configuration pointed at its chat port, a member signed in on the server and in KCMainUser,
// counts of the connection notifications, the member's session with its control centre, and no socket,
// session or member left behind.
//
// Waits never sleep: the stand-in and the socket wake the main run loop after every event, and a test
// moves the clock only once the work that schedules on it has happened.

#include "KCCommon/SocketCenter/Socket/KSAsycSocket.h"
#include "KCCommon/SocketCenter/Socket/KSChatNotifications.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "core/KCConfig.h"
#include "platform/base/FileLocations.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "server/StandInServer.h"
#include "tests/support/ClientReset.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace chattest {

class ChatFixture : public testsupport::RunLoopFixture {
protected:
    static constexpr uint64_t kMember = 200000001;

    ChatFixture() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
        for (auto name :
             {kKSNetBeginConnectNotification, kKSNetFailRecevieNotication, kKSOfflineMessageBeginLoginNotication,
              kKSOfflineMessageBeginRecevieNotication, kKSNetLoginFailNotication}) {
            tokens.push_back(base::NotificationCenter::defaultCenter().addObserver(
                name, [this, key = std::string(name)](const base::Notification&) {
                    {
                        std::lock_guard lock(countsMutex);
                        ++counts[key];
                    }
                    base::RunLoop::main().wakeUp();
                }));
        }
    }

    ~ChatFixture() override {
        centre.reset();
        KCUserSession::end();
        testsupport::restart<KSAsycSocket>();
        server.stop();
        tokens.clear();
        KCConfig::setGlobalConfig(nullptr);
        base::UserDefaults::standardUserDefaults().removeObjectForKey(KCMainUser::kLastLoginUserIdKey);
    }

    void SetUp() override {
        ASSERT_TRUE(server.start());
        auto config = std::make_shared<KCConfig>();
        config->setTalkServerAddr("127.0.0.1");
        config->setTalkServerPort(static_cast<uint16_t>(server.port(server::Endpoint::Chat)));
        config->setAppId("2080123");
        config->setFromID("9100201");
        config->setVersion("5.9.1");
        KCConfig::setGlobalConfig(config);
        session = server.signIn(kMember);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(static_cast<int64_t>(kMember));
        user->setUserName(std::string("王小明"));
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
        chat().setObserver([] { base::RunLoop::main().wakeUp(); });
        server.faults().setStallObserver([] { base::RunLoop::main().wakeUp(); });
        socket = KSAsycSocket::sharedInstance();
        socket->setEventObserver([] { base::RunLoop::main().wakeUp(); });
        provideMember();
        const auto member = KCUserSession::current();
        ASSERT_NE(member, nullptr);
        centre = member->get<KSNetControlCenter>();
    }

    // Says how the member's session makes what the test uses, before the session begins: here the connection's
    // control centre alone.
    virtual void provideMember() {
        KCUserSession::provide<KSNetControlCenter>(
            [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext>) { return KSNetControlCenter::create(); },
            [](KSNetControlCenter& ended) { ended.end(); });
    }

    server::ChatHost& chat() { return server.chatHost(); }

    int count(std::string_view name) {
        std::lock_guard lock(countsMutex);
        return counts[std::string(name)];
    }

    // Connects and waits for the login to complete (and the heartbeat to be started on the main loop).
    bool logIn() {
        const int before = count(kKSOfflineMessageBeginRecevieNotication);
        centre->forceRestartSession();
        const bool done = runUntil([&] { return count(kKSOfflineMessageBeginRecevieNotication) > before; });
        // The read that follows the success is armed before the test moves the clock.
        socket->delegateQueue().drain();
        runUntilIdle();
        return done && centre->loginHelper()->isLogined();
    }

    // Waits until the socket has handled `n` disconnections in all, then moves past the reconnection pause.
    bool afterDisconnection(int n) {
        const bool handled = runUntil([&] { return socket->disconnectionsHandled() >= n; });
        advanceBy(KSAsycSocket::kReconnectPause * 2);
        return handled;
    }

    testsupport::TempDir dir;
    server::StandInServer server;
    server::Session session;
    std::shared_ptr<KSAsycSocket> socket;
    std::shared_ptr<KSNetControlCenter> centre;
    std::vector<base::ObserverToken> tokens;
    std::mutex countsMutex;
    std::map<std::string, int> counts;
};

} // namespace chattest
