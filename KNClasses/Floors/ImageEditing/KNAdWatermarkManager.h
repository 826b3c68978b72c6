#pragma once
// The advert watermarks the server hands out for the watermark editor: asked for at most once a calendar day
// ("ads/getWatermark"), their pictures downloaded, and the list kept in one archive (Documents/watermark/
// watermark, shared by every member of the phone, written whole or not at all) whose date is that of the last
// finished refresh. The editor takes the cached items still valid (through their last day) each time it opens
// and starts a refresh for the next opening.
//
// fetchAdWatermarkItems and getCachedAdWatermarkItems on any thread; the reply and the downloads are handled
// on the main thread.

#include "KNClasses/Floors/ImageEditing/KNAdWatermarkItem.h"

#include "core/Picwell/KVBatchImageManager.h"
#include "platform/base/SequenceChecker.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

class KCBaseRequest;

class KNAdWatermarkManager : public KVBatchImageManagerDelegate,
                             public std::enable_shared_from_this<KNAdWatermarkManager> {
public:
    using Items = std::vector<std::shared_ptr<KNAdWatermarkItem>>;
    static constexpr std::string_view kMethod = "ads/getWatermark";
    static constexpr std::string_view kAdzoneId = "100000000113";
    static constexpr double kValidAfterEndDay = 86400;

    static std::shared_ptr<KNAdWatermarkManager> sharedManager();
    static std::filesystem::path cacheFile();

    // A refresh in the background when one is due; returns at once.
    void fetchAdWatermarkItems();
    // The cached items still valid, in page order; nothing without a cache, none from a damaged one.
    std::optional<Items> getCachedAdWatermarkItems() const;
    // Those whose last day has not ended, in the same order.
    static Items filterValidWatermarkItems(const Items& items);
    // Not while a refresh runs; with no cache, or one written on another calendar day.
    bool isFetchAdWatermarkItemsNeeded() const;
    bool networking() const { return networking_; }

    // The batch of pictures has answered: the items with a picture are written.
    void loadAllImage() override;

    // Tests: a fresh manager (the running refresh is forgotten).
    static void resetForTesting();

private:
    void fetchAdWatermarkItemsAsync();
    void sendRequest();
    void takeReply(const base::Value& reply);
    void persistenceAdWatermarkItems();

    std::atomic<bool> networking_{false};
    std::mutex itemsMutex_;
    Items adWatermarkItems_;
    std::shared_ptr<KVBatchImageManager> batchImageManager_;
    std::vector<PicwellManager::DelegatePtr> receivers_;
    std::shared_ptr<KCBaseRequest> request_;
    base::SequenceChecker sequence_;
};
