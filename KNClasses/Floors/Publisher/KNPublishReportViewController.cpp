/*
 * Publishes a check-in, a photo with a place, or a plain status. The constructor merges the cached
 * position into the opener's place and hands the result to the bottom bar, which holds the place
 * from then on. A send reads the place back from the bar and tests for a photo first, then a
 * place, then text alone. Each of the three branches fills its own request and ends in
 * finishSend(), unless the status is empty.
 */
#include "KNClasses/Floors/Publisher/KNPublishReportViewController.h"

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"

#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Json.h"
#include "platform/gfx/ImageDecoder.h"

KNPublishReportViewController::KNPublishReportViewController(const base::Value& info) {
    setCurrentPrgam(info.isDictionary() ? info.asDictionary() : base::Dictionary());
    base::Value latitude;
    base::Value longitude;
    // The cached position is used only when a user id is set. Latitude and longitude are taken
    // separately, so either can stay null.
    if (KCMainUser::sharedInstance()->userId()) {
        if (const auto cache = KCLBSCacheManager::sharedInstance()->locCache()) {
            latitude = cache->latitude() ? base::Value(*cache->latitude()) : base::Value();
            longitude = cache->longitude() ? base::Value(*cache->longitude()) : base::Value();
        }
    }
    base::Dictionary place;
    // The coordinates go beside the place's own keys: inside "place_data" when the opener gave one
    // as a dictionary, otherwise at the top level of the information, which then serves as the
    // place itself.
    if (currentPrgam().contains("place_data") && currentPrgam().find("place_data").isDictionary()) {
        place = currentPrgam().find("place_data").asDictionary();
        place.set("gps_latitude", latitude);
        place.set("gps_longitude", longitude);
        // The place was edited as a copy, so it has to be stored back for the information to carry
        // the coordinates too.
        currentPrgam().set("place_data", base::Value(place));
    } else {
        currentPrgam().set("gps_latitude", latitude);
        currentPrgam().set("gps_longitude", longitude);
        place = currentPrgam();
    }
    // The opener's place is attached as a picked one: the place row shows it from the start.
    bottombar()->addLocationInfo(std::move(place));
    bottombar()->setHasSelectLocationPOI(true);
}

void KNPublishReportViewController::viewDidLoad() {
    KNPublishBigCommentViewController::viewDidLoad();
    if (auto colour = KCResManager::sharedInstance()->colorForKey("44bPublisherTextViewBG")) {
        view()->setBackgroundColor(*colour);
    }
    // The bar hands its picker type to the photo strip each time the strip is asked for, so
    // setting it here is early enough.
    if (requestDelegate()) {
        bottombar()->setPickerType(2);
    }
}

void KNPublishReportViewController::onUpdatePhotoImage(const gfx::ImagePtr& image, const base::Value& info) {
    KNPublishBigCommentViewController::onUpdatePhotoImage(image, info);
    takePhotoParameters(info);
}

// Missing media information, or a value that is not an array, counts as no photos.
bool KNPublishReportViewController::hasSelectedAssets() const {
    const base::Value& assets = mediaInfo().find("KNImagePickerControllerALAssets");
    return assets.isArray() && assets.size() > 0;
}

void KNPublishReportViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    askBeforeLeaving(!contentView()->text().empty() || hasSelectedAssets());
}

void KNPublishReportViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar&,
                                                                          const base::Value*) {
    base::Dictionary fields = sessionParams();
    if (refuseOverLimit()) {
        return;
    }
    const std::string text = contentView()->text();
    if (requestDelegate()) {
        // A web page's check-in carries the first picked photo only.
        const base::Value& paths = mediaInfo().find("KNImagePickerControllerUIImageUrls");
        gfx::ImagePtr first;
        // Each step may fail: no paths, a path that is not a string, an unreadable file or a
        // picture that does not decode. Then no photo is set here and the send goes on with
        // whatever was selected before.
        if (paths.isArray() && paths.size() > 0) {
            if (const auto path = paths[0].asString()) {
                if (const auto bytes = base::AtomicFile::read(std::string(*path))) {
                    first = gfx::ImageDecoder::decode(*bytes);
                }
            }
        }
        if (first) {
            setSelectPhoto(first);
        }
    }
    // The photo is tested before the place because a photo request can carry the place with it,
    // inside "place_data".
    const base::Dictionary& place = bottombar()->locationInfo();
    if (photoimage()) {
        fields.set("aid", currentPrgam().contains("aid") ? currentPrgam().find("aid") : base::Value(""));
        fields.set("caption", base::Value(text));
        // A blank stands in for the place and is replaced by the place's JSON just below when the
        // bar holds one.
        fields.set("place_data", base::Value(" "));
        fields.set("upload_type", base::Value("4"));
        fields.set("photo_index", base::Value("1"));
        fields.set("photo_total", base::Value("0"));
        if (!place.empty()) {
            fields.set("place_data", base::Value(base::Json::write(base::Value(place))));
            publishPost()->setIsLocation(true);
        }
        publishSinglePhoto(fields, text);
    } else if (!place.empty()) {
        publishPost()->setIsLocation(true);
        // The place's id picks the request. With an id, "place/checkin" takes the text as
        // "status"; without one, "place/checkinByLatLon" takes it as "content", and "pid" goes out
        // empty.
        const std::string placeId(place.find("place_id").asString().value_or(""));
        fields.set("pid", base::Value(placeId));
        fields.set(placeId.empty() ? "content" : "status", base::Value(text));
        fields.set("privacy", base::Value(int64_t{2}));
        fields.set("lon_gps", place.find("gps_longitude"));
        fields.set("lat_gps", place.find("gps_latitude"));
        fields.set("poi_name", place.find("place_name"));
        publishPost()->postState()->setTitle("在" + std::string(place.find("place_name").asString().value_or("")) +
                                             "报到 " + text);
        publishPostWith(nullptr, fields, placeId.empty() ? "place/checkinByLatLon" : "place/checkin");
    } else {
        // Only a plain status is refused for lack of text; with a photo or a place the text may be
        // empty.
        if (bottombar()->currentCount() == 0) {
            showCodeHUD(kNothingCode);
            return;
        }
        fields.set("status", base::Value(text));
        publishPost()->postState()->setTitle("发布状态 " + text);
        publishPostWith(nullptr, fields, "status/set");
    }
    finishSend(text);
}
