#pragma once
// The client's one source of the current position and of the places near it. It keeps the three
// saved records and takes in what a publish with a place tells it: after a check-in or report, the place id
// of the reply becomes the current-location place (or, for a photo with a position of its own, the photo
// place), and the location cache counts as fresh again. It is the location cache of the publish posts
// (KCPublishLocationCache), installed while the manager exists.
//
// It does not ask "place/preLocate": the position it answers its delegate with is the saved location record
// while it is younger than 300 s, else the device's position, which becomes the record. It reports a failure
// only when it has one: location switched off or refused (40010), or no position to be had (40011).
//
// Main thread only.

#include "KCCommon/KCPublishLocationCache.h"
#include "KNClasses/Location/KCCurrentLocationPOICache.h"
#include "KNClasses/Location/KCLocationCache.h"
#include "KNClasses/Location/KCPhotoLocationPOICache.h"

#include "platform/base/PassKey.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KCError;

// Told on the main thread, after getLocCache returned.
class KCLBSCacheManagerDelegate {
public:
    virtual ~KCLBSCacheManagerDelegate() = default;
    virtual void preLocateFinished(const KCLocationCache& location) = 0;
    virtual void preLocateFailed(const KCError& error) = 0;
};

class KCLBSCacheManager final : public KCPublishLocationCache, public std::enable_shared_from_this<KCLBSCacheManager> {
public:
    explicit KCLBSCacheManager(base::PassKey<KCLBSCacheManager>);

    // Made on first use with the records saved in the user defaults (for this client version).
    static std::shared_ptr<KCLBSCacheManager> sharedInstance();
    // Sign-out: the manager is dropped; the next sharedInstance() reads the saved records again.
    static void destory();
    // Between tests, registered with the shared instance: forgets it like destory().
    static void resetForTesting() { destory(); }

    // The post's reply (nothing before it has one): a reply without "error_code" that names a place id moves
    // that place into the current-location or photo place, with the name, address and position the post sent.
    void dealPublisherDataResponse(const NetvaneOperation& post, const base::Dictionary& postData, bool isPostPhoto,
                                   bool havePhotoLoc) override;

    const std::shared_ptr<KCCurrentLocationPOICache>& curLocPOICache() const { return curLocPOICache_; }
    const std::shared_ptr<KCPhotoLocationPOICache>& photoLocPOICache() const { return photoLocPOICache_; }
    const std::shared_ptr<KCLocationCache>& locCache() const { return locCache_; }

    // --- Locating
    void setDelegate(std::weak_ptr<KCLBSCacheManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<KCLBSCacheManagerDelegate> delegate() const { return delegate_.lock(); }
    // Answers the delegate from the main loop: the fresh saved position, else the device's, else the failure.
    void getLocCache();
    // Posted with every answer, before the delegate hears it: the position (a KCLocationCache), or none and
    // the failure's "code". Waiters that cannot hold the one delegate listen to it.
    static constexpr std::string_view kLocatedNotification = "KCLBSCacheManagerLocated";
    static constexpr int64_t kNoPositionCode = 40011;
    static constexpr double kFreshSeconds = 300;
    // False stops the updates a locating screen asked for.
    void setKeepLocOpening(bool keep) { keepLocOpening_ = keep; }
    bool keepLocOpening() const { return keepLocOpening_; }
    // Metres between two points given in millionths of a degree.
    static double distanceFromLatAndLng(double srcLat, double srcLng, double tagLat, double tagLng);

    // Replace the record and save it.
    void saveCurrentLocationPOICache(std::shared_ptr<KCCurrentLocationPOICache> cache);
    void savePhotoLocationPOICache(std::shared_ptr<KCPhotoLocationPOICache> cache);
    void saveLocationCache(std::shared_ptr<KCLocationCache> cache);

private:
    std::shared_ptr<KCCurrentLocationPOICache> curLocPOICache_;
    std::shared_ptr<KCPhotoLocationPOICache> photoLocPOICache_;
    std::shared_ptr<KCLocationCache> locCache_;
    std::weak_ptr<KCLBSCacheManagerDelegate> delegate_;
    bool keepLocOpening_ = false;
    struct Locating;
    std::shared_ptr<Locating> locating_;
    void located(const std::optional<KCLocationCache>& position, int64_t failure);
};
