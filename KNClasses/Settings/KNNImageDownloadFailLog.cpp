/*
 * Keeps a bounded list of failed downloads in memory: addLogWithError filters and appends, and
 * entries hands out a copy taken under the same lock.
 */
#include "KNClasses/Settings/KNNImageDownloadFailLog.h"

#include "platform/base/NoDestructor.h"

KNNImageDownloadFailLog& KNNImageDownloadFailLog::sharedInstance() {
    static base::NoDestructor<KNNImageDownloadFailLog> log;
    return *log;
}

void KNNImageDownloadFailLog::addLogWithError(const net::Error& error, std::string_view url, double receivedLength) {
    if (error.domain() != net::kURLErrorDomain) {
        return;
    }
    const bool timedOut = error.isURLError(net::URLErrorCode::TimedOut);
    // Codes 400 and 599 are kept, 399 and 600 are not.
    const bool httpStatus = error.code() >= 400 && error.code() < 600;
    if (!timedOut && !httpStatus) {
        return;
    }
    Entry entry;
    const auto failing = error.userInfo()[net::kErrorFailingURLStringKey].asString();
    // The address in the error wins; the caller's is only the fallback.
    entry.url = failing ? std::string(*failing) : std::string(url);
    entry.code = error.code();
    entry.receivedLength = receivedLength;
    std::lock_guard hold(lock_);
    // Dropping the front entry first keeps the size at the limit: with 100 held, the next one
    // pushes out the oldest.
    if (entries_.size() == kMaxEntries) {
        entries_.erase(entries_.begin());
    }
    entries_.push_back(std::move(entry));
}

std::vector<KNNImageDownloadFailLog::Entry> KNNImageDownloadFailLog::entries() const {
    std::lock_guard hold(lock_);
    return entries_;
}

void KNNImageDownloadFailLog::resetForTesting() {
    std::lock_guard hold(lock_);
    entries_.clear();
}
