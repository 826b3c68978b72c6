/*
 * Queues HTTP operations for the whole process and runs a limited number of their transfers at a
 * time. An engine keeps its own headers, factory and reachability handler, while one SharedQueue,
 * made on first use, holds the work for all engines. An operation is enqueued on the main thread,
 * where it is finished at once, merged into an equal cacheable one, or given a transfer. A
 * transfer that ends frees a slot for the next; an operation that finishes leaves the queue, and
 * the new count is posted on the main thread. Network changes adjust how many transfers may run.
 */
#include "KCCommon/Netvane/NetvaneEngine.h"

#include "KLBaseLibs/KLBundle.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/net/Reachability.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

// The one operation queue of the process: the operations' transfers wait in order, and up to `width` of them
// run at a time on the process's network thread (its multi handle keeps the connections), so loading takes no
// thread of its own. An operation stays in `operations` from enqueueing until its outcome is delivered or it
// is cancelled; `operations` changes only on the main run loop (under the mutex, for readers elsewhere),
// `waiting` and `running` are shared with the network thread, where transfers end.
struct NetvaneEngine::SharedQueue final : NetvaneOperationQueue {
    std::mutex mutex;
    // Signalled whenever a transfer ends; waitUntilWorkersIdleForTesting waits on it together with
    // mutex.
    std::condition_variable idle;
    std::vector<std::shared_ptr<NetvaneOperation>> operations;
    std::deque<std::shared_ptr<NetvaneTransfer>> waiting;
    int width = kWiFiWidth;
    int running = 0;
    // While true, startWaiting starts nothing; transfers already running go on.
    bool held = false;

    // Apart from mutex, so that the disabled source is never called while the queue itself is
    // locked.
    std::mutex indicatorMutex;
    std::function<bool()> indicatorDisabled;
    bool indicatorVisible = false;

    std::mutex observerMutex;
    std::shared_ptr<NetvaneConnectionObserver> connectionObserver;

    base::ObserverToken reachabilityObserver;

    // The width is set at once because the notification tells only of later changes. The observer
    // may capture this, since the queue is never destroyed.
    SharedQueue() {
        applyReachability(net::Reachability::sharedInstance().currentReachabilityStatus());
        reachabilityObserver = base::NotificationCenter::defaultCenter().addObserver(
            net::kReachabilityChangedNotification, base::mainQueue(), [this](const base::Notification&) {
                applyReachability(net::Reachability::sharedInstance().currentReachabilityStatus());
            });
    }

    // A narrower width stops nothing that runs: with 6 running and a new width of 2, five must end
    // before the next one starts. A wider width is used at once through startWaiting, which takes
    // the mutex itself and so is called after the lock's scope.
    void applyReachability(net::NetworkStatus status) {
        {
            std::lock_guard lock(mutex);
            if (status == net::NetworkStatus::ReachableViaWiFi) {
                width = kWiFiWidth;
            } else if (status == net::NetworkStatus::ReachableViaWWAN) {
                width = kWWANWidth;
            } // without a network the width stays as it was
        }
        startWaiting();
    }

    // Starts waiting transfers while fewer than `width` run. Any thread; not under `mutex`, since a transfer
    // that cannot go out ends inside start().
    void startWaiting() {
        for (;;) {
            std::shared_ptr<NetvaneTransfer> transfer;
            {
                std::lock_guard lock(mutex);
                if (waiting.empty() || running >= width || held) {
                    return;
                }
                transfer = std::move(waiting.front());
                waiting.pop_front();
                // Counted under the same lock as the check above, before start(), so that two
                // threads calling at once cannot go over the width.
                ++running;
            }
            transfer->start([this] { transferEnded(); });
        }
    }

    // Frees the slot, then fills it. The lock must be released first, because startWaiting locks
    // the same mutex.
    void transferEnded() {
        {
            std::lock_guard lock(mutex);
            --running;
        }
        idle.notify_all();
        startWaiting();
    }

