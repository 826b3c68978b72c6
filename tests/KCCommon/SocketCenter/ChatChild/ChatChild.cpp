// A chat client process that the restart tests start and kill: the member's message store and sessions on
// the data folder, the stanza core on the socket, and the chat login.
//
//   kcchat_child <mode> <data folder> <chat port> <api url> <uid> <session key> <secret> [count]
//
//   send     logs in, prints "ready", sends <count> texts "连发<i>" to 200000002 one after another and prints
//            "sent <i>" as each is handed over; then runs until it is killed
//   resume   takes back what a killed run left on its way, logs in, runs until no own message is being
//            sent, prints "done"
//   receive  logs in, prints "ready", then runs until it is killed, storing what arrives; with a count, prints
//            "received" once that many texts "连收<i>" are stored
//   dump     prints "<key> <state>" of every stored message of the conversation with 200000002, then "end"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatEngine.h"
#include "KCCommon/SocketCenter/KSChatMessageOutQueue.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/Socket/Core/KSXMPPCore.h"
#include "KCCommon/SocketCenter/Socket/KSChatNotifications.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"

#include "core/KCConfig.h"
#include "core/Persistence/KSQueuedPersistenceContext.h"
#include "platform/base/FileLocations.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/QueueIdle.h"
#include "platform/base/RunLoop.h"

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr std::string_view kPartner = "200000002";

void say(const std::string& line) {
    std::cout << line << std::endl;
}

struct ChildServices {
    std::shared_ptr<KSMessageService> messages;
    std::shared_ptr<KSChatSessionService> sessions;
};

std::atomic<int> logins{0};

bool logIn() {
    static base::ObserverToken token = base::NotificationCenter::defaultCenter().addObserver(
        kKSOfflineMessageBeginRecevieNotication, [](const base::Notification&) { ++logins; });
    const int before = logins.load();
    KCUserSession::current()->netControlCenter().forceRestartSession();
    return base::RunLoop::main().runUntil([&] { return logins.load() > before; }, 20.0);
}

void runForever() {
    base::RunLoop::main().runUntil([] { return false; }, 3600.0);
}

// Ends the run with the chat still connected: what the workers were storing (a pull's reply, say) is stored
// first, and no static destructor or library clean-up at exit runs under a worker that still reads a stanza.
[[noreturn]] void endWith(int code) {
    base::RunLoop::main().runUntil([] { return base::waitUntilQueuesIdleForTesting(0.005); }, 30.0);
    std::cout.flush();
    std::_Exit(code);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 8) {
        std::cerr << "usage: kcchat_child <mode> <data> <chat port> <api url> <uid> <session> <secret> [count]\n";
        return 2;
    }
    const std::string mode = argv[1];
    const std::filesystem::path data = argv[2];
    base::FileLocations::setShared(base::FileLocations(data));
    auto config = std::make_shared<KCConfig>();
    config->setTalkServerAddr("127.0.0.1");
    config->setTalkServerPort(static_cast<uint16_t>(std::atoi(argv[3])));
    config->setApiURL(argv[4]);
    KCConfig::setGlobalConfig(config);
    auto user = KCMainUser::sharedInstance();
    user->setUserId(std::strtoll(argv[5], nullptr, 10));
    user->setUserName(std::string("王小明"));
    user->setSessionKey(std::string(argv[6]));
    user->setUserSecretKey(std::string(argv[7]));
    const int count = argc > 8 ? std::atoi(argv[8]) : 0;

    auto context = KSQueuedPersistenceContext::create((data / "chat.db").string());
    auto services = std::make_shared<ChildServices>();
    services->messages = std::make_shared<KSMessageService>(
        context, std::vector<const KSPersistenceClass*>{&KSChatMessageOutObject::recordClass()});
    services->sessions = std::make_shared<KSChatSessionService>(context);
    services->sessions->start();
    KCUserSession::adoptForTesting(services->messages);
    KCUserSession::adoptForTesting(services->sessions);

    if (mode == "dump") {
        for (const auto& message : services->messages->getLastMessagesWithUserId("1", kPartner, 1000, true)) {
            say(message->msgKey() + " " + std::to_string(message->messageState()) + " " + message->summary());
        }
        say("end");
        return 0;
    }

    KSXMPPCore::install();
    // The member's session begins with its engine, whose queue takes back what a stopped client left.
    KSChatEngine::provide();
    const auto member = KCUserSession::current();
    if (!logIn()) {
        say("no login");
        return 1;
    }
    KSChatSession session;
    session.targetUserId = std::string(kPartner);
    session.targetUserName = "李娜";
    session.telegraphType = 1;
    if (mode == "send") {
        say("ready");
        for (int i = 0; i < count; ++i) {
            member->chatController().sendTextMessage("连发" + std::to_string(i), session);
            // Handed over and stored before it is announced.
            member->chatController().messageQueue().drain();
            say("sent " + std::to_string(i));
        }
        runForever();
        return 0;
    }
    if (mode == "resume") {
        const bool settled =
            base::RunLoop::main().runUntil([&] { return services->messages->getSentMessagesInState(1).empty(); }, 60.0);
        say(settled ? "done" : "stuck");
        endWith(settled ? 0 : 1);
    }
    if (mode == "receive") {
        say("ready");
        if (count > 0) {
            const bool all = base::RunLoop::main().runUntil(
                [&] {
                    int found = 0;
                    for (const auto& m : services->messages->getLastMessagesWithUserId("1", kPartner, 1000, true)) {
                        found += m->summary().starts_with("连收") ? 1 : 0;
                    }
                    return found >= count;
                },
                30.0);
            say(all ? "received" : "missing");
        }
        runForever();
        return 0;
    }
    return 2;
}
