#pragma once
// The signed-in member's unread counters (notices, tips, friend requests), the icon badge made from them and
// the unread chat messages, the birthday-reminder flag, and the small per-member lists that remember choices
// and one-time events: discussion groups whose member names are shown, strangers already warned about,
// public accounts activated, system messages already counted. All live in the user defaults under the key
// text followed by the member's id.
//
// Not for: red-dot sets (KCRedDotStore).
//
// Any thread: the main thread and the notice download's queue both count. Every read-modify-write of an
// entry takes the counters' lock, so no addition is lost; the copy of the system-message keys has its own.

#include "KCCommon/DataPersistence/KCMemoryCopy.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class KCUserCounters {
public:
    static constexpr int64_t kMaxBadgeNumber = 99;

    // Counts of unread things are never below 0.
    void setUnreadReplyMessageNumber(int64_t number, bool needAdd);
    void setUnreadTipSNumber(int64_t number, bool needAdd);
    void setUnreadFriendRequestNumber(int64_t number, bool needAdd);
    // Adds to the three at once, in one write to the file; a zero leaves its counter as it is.
    void addUnreadNotices(int64_t replies, int64_t tips, int64_t friendRequests);
    int64_t getUnreadReplyMessageNumber();
    int64_t getUnreadTipsNumber();
    int64_t getUnreadFriendRequestNumber();
    int64_t getUnreadReplyAndFriendRequestNumber();
    // Unread notices, friend requests and chat messages, at most kMaxBadgeNumber.
    int64_t getAppIconBadgeNumber();
    void setBirReminderTag(bool tag);
    bool getBirReminderTag();

    void updateOpenNameDisplay(int64_t groupId, bool isOn);
    bool getNameDisplayStatus(int64_t groupId);
    void addForbidStrangerToast(int64_t userId);
    bool getForbidStrangerToastStatus(int64_t userId);
    void updatePublicAccountActivationStatus(const std::optional<std::string>& accountId, bool activated);
    bool getPublicAccountActivationStatus(const std::optional<std::string>& accountId);
    void addMsgKey(std::string_view key);
    bool isNewSystemMsg(std::string_view key);
    void clearSystemMsgKeyListCache();

private:
    struct CounterChange {
        std::string_view key;
        int64_t number;
    };
    // Sets or adds to each counter, then writes the defaults once (counters must outlive a crash).
    void setCounters(std::span<const CounterChange> changes, bool needAdd);
    int64_t getCounter(std::string_view key);
    // Reads the member's entry, lets `change` alter it and stores it, under the lock.
    void updateUserEntry(std::string_view key, const std::function<void(base::Value& stored)>& change);

    std::mutex mutex_;
    KCMemoryCopy systemMsgKeyList_;
};
