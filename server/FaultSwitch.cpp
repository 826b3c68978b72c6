/*
 * Keeps an ordered list of fault rules and a gate where stalled request threads block. failNext
 * appends a rule, take hands out its fault and uses up one hit, and stall holds the calling thread
 * until the release counter moves or stopping is set. One mutex guards all of this state, and one
 * condition variable wakes both the stalled threads and whoever waits for them to arrive.
 */
#include "server/FaultSwitch.h"

#include <algorithm>
#include <utility>

namespace server {

std::string FaultSwitch::normalisedMethod(std::string_view method) {
    std::string name(method);
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

void FaultSwitch::failNext(std::string_view method, Fault fault, int times) {
    if (times == 0)
        return;
    std::lock_guard lock(mutex_);
    // Any negative count is stored as kForever, the one value take does not count down.
    rules_.push_back(Rule{normalisedMethod(method), std::move(fault), times < 0 ? kForever : times});
}

void FaultSwitch::failNextRequests(Fault fault, int times) {
    // The empty method is the wildcard, which take matches for outer calls only.
    failNext({}, std::move(fault), times);
}

void FaultSwitch::clear() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

bool FaultSwitch::empty() const {
    std::lock_guard lock(mutex_);
    return rules_.empty();
}

std::optional<Fault> FaultSwitch::take(std::string_view method, bool innerCall) {
    std::string name = normalisedMethod(method);
    std::lock_guard lock(mutex_);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        bool matches = innerCall ? (it->method == name && it->fault.kind == Fault::ErrorCode)
                                 : (it->method.empty() || it->method == name);
        if (!matches)
            continue;
        // Copied before the erase below destroys the rule. With times 2, the first hit leaves 1
        // and the second reaches 0 and removes it.
        Fault fault = it->fault;
        if (it->remaining != kForever && --it->remaining == 0)
            rules_.erase(it);
        return fault;
    }
    return std::nullopt;
}

FaultSwitch::StallEnd FaultSwitch::stall() {
    std::unique_lock lock(mutex_);
    if (stopping_)
        return StallEnd::Stopped;
    // Noted before the lock is dropped for the observer: if a release then moves the counter from
    // 3 to 4, the wait sees the difference and ends at once.
    uint64_t releases = releases_;
    ++stalled_;
    changed_.notify_all();
    if (const auto observer = stallObserver_) {
        // Told without the lock: the observer may look at the switch. A release meanwhile is seen below.
        lock.unlock();
        observer();
        lock.lock();
    }
    // The release or the stop took this request off the count already.
    changed_.wait(lock, [&] { return stopping_ || releases_ != releases; });
    return stopping_ ? StallEnd::Stopped : StallEnd::Released;
}

void FaultSwitch::releaseStalled() {
    std::lock_guard lock(mutex_);
    // A counter rather than a flag, so a request that stalls later notes the new value and waits
    // for the next release.
    ++releases_;
    // At once, not as the released threads wake: a test that waits for the next stall must not see these.
    stalled_ = 0;
    changed_.notify_all();
}

bool FaultSwitch::waitForStalled(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return stalled_ >= count; });
}

void FaultSwitch::setStallObserver(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    stallObserver_ = std::move(observer);
}

size_t FaultSwitch::stalledCount() const {
    std::lock_guard lock(mutex_);
    return stalled_;
}

void FaultSwitch::setStopping(bool stopping) {
    std::lock_guard lock(mutex_);
    stopping_ = stopping;
    if (stopping) {
        stalled_ = 0;
    }
    changed_.notify_all();
}

} // namespace server
