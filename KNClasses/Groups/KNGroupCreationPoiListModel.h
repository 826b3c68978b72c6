#pragma once
// Where a new group is: the member's position for the creation flow, the pages of places around it (or of a
// keyword search) from "lbsgroup/placePoiList4Group", and the place that leaves the list when one is chosen.
// Positions travel in millionths of a degree.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNPageModel.h"
#include "KNClasses/Floors/Location/KCLocationCache.h"
#include "KNClasses/Floors/Location/KCLocationManager.h"

#include "KCCommon/KCError.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A place for a new group: from the server's list, or named by the member (no pid until the server made it).
struct KNGroupPlacePoiItem {
    std::optional<std::string> pid;
    std::string poiName;
    std::string address;
    // Millionths of a degree; nothing when the place came without them.
    std::optional<int64_t> latitude;
    std::optional<int64_t> longitude;

    // Nothing for a value that is no dictionary.
    static std::shared_ptr<KNGroupPlacePoiItem> initWithDictionary(const base::Value& dictionary);
    // One line a field, the position in degrees.
    std::string description() const;
};
using KNGroupPlacePoiItemPtr = std::shared_ptr<KNGroupPlacePoiItem>;

// Pages of 20 places; every load asks within 100 metres with "d" 0 whatever the caller put in the query.
// Each page is appended to the rows; a first-page load may page again (the screen empties the rows itself).
class KNGroupCreationPoiListModel final : public KNPageModel {
public:
    static constexpr std::string_view kMethod = "lbsgroup/placePoiList4Group";
    static constexpr int32_t kPlacePageSize = 20;
    static constexpr int64_t kRadius = 100;

    static std::shared_ptr<KNGroupCreationPoiListModel> create() {
        return std::make_shared<KNGroupCreationPoiListModel>();
    }
    KNGroupCreationPoiListModel();

    void load(bool more) override;
    void didStartLoad() override;
    void didFinishLoad(const base::Value& reply) override;

private:
    base::SequenceChecker sequence_;
};

class KNGroupCreationLocateManagerDelegate {
public:
    virtual ~KNGroupCreationLocateManagerDelegate() = default;
    virtual void GroupCreationLocateFailed(const KCError& error) { (void)error; }
    virtual void GroupCreationLocateSuccessed(int64_t latitude, int64_t longitude) { (void)latitude, (void)longitude; }
    virtual void GroupCreationGetPoiListSuccess(const base::Value& places) { (void)places; }
    virtual void GroupCreationGetPoiListFailed(const KCError& error) { (void)error; }
};

// The member's position: the stored location cache while it is under 300 s old, else a fix of the location
// manager's window. Answers go to the last delegate set, held weakly so that a screen gone hears nothing.
class KNGroupCreationLocateManager final : public KCLocationManagerDelegate,
                                           public std::enable_shared_from_this<KNGroupCreationLocateManager> {
public:
    static constexpr int64_t kOfflineCode = 40001;
    static constexpr double kFreshSeconds = 300;
    static constexpr int64_t kAroundRadius = 1000;

    static std::shared_ptr<KNGroupCreationLocateManager> sharedInstance();
    // The next sharedInstance() reads the stored cache again.
    static void resetForTesting();
    KNGroupCreationLocateManager();

    void setDelegate(std::weak_ptr<KNGroupCreationLocateManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<KNGroupCreationLocateManagerDelegate> delegate() const { return delegate_.lock(); }

    // The position goes to the delegate.
    void getLocation();
    // The position goes on into the manager's own place request.
    void getLocateAndPoiList();
    void getPoiList(int64_t latitude, int64_t longitude, bool realLatLongitude);

    void KCLocMgrNewLocation(const KCLocationReport& report) override;

    bool downloadPoiList() const { return downloadPoiList_; }
    const std::shared_ptr<KCLocationCache>& locCache() const { return locCache_; }
    const std::shared_ptr<KCLocationManager>& locationManager() const { return locationManager_; }
    // Whole seconds toward zero, a stamp in the future counting by its distance.
    static bool isRecent(const KCLocationCache& cache, base::Date now);
    // Degrees times a million, toward zero.
    static int64_t micro(double degrees);

private:
    void getLocateAndDownloadPoiList();
    void located(int64_t latitude, int64_t longitude, bool fresh);
    void fail(const KCError& error);

    bool downloadPoiList_ = false;
    std::weak_ptr<KNGroupCreationLocateManagerDelegate> delegate_;
    std::shared_ptr<KCLocationManager> locationManager_;
    std::shared_ptr<KCLocationCache> locCache_;
};
