#pragma once
// The chat core over the real socket against the stand-in's chat host: a signed-in member (王小明) whose
// session holds a message store and session list on a database of the test's own and the chat engine, the
// stanza core installed on the socket, and the chat login.

#include "tests/KCCommon/SocketCenter/Socket/ChatFixture.h"
#include "tests/support/ClientReset.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatEngine.h"
#include "KCCommon/SocketCenter/KSChatMessageOutQueue.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/Core/KSXMPPCore.h"

#include "core/Persistence/KSQueuedPersistenceContext.h"

namespace chattest {

struct FixtureServices {
    std::shared_ptr<KSMessageService> messages;
    std::shared_ptr<KSChatSessionService> sessions;
};

class ChatSessionFixture : public ChatFixture {
protected:
    void SetUp() override {
        ChatFixture::SetUp();
        config()->setApiURL(server.apiUrl());
        KSXMPPCore::install();
    }
    ~ChatSessionFixture() override {
        KCUserSession::end();
        testsupport::restart<KSXMPPCore>();
    }

    std::shared_ptr<KCConfig> config() { return KCConfig::globalConfig(); }

    // The member's services on the test's database, as a sign-in makes them, and the chat engine over them.
    void provideMember() override {
        auto context = KSQueuedPersistenceContext::create((dir.path() / "chat.db").string());
        services = std::make_shared<FixtureServices>();
        services->messages = std::make_shared<KSMessageService>(
            context, std::vector<const KSPersistenceClass*>{&KSChatMessageOutObject::recordClass()});
        services->sessions = std::make_shared<KSChatSessionService>(context);
        services->sessions->start();
        KCUserSession::adoptForTesting(services->messages);
        KCUserSession::adoptForTesting(services->sessions);
        KSChatEngine::provide();
    }

    // The signed-in member's engine.
    KSChatController& controller() { return KCUserSession::current()->chatController(); }
    KSChatMessageOutQueue& outQueue() { return KCUserSession::current()->messageOutQueue(); }

    // Waits until the core, the sync, the session queue and the main loop have nothing left to do.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            socket->delegateQueue().drain();
            KSXMPPCore::sharedInstance()->drain();
            services->sessions->drain();
            if (const auto member = KCUserSession::current()) {
                member->messageOutQueue().sendingQueue().drain();
            }
            runUntilIdle();
        }
    }

    KSMessageService& store() { return *services->messages; }
    KSChatSessionService& sessions() { return *services->sessions; }

    std::shared_ptr<FixtureServices> services;
};

} // namespace chattest
