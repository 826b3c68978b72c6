#pragma once
// The publisher strip's place: the row with the place found for the member's position or for the picked
// photo's, the spinner while it is looked for, the failure that a tap retries, and the place list that
// replaces the found place with a chosen one.
//
// Main thread only.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Location/KNPoiList.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNPublisherBottomBarPlace final : public KNPoiListDelegate,
                                        public KCLBSCacheManagerDelegate,
                                        public KVAlertViewDelegate,
                                        public std::enable_shared_from_this<KNPublisherBottomBarPlace> {
public:
    // Whether the member wants the place attached: the location button's last state.
    static constexpr std::string_view kPublishLocationStateKey = "publishlocationstate";
    static constexpr std::string_view kLocatingText = "正在定位...";
    static constexpr std::string_view kLocateFailedText = "定位失败";
    static constexpr double kSamePlaceDistance = 20;
    static constexpr double kPhotoPlaceDistance = 500;
    static constexpr int kLocationAlertTag = 1001;
    static constexpr int kPlaceNameTag = 10001;
    static constexpr int kPlaceArrowTag = 10002;
    static constexpr int kPlacePlateTag = 10011;
    static constexpr int kPlaceIconTag = 10012;
    static constexpr int kPlaceSpinnerTag = 10013;

    // What the place tells the strip that holds it.
    struct Events {
        // The row changed size.
        std::function<void()> relayout;
        // A place was attached: the location button shows it.
        std::function<void()> attached;
        // The place list was answered, with a place or without.
        std::function<void()> listAnswered;
        // The strip's one alert slot: an earlier alert goes without answering.
        std::function<void(const std::shared_ptr<KVAlertView>&)> showAlert;
    };

    explicit KNPublisherBottomBarPlace(Events events) : events_(std::move(events)) {}

    // The row, hidden until a place is wanted.
    void build();
    const std::shared_ptr<ui::View>& locationView() const { return locationView_; }
    const std::shared_ptr<ui::Button>& placeNameButton() const { return placeName_; }
    const std::shared_ptr<ui::Button>& placeArrowButton() const { return placeArrow_; }
    const std::shared_ptr<ui::ActivityIndicator>& placeSpinner() const { return placeSpinner_; }
    void applySkin();

    const base::Dictionary& locationInfo() const { return locationInfo_; }
    void setLocationInfo(base::Dictionary info);
    void clearLocationInfo() { locationInfo_ = {}; }
    void addLocationInfo(base::Dictionary place);
    const base::Dictionary& photoLocation() const { return photoLocation_; }
    void setPhotoLocation(const base::Dictionary* location);
    void getPoiListFromCache();
    static std::optional<base::Dictionary> photoLocationFromGPS(const base::Value& gps, bool refuse);
    void getPhotoPoi();
    bool isLocationSucess() const { return isLocationSucess_; }
    void setQuietLocating(bool quiet) { quietLocating_ = quiet; }
    std::string placeText() const;
    void locationButtonClick();
    bool hasSelectLocationPOI() const { return hasSelectLocationPOI_; }
    void setHasSelectLocationPOI(bool chosen) { hasSelectLocationPOI_ = chosen; }

    void preLocateFinished(const KCLocationCache& location) override;
    void preLocateFailed(const KCError& error) override;
    bool commonAlertViewDone(KVAlertView& alert) override;
    void didSlectedPoiItem(const base::Value& place) override;

private:
    void layoutLocationWithName(const std::string& name, bool ok);
    void showLocating(bool locating);
    void placeTapped();

    Events events_;
    std::shared_ptr<ui::View> locationView_;
    std::shared_ptr<ui::ImageView> placePlate_;
    std::shared_ptr<ui::Button> placeIcon_;
    std::shared_ptr<ui::Button> placeName_;
    std::shared_ptr<ui::ActivityIndicator> placeSpinner_;
    std::shared_ptr<ui::Button> placeArrow_;
    base::Dictionary locationInfo_;
    base::Dictionary photoLocation_;
    bool isLocationSucess_ = false;
    // The row shows a place (true) or the failure, which a tap retries.
    bool placeFound_ = true;
    bool hasSelectLocationPOI_ = false;
    bool quietLocating_ = false;
    std::shared_ptr<KCBaseRequest> photoPoiRequest_;
    base::SequenceChecker sequence_;
};
