#pragma once
// The base of everything that sends HTTP requests. All engines share one process-wide operation queue: it
// hands the transfers of NetvaneOperations to the process's one network thread (net::NetworkThread, one
// libcurl multi handle), at most 6 running at a time on Wi-Fi and 2 on mobile data (the width follows
// net::Reachability; without a network it keeps its last value); no thread waits on a transfer. Engines are used,
// and operations enqueued and cancelled, on the main run loop, where results reach the operations' handlers;
// the counts, the width and the reachability may be read from any thread.
//
// Equal GET operations (same method and unique identifier) are merged: an equal one enqueued while the first
// is still queued or running adds its handlers to the first, so one request answers both callers.
//
// An engine made with a host name watches reachability and reports changes to reachabilityChangedHandler;
// one made with the plain constructor (the API request classes derive from it) only enqueues.
//
// The queue posts kNetvaneEngineOperationCountChanged (userInfo {"count": n}) on the main thread whenever
// the number of queued and running operations changes, and keeps the network-activity indicator flag.
//
// The engine knows nothing of the API above it: what that layer wants to hear of every connection (its host
// failover counts failures) it learns through the connection observer it installs.

#include "KCCommon/Netvane/NetvaneOperation.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kNetvaneEngineOperationCountChanged = "kNetvaneEngineOperationCountChanged";

// Hears how each operation's connection ended, on the main run loop, after the operation's handlers ran. A
// cancelled operation reports nothing.
class NetvaneConnectionObserver {
public:
    virtual ~NetvaneConnectionObserver() = default;
    // A response arrived, whatever its HTTP status.
    virtual void loadCompleted() = 0;
    // No response: a time-out, a refused or lost connection, an upload file that cannot be read.
    virtual void connectionFailed(const net::Error& error) = 0;
};

class NetvaneEngine : public std::enable_shared_from_this<NetvaneEngine> {
public:
    static constexpr int kWiFiWidth = 6;
    static constexpr int kWWANWidth = 2;

    using OperationFactory = std::function<std::shared_ptr<NetvaneOperation>(
        std::string_view urlString, std::optional<base::Dictionary> params, std::string_view httpMethod)>;
    using ReachabilityChangedHandler = std::function<void(int status)>;

    // The plain engine: no reachability handler, no custom headers, no operation factory.
    NetvaneEngine();
    // initWithHostName:apiPath:customHeaderFields:. With a host name the engine reports reachability
    // changes. Headers: the given ones, with "User-Agent" set to "<app name>/<version>" when they lack one;
    // no headers when none are given.
    explicit NetvaneEngine(std::optional<std::string> hostName, std::optional<std::string> apiPath = std::nullopt,
                           std::optional<base::Dictionary> customHeaderFields = std::nullopt);
    virtual ~NetvaneEngine();
    NetvaneEngine(const NetvaneEngine&) = delete;
    NetvaneEngine& operator=(const NetvaneEngine&) = delete;

    // The operation class of the factory: a function that creates one (NetvaneOperation by default).
    void registerOperationSubclass(OperationFactory factory);
    // A new operation with the engine's custom headers; nullptr for a plain engine.
    std::shared_ptr<NetvaneOperation> operationWithURLString(std::string_view urlString,
                                                             std::optional<base::Dictionary> params = std::nullopt,
                                                             std::string_view httpMethod = "GET");
    void prepareHeaders(NetvaneOperation& operation) const;

    // Queues the operation and returns at once. An equal GET already queued or running takes over its
    // handlers instead (forceReload has no effect).
    void enqueueOperation(const std::shared_ptr<NetvaneOperation>& operation, bool forceReload = false);

    // A GET of the picture at the URL, enqueued; the handler gets the decoded picture (nullptr when the body
    // is none), the URL and false (nothing is cached). Nothing for an empty URL. Errors are ignored.
    using ImageHandler = std::function<void(gfx::ImagePtr image, const std::string& url, bool isCached)>;
    std::shared_ptr<NetvaneOperation> imageAtURL(std::optional<std::string_view> url, ImageHandler completion);

    const std::optional<base::Dictionary>& customHeaders() const { return customHeaders_; }
    const std::optional<std::string>& apiPath() const { return apiPath_; }

    // 2 Wi-Fi, 1 mobile data, 0 none.
    int reachabilityStatus() const;
    bool isReachable() const;
    // Called on the main thread after each reachability change (engines made with a host name only).
    void setReachabilityChangedHandler(ReachabilityChangedHandler handler);

    // Operations queued or running in the shared queue.
    static size_t currentOperationCount();
    // The shared queue's width.
    static int maxConcurrentOperationCount();
    // Cancels every queued and running operation of every engine; none of their handlers runs afterwards.
    static void cancelAllRequest();
    // While held, queued transfers wait (in order, their time-outs not started) and none starts, so none
    // opens the HTTP library: the program holds them until its first frame shows. Main run loop.
    static void holdTransfers();
    static void releaseTransfers();

    // The application delegate's isDisableNetWorkIndicator; the shell installs it (unset reads as false).
    static void setNetworkIndicatorDisabledSource(std::function<bool()> source);
    // Whether the status bar's network-activity indicator shows: operations queued and not disabled.
    static bool isNetworkActivityIndicatorVisible();

    // The one observer of every operation's connection; nullptr (the default) reports to nobody.
    static void setConnectionObserver(std::shared_ptr<NetvaneConnectionObserver> observer);
    static std::shared_ptr<NetvaneConnectionObserver> connectionObserver();

    // For tests: the width as the network is now (a test may have changed it without a notice) and no
    // connection observer.
    static void resetForTesting();
    // For tests: waits (real time, bounded) until no transfer runs or waits; false on time-out.
    static bool waitUntilWorkersIdleForTesting(double realSeconds = 10.0);

private:
    struct SharedQueue;
    static SharedQueue& sharedQueue();

    void reachabilityChanged(int status);

    std::optional<std::string> apiPath_;
    std::optional<base::Dictionary> customHeaders_;
    OperationFactory operationFactory_;
    ReachabilityChangedHandler reachabilityChangedHandler_;
    base::ObserverToken reachabilityObserver_;
};
