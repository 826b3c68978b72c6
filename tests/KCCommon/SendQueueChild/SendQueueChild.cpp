// A client process with only the send queue, which the restart tests start, stop and kill.
//
//   kcsendqueue_child <mode> <data folder> <resources> <api host> <uid> <session key> <secret> [texts]
//
// Every mode first signs the member in and makes the queue, which restores the member's posts.
//   send    queues the texts before "--" as statuses, waits until they are done and prints "idle"; then waits
//           for a line on its input, queues the texts after "--", prints "queued" and runs until it is killed
//   list    prints the text of every restored post, one a line, then "end"
//   resume  retries every restored post, prints "resuming", runs until the queue is empty and prints "done"
//
//   kcsendqueue_child store <data folder> <posts> <step>
//
// writes the posts through the queue's store alone (titles "p<post>/0") and prints "ready"; then rewrites
// them one after another as newer generations under either name, printing "wrote <post> <generation>" after
// each write, and kills itself at the given step of those writes: each write's fsync of its temporary file,
// its rename, and the fsync of the folder are three steps.

#include "tests/KCCommon/SendQueueTestPost.h"
#include "tests/support/ClientReset.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCSendQueueStore.h"
#include "KCCommon/Netvane/NetvaneEngine.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KVKeyChain.h"
#include "core/KCConfig.h"

#include "platform/base/FileLocations.h"
#include "platform/base/Keychain.h"
#include "platform/base/RunLoop.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

void say(const std::string& line) {
    std::cout << line << std::endl;
}

bool runUntilIdle(const std::shared_ptr<KCMainSendQueue>& queue) {
    return base::RunLoop::main().runUntil(
        [&queue] { return !queue->isCurrentSending() && queue->singleDispatch().empty(); }, 60.0);
}

void queueStatuses(const std::vector<std::string>& texts) {
    for (const auto& text : texts) {
        SendQueueTestPost::queue("status/set", {{"status", base::Value(text)}}, text);
    }
}

// The step of the file writes at which the process kills itself; 0 while disarmed.
long gKillAtStep = 0;
long gSteps = 0;

void killIfDue() {
    if (gKillAtStep > 0 && ++gSteps == gKillAtStep) {
        std::raise(SIGKILL);
    }
}

template <class F> F realFunction(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int rewriteUntilKilled(const std::filesystem::path& data, int count, long killAtStep) {
    base::FileLocations::setShared(base::FileLocations(data));
    KCSendQueueStore store([folder = data / KCSendQueueStore::kDirectoryName] { return folder; });
    std::vector<std::shared_ptr<SendQueueTestPost>> posts;
    for (int i = 0; i < count; ++i) {
        posts.push_back(SendQueueTestPost::unqueued("p" + std::to_string(i) + "/0"));
        if (!store.write(*posts.back(), KCSendQueueStore::Slot::Queued)) {
            return 1;
        }
    }
    say("ready");
    gKillAtStep = killAtStep;
    for (long step = 0; step < 1000000; ++step) {
        const int index = static_cast<int>(step % count);
        const long generation = step / count + 1;
        posts[index]->postState()->setTitle("p" + std::to_string(index) + "/" + std::to_string(generation));
        const auto slot = step % 3 == 0 ? KCSendQueueStore::Slot::InFlight : KCSendQueueStore::Slot::Queued;
        if (!store.write(*posts[index], slot)) {
            return 1;
        }
        say("wrote " + std::to_string(index) + " " + std::to_string(generation));
    }
    return 1; // never killed
}

} // namespace

// The writes' steps, seen from the process (AtomicFile calls these).
extern "C" int fsync(int fd) {
    static const auto real = realFunction<int (*)(int)>("fsync");
    killIfDue();
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto real = realFunction<int (*)(const char*, const char*)>("rename");
    killIfDue();
    return real(from, to);
}

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "store") {
        return rewriteUntilKilled(argv[2], std::atoi(argv[3]), std::atol(argv[4]));
    }
    if (argc < 8) {
        std::cerr << "usage: kcsendqueue_child <mode> <data> <resources> <api host> <uid> <session> <secret> [texts]\n";
        return 2;
    }
    const std::string mode = argv[1];
    const std::filesystem::path data = argv[2];
    base::FileLocations::setShared(base::FileLocations(data));
    KLBundle::setResourcePath(argv[3]);
    KVKeyChain::setKeychain(std::make_shared<base::Keychain>(data / "Keychain"));
    setenv("KELVOR_API_HOST", argv[4], 1);
    KCConfig::setGlobalConfig(std::make_shared<KCConfig>());

    auto user = KCMainUser::sharedInstance();
    user->setUserId(std::strtoll(argv[5], nullptr, 10));
    user->setSessionKey(std::string(argv[6]));
    user->setUserSecretKey(std::string(argv[7]));
    auto queue = KCMainSendQueue::sharedMainQueue();

    int status = 0;
    if (mode == "send") {
        std::vector<std::string> before;
        std::vector<std::string> after;
        bool second = false;
        for (int i = 8; i < argc; ++i) {
            if (std::string(argv[i]) == "--") {
                second = true;
            } else {
                (second ? after : before).push_back(argv[i]);
            }
        }
        queueStatuses(before);
        if (!runUntilIdle(queue)) {
            return 1;
        }
        say("idle");
        std::string go;
        std::getline(std::cin, go);
        queueStatuses(after);
        say("queued");
        base::RunLoop::main().run(); // until the test kills the process
    } else if (mode == "list") {
        for (const auto& post : queue->frequentRequest()) {
            say(std::static_pointer_cast<SendQueueTestPost>(post)->text());
        }
        say("end");
    } else if (mode == "resume") {
        for (const auto& state : queue->listAllPostOperations()) {
            queue->retrySend(state->uniqueID());
        }
        say("resuming");
        status = runUntilIdle(queue) && queue->frequentRequest().empty() ? 0 : 1;
        say("done");
    } else {
        status = 2;
    }
    testsupport::restart<KCMainSendQueue>();
    if (!NetvaneEngine::waitUntilWorkersIdleForTesting()) {
        status = 1;
    }
    return status;
}