    // An operation reached its outcome (or was cancelled): it leaves the queue.
    void operationDidFinish(const NetvaneOperation& operation) override {
        size_t count = 0;
        {
            std::lock_guard lock(mutex);
            // A transfer that has not started yet is dropped here, so a cancelled operation never
            // goes out. One already taken by startWaiting is no longer in the list, and this does
            // nothing.
            std::erase(waiting, operation.transfer_);
            const size_t erased =
                std::erase_if(operations, [&operation](const auto& queued) { return queued.get() == &operation; });
            // An operation that has already left the queue, or never was in it, changes no count
            // and so posts nothing.
            if (erased == 0) {
                return;
            }
            count = operations.size();
        }
        countChanged(count);
    }

    // The observer is called through a shared copy with no lock held, so it may replace itself
    // with setConnectionObserver during the call.
    void connectionCompleted() override {
        if (const auto observer = NetvaneEngine::connectionObserver()) {
            observer->loadCompleted();
        }
    }

    void connectionFailed(const net::Error& error) override {
        if (const auto observer = NetvaneEngine::connectionObserver()) {
            observer->connectionFailed(error);
        }
    }

    // After every change of operations.size(), with the new count.
    void countChanged(size_t count) {
        auto announce = [this, count] {
            bool visible = false;
            {
                std::lock_guard lock(indicatorMutex);
                // The source runs under indicatorMutex, so it must not call
                // setNetworkIndicatorDisabledSource or isNetworkActivityIndicatorVisible, which
                // would lock it again.
                const bool disabled = indicatorDisabled && indicatorDisabled();
                indicatorVisible = !disabled && count > 0;
                visible = indicatorVisible;
            }
            (void)visible;
            base::Value info;
            info.set("count", base::Value(static_cast<int64_t>(count)));
            base::NotificationCenter::defaultCenter().post(kNetvaneEngineOperationCountChanged, std::move(info));
        };
        // Observers get the notification on the main thread: within this call when already there,
        // otherwise later. The count is captured by value, so a late post still reports the count
        // of its own change.
        if (base::isMainThread()) {
            announce();
        } else {
            base::mainQueue().async(announce);
        }
    }
};

namespace {

// "<application name>/<bundle version>".
std::string defaultUserAgent() {
    return "KelVor/1.0";
}

} // namespace

// The queue and its reset registration are made once, on the first call. SharedQueue's constructor
// must not come back here, since that would re-enter the initialisation of the static.
NetvaneEngine::SharedQueue& NetvaneEngine::sharedQueue() {
    static base::NoDestructor<SharedQueue> queue;
    // The queue's width follows the network's status, so that status is reset first here: the registry would
    // reset the engine (made later) before it.
    static const base::ResetRegistry::Registration reset("NetvaneEngine", [] {
        net::Reachability::sharedInstance().resetForTesting();
        NetvaneEngine::resetForTesting();
    });
    return *queue;
}

// Makes the queue exist before the first operation, so that its width already follows the network.
NetvaneEngine::NetvaneEngine() {
    sharedQueue();
}

NetvaneEngine::NetvaneEngine(std::optional<std::string> hostName, std::optional<std::string> apiPath,
                             std::optional<base::Dictionary> customHeaderFields)
    : apiPath_(std::move(apiPath)) {
    sharedQueue();
    // Only an engine with a host name observes the network here. A notification without a status
    // is passed on as 0.
    if (hostName) {
        reachabilityObserver_ = base::NotificationCenter::defaultCenter().addObserver(
            net::kReachabilityChangedNotification, base::mainQueue(), [this](const base::Notification& notification) {
                reachabilityChanged(static_cast<int>(notification.userInfo()["status"].asInt64().value_or(0)));
            });
    }
    // The caller's own User-Agent is kept; the default fills in only when given headers lack one.
    // An engine given no headers adds no default here.
    if (customHeaderFields) {
        if (!customHeaderFields->contains("User-Agent")) {
            customHeaderFields->set("User-Agent", base::Value(defaultUserAgent()));
        }
        customHeaders_ = std::move(customHeaderFields);
    }
    operationFactory_ = [](std::string_view url, std::optional<base::Dictionary> params, std::string_view method) {
        return NetvaneOperation::create(url, std::move(params), method);
    };
}

