#include "platform/net/NetworkThread.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ThreadName.h"
#include "platform/net/CurlLibrary.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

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
    // The thread's own: the commands it took last, swapped with `commands` so that neither list is made anew.
    std::vector<Command> taken;
    std::unordered_map<CURL*, TransferPtr> active; // the thread's own
    // Wakes the poll for new commands. An eventfd costs less than curl_multi_wakeup's socket pair (one write
    // here, one read there), and it is written only while the thread sleeps in the poll or is about to.
    const int wakeFd = multi ? ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC) : -1;
    std::atomic<bool> polling{false};

    void command(TransferPtr transfer, bool add) {
        {
            std::lock_guard lock(mutex);
            commands.push_back({std::move(transfer), add});
        }
        if (!multi) {
            woken.notify_one();
        } else if (wakeFd < 0) {
            curl->multi_wakeup(multi);
        } else if (polling.load()) {
            // Seen false, the thread has yet to look at the commands: it finds this one before it polls.
            const std::uint64_t one = 1;
            while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
            }
        }
    }

    bool hasCommands() {
        std::lock_guard lock(mutex);
        return !commands.empty();
    }

    void poll(int timeoutMs) {
        if (wakeFd < 0) {
            curl->multi_poll(multi, nullptr, 0, timeoutMs, nullptr);
            return;
        }
        // Announced before the commands are looked at, so that a command given after that look wakes the poll.
        polling.store(true);
        if (hasCommands()) {
            polling.store(false);
            return;
        }
        curl_waitfd wake{wakeFd, CURL_WAIT_POLLIN, 0};
        curl->multi_poll(multi, &wake, 1, timeoutMs, nullptr);
        polling.store(false);
        if (wake.revents != 0) {
            std::uint64_t count = 0;
            while (::read(wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
            }
        }
    }

    // Without libcurl every transfer fails at once.
    void refuseAll() {
        for (;;) {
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
            taken.clear();
        }
    }

    void run() {
        if (!multi) {
            refuseAll();
        }
        for (;;) {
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
            taken.clear();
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
            poll(active.empty() ? kIdleWaitMs : 1000);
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
