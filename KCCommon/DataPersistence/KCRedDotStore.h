#pragma once
// The signed-in member's red-dot sets: per source (chat, notices, tips, friend requests, and further numbers
// as further sets) the texts that each stand for one new thing, kept as a keyed archive of an array in the
// member's file "kRedDotValueData_<type>". Every change is announced with "navRedDotNotification".
//
// Not for: unread counters (KCUserCounters) or the notice lists the dots stand for (KCNoticeStore).
//
// Any thread. The single-value changes are queued on the store's own serial queue and return at once; the
// array form runs on the caller's thread. Every read-modify-write of a set takes the red-dot lock, so updates
// never interleave. The notification is posted on the thread that made the change, outside the lock.

#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// Posted at every change of a red-dot set. Object: a std::shared_ptr<std::string> holding kMessageRedDot for
// the notice, tips and friend-request sets, kChatRedDot for the others.
inline constexpr std::string_view kNavRedDotNotification = "navRedDotNotification";
inline constexpr std::string_view kMessageRedDot = "kMessageRedDot";
inline constexpr std::string_view kChatRedDot = "kChatRedDot";

class KCRedDotStore : public std::enable_shared_from_this<KCRedDotStore> {
public:
    // Red-dot sources. Other numbers are further sets of their own.
    enum RedDotSourceType : int { kRedDotChat = 0, kRedDotReplyMessage = 1, kRedDotTips = 2, kRedDotFriendRequest = 3 };

    KCRedDotStore();

    // The stored set; null when there is none or it does not read.
    base::Value getRedDotValueArray(int type);
    // Queued; return at once. An empty value does nothing.
    void addRedDotValue(const std::string& value, int type);
    void removeRedDotValue(const std::string& value, int type);
    void removeAllRedDotValue(int type);
    // Runs at once.
    void addRedDotValueWithArray(const base::Array& values, int type);
    void postNotificationToShowRedDot(int type);
    // Values in the set; 0 without one.
    int64_t count(int type);

    // For tests: waits until the changes queued so far have run.
    void drainForTesting();

private:
    using File = std::optional<std::filesystem::path>;
    // The file of the member signed in when the change was asked for, whenever the queue gets to it.
    static File fileOf(int type);
    // On queue_.
    void addQueued(const File& file, const std::string& value, int type);
    void removeQueued(const File& file, const std::string& value, int type);
    void removeAllQueued(const File& file, int type);

    std::mutex mutex_;
    base::DispatchQueue queue_;
    base::SequenceChecker queueSequence_;
};
