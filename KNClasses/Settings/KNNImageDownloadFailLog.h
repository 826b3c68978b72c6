#pragma once
// The failed picture downloads worth reporting: time-outs and HTTP error statuses, each with its address and
// the bytes that had arrived. Other failures (a cancel, no network, a refused host) say nothing about the
// picture servers and are left out. The newest entries are kept, at most kMaxEntries.
//
// Any thread.

#include "platform/net/Error.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class KNNImageDownloadFailLog {
public:
    static constexpr size_t kMaxEntries = 100;
    struct Entry {
        std::string url;
        int64_t code = 0;
        double receivedLength = 0;
    };

    static KNNImageDownloadFailLog& sharedInstance();

    // The address and received length come from the error's details when it carries them.
    void addLogWithError(const net::Error& error, std::string_view url = {}, double receivedLength = 0);
    std::vector<Entry> entries() const;
    void resetForTesting();

private:
    mutable std::mutex lock_;
    std::vector<Entry> entries_;
};
