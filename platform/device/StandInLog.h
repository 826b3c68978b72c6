#pragma once
// What the client asked of a device stand-in, one line per request ("badge 3", "open kelvor://profile"), so
// tests can assert on it. Thread-safe.

#include <mutex>
#include <string>
#include <vector>

namespace device {

class StandInLog {
public:
    void append(std::string line);
    std::vector<std::string> entries() const;
    bool contains(const std::string& line) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

} // namespace device
