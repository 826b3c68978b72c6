#pragma once
// The client's one source of the current position and of the places near it. A caller sets itself as the one
// delegate and asks: getLocCache reuses an answer younger than 300 s, updateLocation: one up to an hour old
// (or none when forced). Otherwise the position comes from the location manager's window and goes to
// "place/preLocate", whose reply (the first page of places, the position as the server has it, the site) is
// the location record. A fresh record while online is answered within the call; failures decided at once and
// a fresh record while offline 0.4 s later; the rest after the window and the call. Codes: 40001 offline,
// 40010 location off or refused, 40011 no fix (or nobody signed in), 100 an incomplete reply.
//
// It keeps the three saved records (current place, photo place, location) and takes in what a publish with a
// place tells it (KCPublishLocationCache, installed while the manager exists). Each reply's nearby-activity
// count goes to the main menu's nearby row.
//
// Main thread only.

#include "KCCommon/KCPublishLocationCache.h"
#include "KNClasses/Floors/Location/KCCurrentLocationPOICache.h"
#include "KNClasses/Floors/Location/KCLocationCache.h"
#include "KNClasses/Floors/Location/KCLocationManager.h"
#include "KNClasses/Floors/Location/KCPhotoLocationPOICache.h"
#include "KNClasses/Floors/Location/KCPreLocate.h"

#include "platform/base/PassKey.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KCError;

// Told on the main thread; a fresh record while online is told before the asking call returns.
class KCLBSCacheManagerDelegate {
public:
    virtual ~KCLBSCacheManagerDelegate() = default;
    virtual void preLocateFinished(const KCLocationCache& location) = 0;
    virtual void preLocateFailed(const KCError& error) = 0;
};

// The manager's news handed to functions: an owner hears it through a member of its own.
class KCLBSCacheAnswers final : public KCLBSCacheManagerDelegate {
public:
    using Finished = std::function<void(const KCLocationCache& location)>;
    using Failed = std::function<void(const KCError& error)>;
    KCLBSCacheAnswers(Finished finished, Failed failed) : finished_(std::move(finished)), failed_(std::move(failed)) {}
    void preLocateFinished(const KCLocationCache& location) override { finished_(location); }
    void preLocateFailed(const KCError& error) override { failed_(error); }

private:
    Finished finished_;
    Failed failed_;
};

class KCLBSCacheManager final : public KCPublishLocationCache,
                                public KCLocationManagerDelegate,
                                public std::enable_shared_from_this<KCLBSCacheManager> {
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
    // Posted with every answer, before the delegate hears it: the position (a KCLocationCache), or none and
    // the failure's "code". Waiters that cannot hold the one delegate listen to it.
    static constexpr std::string_view kLocatedNotification = "KCLBSCacheManagerLocated";
    static constexpr int64_t kOfflineCode = 40001;
    static constexpr int64_t kLocationOffCode = KCLocationManager::kDeniedCode;
    static constexpr int64_t kNoPositionCode = KCLocationManager::kNoFixCode;
    static constexpr int64_t kIncompleteReplyCode = 100;
    static constexpr std::string_view kIncompleteReplyMessage = "系统定位失败";
    static constexpr double kFreshSeconds = 300;
    static constexpr double kReuseSeconds = 3600;
    static constexpr double kAnswerDelay = 0.4;
    // Reuses a record younger than 300 s.
    void getLocCache();
    // Forced: always locates; else reuses a record up to an hour old. Offline it fails even with a record.
    void updateLocation(bool force);
    // Keeps the location manager's updates running (a start then answers with the last fix at once); false
    // also stops them.
    void setKeepLocOpening(bool keep);
    bool keepLocOpening() const { return locManager_->keepOpening(); }
    bool isLocationServicesEnabled() const { return KCLocationManager::isLocationServicesEnabled(); }
    std::optional<device::Location> currentSystemLocation() const { return locManager_->currentLoc(); }
    const std::shared_ptr<KCLocationManager>& locManager() const { return locManager_; }
    const std::shared_ptr<KCPreLocate>& request() const { return request_; }
    // Metres between two points given in millionths of a degree.
    static double distanceFromLatAndLng(double srcLat, double srcLng, double tagLat, double tagLng);

    // A "place/preLocate" reply into the location record, saved.
    void updateLocCache(const base::Value& reply);
    // A place page ("pid", "poi_name", "address") becomes the current-location place at the record's position.
    void dealPOIPageDataResponse(const base::Dictionary& page);
    // The request's answer: a complete reply fills the record and is told, then its nearby-activity count goes
    // to the menu; an incomplete one fails with 100 and leaves the record alone.
    void preLocateReplied(const base::Value& reply);
    // The location manager's report.
    void KCLocMgrNewLocation(const KCLocationReport& report) override;

    // Replace the record and save it.
    void saveCurrentLocationPOICache(std::shared_ptr<KCCurrentLocationPOICache> cache);
    void savePhotoLocationPOICache(std::shared_ptr<KCPhotoLocationPOICache> cache);
    void saveLocationCache(std::shared_ptr<KCLocationCache> cache);

private:
    std::shared_ptr<KCCurrentLocationPOICache> curLocPOICache_;
    std::shared_ptr<KCPhotoLocationPOICache> photoLocPOICache_;
    std::shared_ptr<KCLocationCache> locCache_;
    std::weak_ptr<KCLBSCacheManagerDelegate> delegate_;
    std::shared_ptr<KCLocationManager> locManager_;
    std::shared_ptr<KCPreLocate> request_;

    void attach();
    // The record's age in seconds, or nothing without a time stamp.
    std::optional<double> cacheAge() const;
    void preLocateFinishedAfter();
    void preLocateFailedAfter(const KCError& error);
    void preLocateCallFailed(const KCError& error);
    // The answers, the notification first.
    void tellFinished();
    void tellFailed(const KCError& error);
    void postNearbyTip(const base::Value& count);
    base::SequenceChecker sequence_;
};
