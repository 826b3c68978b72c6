#pragma once
// The fault switches of the stand-in, shared by every listener thread. A rule names an API method (or any
// request) and how many requests it hits; the request that arrives takes the first rule that matches it.
// Stalled requests wait here until a test releases them or the server stops.
//
// Not for: refusing connections, which is a listener's state (StandInServer::refuseConnections).

#include "server/Fault.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace server {

class FaultSwitch {
public:
    static constexpr int kForever = -1;

    // method: an API method in either spelling ("user/getInfo" or "user.getInfo"); times: kForever until
    // clear(). Inner calls of a batch are reached only by ErrorCode rules that name their method.
    void failNext(std::string_view method, Fault fault, int times = 1);
    void failAlways(std::string_view method, Fault fault) { failNext(method, std::move(fault), kForever); }
    // The next requests whatever their method.
    void failNextRequests(Fault fault, int times = 1);
    void clear();
    bool empty() const;

    // The fault for one arriving request, consuming one use of its rule.
    std::optional<Fault> take(std::string_view method, bool innerCall = false);

    enum class StallEnd { Released, Stopped };
    // Blocks the calling request thread.
    StallEnd stall();
    // Lets every request stalled now go on; they leave the count at once.
    void releaseStalled();
    // Waits until at least count requests are stalled; false when the time-out passes first.
    bool waitForStalled(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The requests held and not yet released.
    size_t stalledCount() const;
    // Called on the request's thread each time a request stalls: a stall answers nothing, so a test waiting
    // on its run loop for it would not otherwise be woken.
    void setStallObserver(std::function<void()> observer);

    // While stopping, present and future stalls end at once.
    void setStopping(bool stopping);

    static std::string normalisedMethod(std::string_view method);

private:
    struct Rule {
        std::string method; // empty: any request
        Fault fault;
        int remaining;
    };

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Rule> rules_;
    std::function<void()> stallObserver_;
    size_t stalled_ = 0;
    uint64_t releases_ = 0;
    bool stopping_ = false;
};

} // namespace server
