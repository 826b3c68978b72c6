#pragma once
// A per-owner download queue of feed voices into the voice cache's feed folder. Each URL is fetched once; a
// chosen owner's voices go first. A finished download posts "ugcAudioFileDownLoadSuccessNotification<md5 of
// the URL>" with {"url", "audioId", "ownerId", "result"}, and on success also
// "ugcAudioFileBeginDownLoadingNotification" with {"url", "ownerId", "audioId", "userId", "sourcetype"}. Objects
// are base::Value dictionaries.
//
// Main thread only (the engine reports there).

#include "KCCommon/Netvane/NetvaneEngine.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNNAudioDownLoadManager {
public:
    static constexpr std::string_view kDownLoadSuccessPrefix = "ugcAudioFileDownLoadSuccessNotification";

    static std::shared_ptr<KNNAudioDownLoadManager> sharedInstance();
    static void resetForTesting();

    KNNAudioDownLoadManager();
    ~KNNAudioDownLoadManager();

    // Ignored for a URL already recorded.
    void downloadAudioFile(const std::string& url, const std::string& savePath, int64_t ownerId, int64_t userId,
                           int64_t audioId, int type);
    bool isDownloadingAudioFile(std::string_view url) const;
    void priorityOwner(int64_t ownerId) { priorityOwnerId_ = ownerId; }
    void cancelPriority() { priorityOwnerId_ = 0; }
    // A request already sent goes on; its end is then not reported.
    void cancel(int64_t ownerId, const std::string& url);
    void cancelAll();

private:
    void download();
    std::optional<std::string> fetchNextAudio();
    void finished(const std::string& url, const std::optional<base::Bytes>& body);

    std::map<std::string, base::Value, std::less<>> audioMap_;
    // Owners in the order they first asked, each with its waiting URLs in order.
    std::vector<std::pair<int64_t, std::vector<std::string>>> ownerMap_;
    int64_t priorityOwnerId_ = 0;
    std::shared_ptr<NetvaneEngine> engine_;
    base::SequenceChecker sequence_;
};
