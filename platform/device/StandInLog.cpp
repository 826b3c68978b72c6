/*
 * Keeps the lines in the order they were added, behind one mutex, and hands out copies.
 */
#include "platform/device/StandInLog.h"

#include "platform/base/Log.h"

#include <algorithm>

namespace device {

void StandInLog::append(std::string line) {
    // Written before the line is moved into the list, and before locking, so the mutex covers only
    // the list.
    base::log(base::LogLevel::Debug, "device: " + line);
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(line));
}

std::vector<std::string> StandInLog::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

bool StandInLog::contains(const std::string& line) const {
    std::lock_guard lock(mutex_);
    return std::find(entries_.begin(), entries_.end(), line) != entries_.end();
}

void StandInLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

} // namespace device
