#pragma once
// Fetches the voice files of received chat messages for the chat voice queue: one download per element id,
// grouped by sender, a chosen sender's first. Each download ends with one
// "KSChatAudioFileDownloadNotificationNotification_<element id>" whose object is a base::Value dictionary
// {"elementId", "result"}.
// A failed download is reported and forgotten, not tried again; without a network every queued element is
// reported as failed at once.
//
// Main thread only (the engine reports there).

#include "KCCommon/Netvane/NetvaneEngine.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KSAudioDownloadQueue {
public:
    static constexpr std::string_view kDownloadNotificationPrefix = "KSChatAudioFileDownloadNotificationNotification_";
    static std::string downloadNotificationName(std::string_view elementId) {
        return std::string(kDownloadNotificationPrefix) + std::string(elementId);
    }

    static std::shared_ptr<KSAudioDownloadQueue> sharedInstance();
    // Forgets the queue, as a new process would.
    static void resetForTesting();

    KSAudioDownloadQueue();

    // Nothing when the element is queued or downloading already.
    void downloadAudioFile(std::string_view url, std::string_view savePath, std::string_view elementId,
                           int64_t fromUser);
    bool downloadingMsg(std::string_view elementId) const;
    void priorityUser(int64_t userId) { priorityUserId_ = userId; }
    void cancelPriority() { priorityUserId_ = 0; }
    // Forgets every download; those handed to the engine go on.
    void cancelAll();

private:
    struct Record {
        std::string url;
        std::string savePath;
        int64_t userId = 0;
        int retryCount = 0;
    };
    void download();
    std::optional<std::string> fetchNextMsg();
    void finish(const std::string& elementId, bool result);

    std::map<std::string, Record, std::less<>> msgMap_;
    // Senders in the order they were first asked for, each with its element ids in order.
    std::vector<std::pair<int64_t, std::vector<std::string>>> userMap_;
    int64_t priorityUserId_ = 0;
    std::shared_ptr<NetvaneEngine> networkEngine_;
    base::SequenceChecker sequence_;
};
