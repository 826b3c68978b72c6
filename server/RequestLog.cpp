/*
 * Records received requests in a bounded queue under one mutex. append() numbers an entry and
 * wakes waiting threads, and update() uses that number later to fill in the same entry. Readers
 * get copies, so later changes do not reach them.
 */
#include "server/RequestLog.h"

#include "server/FaultSwitch.h"

#include <strings.h>

namespace server {

std::string ReceivedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0)
            return value;
    return {};
}

uint64_t RequestLog::append(ReceivedRequest request) {
    std::lock_guard lock(mutex_);
    request.sequence = next_++;
    if (entries_.size() >= kMaxEntries)
        entries_.pop_front();
    entries_.push_back(std::move(request));
    // Wakes all waiters, as each may be waiting for a different count.
    arrived_.notify_all();
    return entries_.back().sequence;
}

// The change runs under the lock, so it must not call back into this log.
void RequestLog::update(uint64_t sequence, const std::function<void(ReceivedRequest&)>& change) {
    std::lock_guard lock(mutex_);
    if (entries_.empty() || sequence < entries_.front().sequence)
        return;
    // Numbers in the queue have no gaps, so the distance from the front is the index: with 40 in
    // front, 42 is at index 2. An entry already dropped has a lower number than the front and was
    // turned away above.
    size_t index = sequence - entries_.front().sequence;
    if (index < entries_.size())
        change(entries_[index]);
}

std::vector<ReceivedRequest> RequestLog::all() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

std::vector<ReceivedRequest> RequestLog::forMethod(std::string_view method) const {
    std::string name = FaultSwitch::normalisedMethod(method);
    std::lock_guard lock(mutex_);
    std::vector<ReceivedRequest> found;
    for (const auto& entry : entries_)
        if (entry.method == name)
            found.push_back(entry);
    return found;
}

std::optional<ReceivedRequest> RequestLog::last(std::string_view method) const {
    std::string name = FaultSwitch::normalisedMethod(method);
    std::lock_guard lock(mutex_);
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (name.empty() || it->method == name)
            return *it;
    return std::nullopt;
}

size_t RequestLog::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

uint64_t RequestLog::received() const {
    std::lock_guard lock(mutex_);
    return next_;
}

void RequestLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

bool RequestLog::waitForReceived(uint64_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Tests the running total, not the queue's size, so dropped or cleared entries still count,
    // and a count already reached returns at once.
    return arrived_.wait_for(lock, timeout, [&] { return next_ >= count; });
}

} // namespace server