NetvaneEngine::~NetvaneEngine() = default;

void NetvaneEngine::registerOperationSubclass(OperationFactory factory) {
    base::assertMainThread();
    operationFactory_ = std::move(factory);
}

// Makes the operation and adds the engine's headers, but does not enqueue it; the caller sets its
// handlers first. Gives nullptr without a factory or when the factory makes nothing.
std::shared_ptr<NetvaneOperation> NetvaneEngine::operationWithURLString(std::string_view urlString,
                                                                        std::optional<base::Dictionary> params,
                                                                        std::string_view httpMethod) {
    base::assertMainThread();
    if (!operationFactory_) {
        return nullptr;
    }
    auto operation = operationFactory_(urlString, std::move(params), httpMethod);
    if (operation) {
        prepareHeaders(*operation);
    }
    return operation;
}

void NetvaneEngine::prepareHeaders(NetvaneOperation& operation) const {
    if (customHeaders_) {
        operation.addHeaders(*customHeaders_);
    }
}

void NetvaneEngine::enqueueOperation(const std::shared_ptr<NetvaneOperation>& operation, bool) {
    base::assertMainThread();
    if (!operation) {
        return;
    }
    // Nobody would receive the outcome, so no request is sent. Handlers must therefore be set
    // before enqueueing.
    if (!operation->hasLiveHandlers()) {
        operation->setState(NetvaneOperation::State::Finished); // as a queue starts and at once ends it
        return;
    }
    // The list is read without the mutex because it changes only on the main run loop, where this
    // runs.
    SharedQueue& queue = sharedQueue();
    if (std::find(queue.operations.begin(), queue.operations.end(), operation) != queue.operations.end()) {
        return; // already queued
    }
    // An equal operation that refuses the merge does not end the search; if none accepts, this one
    // gets its own transfer. A merged operation never enters the queue, so the count stays the
    // same.
    if (operation->isCacheable()) {
        for (const auto& queued : queue.operations) {
            if (queued->isEqual(*operation) && queued->mergeFrom(*operation)) {
                return; // one request answers both callers
            }
        }
    }
    // The transfer is tied to this queue, which the operation later tells of its outcome through
    // operationDidFinish.
    auto transfer = operation->makeTransfer(queue);
    size_t count = 0;
    {
        // Both lists grow under one lock, so no other thread sees the transfer waiting without its
        // operation.
        std::lock_guard lock(queue.mutex);
        queue.operations.push_back(operation);
        queue.waiting.push_back(std::move(transfer));
        count = queue.operations.size();
    }
    queue.startWaiting();
    queue.countChanged(count);
}

// Loads a picture through the shared queue. The operation is created directly, so neither the
// engine's factory nor its custom headers apply. After a merge, the returned operation is not the
// one in the queue.
std::shared_ptr<NetvaneOperation> NetvaneEngine::imageAtURL(std::optional<std::string_view> url,
                                                            ImageHandler completion) {
    base::assertMainThread();
    if (!url || url->empty()) {
        return nullptr;
    }
    auto operation = NetvaneOperation::create(*url);
    // The URL is copied because the caller's view may be gone when the picture arrives. On failure
    // the completion is not called.
    operation->onCompletion(
        [completion = std::move(completion), url = std::string(*url)](const std::shared_ptr<NetvaneOperation>& done) {
            if (completion) {
                completion(done->responseImage(), url, done->isCachedResponse());
            }
        },
        [](const net::Error&) {});
    enqueueOperation(operation);
    return operation;
}

int NetvaneEngine::reachabilityStatus() const {
    return net::Reachability::sharedInstance().reachabilityStatus();
}

bool NetvaneEngine::isReachable() const {
    return net::Reachability::sharedInstance().isReachable();
}

