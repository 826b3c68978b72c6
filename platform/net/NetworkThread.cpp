#include "platform/net/NetworkThread.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ThreadName.h"
#include "platform/net/CurlLibrary.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace net {

namespace {

constexpr int kIdleWaitMs = 3600 * 1000;

} // namespace

struct NetworkThread::State {
    using TransferPtr = std::shared_ptr<MultiTransfer>;
    struct Command {
        TransferPtr transfer;
        bool add = true;
    };

    // Both null without libcurl: then every transfer fails at once (refuseAll).
    const CurlLibrary* const curl = CurlLibrary::get();
    CURLM* const multi = curl ? curl->multi_init() : nullptr;
    std::mutex mutex;
    std::condition_variable woken; // refuseAll's; a multi handle's poll wakes by itself
    std::vector<Command> commands;
    std::unordered_map<CURL*, TransferPtr> active; // the thread's own

    void command(TransferPtr transfer, bool add) {
        {
            std::lock_guard lock(mutex);
            commands.push_back({std::move(transfer), add});
        }
        if (multi) {
            curl->multi_wakeup(multi);
        } else {
            woken.notify_one();
        }
    }

    // Without libcurl every transfer fails at once.
    void refuseAll() {
        for (;;) {
            std::vector<Command> taken;
            {
                std::unique_lock lock(mutex);
                woken.wait(lock, [this] { return !commands.empty(); });
                taken.swap(commands);
            }
            for (auto& command : taken) {
                if (command.add) {
                    command.transfer->done(CURLE_FAILED_INIT);
                }
            }
        }
    }

    void run() {
        if (!multi) {
            refuseAll();
        }
        for (;;) {
            std::vector<Command> taken;
            {
                std::lock_guard lock(mutex);
                taken.swap(commands);
            }
            for (auto& command : taken) {
                MultiTransfer& transfer = *command.transfer;
                CURL* easy = transfer.handle.raw();
                if (command.add) {
                    if (transfer.aborted.load(std::memory_order_acquire) || easy == nullptr ||
                        curl->multi_add_handle(multi, easy) != CURLM_OK) {
                        transfer.done(easy == nullptr ? CURLE_FAILED_INIT : CURLE_ABORTED_BY_CALLBACK);
                    } else {
                        active[easy] = std::move(command.transfer);
                    }
                } else if (auto found = active.find(easy); found != active.end() && found->second == command.transfer) {
                    curl->multi_remove_handle(multi, easy);
                    TransferPtr removed = std::move(found->second);
                    active.erase(found);
                    removed->done(CURLE_ABORTED_BY_CALLBACK);
                }
            }
            int running = 0;
            curl->multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl->multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                // The message dies with the removal: take what it says first.
                CURL* easy = message->easy_handle;
                const CURLcode result = message->data.result;
                auto found = active.find(easy);
                curl->multi_remove_handle(multi, easy);
                if (found != active.end()) {
                    TransferPtr transfer = std::move(found->second);
                    active.erase(found);
                    transfer->done(result);
                }
            }
            // Without transfers nothing is due until a command wakes the poll; with some, curl's own timers
            // shorten the wait.
            curl->multi_poll(multi, nullptr, 0, active.empty() ? kIdleWaitMs : 1000, nullptr);
        }
    }
};

NetworkThread& NetworkThread::sharedInstance() {
    static base::NoDestructor<NetworkThread> thread;
    return *thread;
}

NetworkThread::NetworkThread() : state_(std::make_shared<State>()) {
    std::thread([state = state_] {
        base::nameCurrentThread("net.transfers");
        state->run();
    }).detach();
}

void NetworkThread::add(std::shared_ptr<MultiTransfer> transfer) {
    state_->command(std::move(transfer), true);
}

void NetworkThread::remove(std::shared_ptr<MultiTransfer> transfer) {
    state_->command(std::move(transfer), false);
}

} // namespace net