void NetvaneEngine::setReachabilityChangedHandler(ReachabilityChangedHandler handler) {
    base::assertMainThread();
    reachabilityChangedHandler_ = std::move(handler);
}

void NetvaneEngine::reachabilityChanged(int status) {
    base::assertMainThread();
    if (reachabilityChangedHandler_) {
        reachabilityChangedHandler_(status);
    }
}

// Counts waiting and running operations as well as those whose outcome is not delivered yet;
// merged ones are not counted.
size_t NetvaneEngine::currentOperationCount() {
    SharedQueue& queue = sharedQueue();
    std::lock_guard lock(queue.mutex);
    return queue.operations.size();
}

// The limit now in force, not the number of transfers running.
int NetvaneEngine::maxConcurrentOperationCount() {
    SharedQueue& queue = sharedQueue();
    std::lock_guard lock(queue.mutex);
    return queue.width;
}

// Works on a copy, because a cancelled operation leaves the queue's own list while the loop runs.
// The mutex is released before the loop, since operationDidFinish locks it.
void NetvaneEngine::cancelAllRequest() {
    base::assertMainThread();
    SharedQueue& queue = sharedQueue();
    std::vector<std::shared_ptr<NetvaneOperation>> operations;
    {
        std::lock_guard lock(queue.mutex);
        operations = queue.operations;
        queue.waiting.clear(); // none may start while the running ones are being stopped
    }
    for (const auto& operation : operations) {
        operation->cancelWithMergedHandlers();
    }
}

// The new source is first asked at the next count change, so the indicator's state stays as it was
// until then.
void NetvaneEngine::setNetworkIndicatorDisabledSource(std::function<bool()> source) {
    SharedQueue& queue = sharedQueue();
    std::lock_guard lock(queue.indicatorMutex);
    queue.indicatorDisabled = std::move(source);
}

bool NetvaneEngine::isNetworkActivityIndicatorVisible() {
    SharedQueue& queue = sharedQueue();
    std::lock_guard lock(queue.indicatorMutex);
    return queue.indicatorVisible;
}

void NetvaneEngine::setConnectionObserver(std::shared_ptr<NetvaneConnectionObserver> observer) {
    SharedQueue& queue = sharedQueue();
    std::lock_guard lock(queue.observerMutex);
    queue.connectionObserver = std::move(observer);
}

std::shared_ptr<NetvaneConnectionObserver> NetvaneEngine::connectionObserver() {
    SharedQueue& queue = sharedQueue();
    std::lock_guard lock(queue.observerMutex);
    return queue.connectionObserver;
}

// Operations can still be enqueued while held; their transfers wait in order until
// releaseTransfers.
void NetvaneEngine::holdTransfers() {
    base::assertMainThread();
    SharedQueue& queue = sharedQueue();
    std::lock_guard lock(queue.mutex);
    queue.held = true;
}

void NetvaneEngine::releaseTransfers() {
    base::assertMainThread();
    SharedQueue& queue = sharedQueue();
    {
        std::lock_guard lock(queue.mutex);
        queue.held = false;
    }
    queue.startWaiting();
}

// The hold is lifted before applyReachability, which ends by starting whatever waits. Queued
// operations are not cancelled.
void NetvaneEngine::resetForTesting() {
    SharedQueue& queue = sharedQueue();
    {
        std::lock_guard lock(queue.mutex);
        queue.held = false;
    }
    queue.applyReachability(net::Reachability::sharedInstance().currentReachabilityStatus());
    setConnectionObserver(nullptr);
}

// False when the time runs out, as it does while held transfers wait. Both conditions are needed:
// transferEnded lowers running before the next transfer is taken, so running can be 0 with work
// left. Idle does not mean that the outcomes have been delivered.
bool NetvaneEngine::waitUntilWorkersIdleForTesting(double realSeconds) {
    SharedQueue& queue = sharedQueue();
    std::unique_lock lock(queue.mutex);
    return queue.idle.wait_for(lock, std::chrono::duration<double>(realSeconds),
                               [&queue] { return queue.running == 0 && queue.waiting.empty(); });
}
