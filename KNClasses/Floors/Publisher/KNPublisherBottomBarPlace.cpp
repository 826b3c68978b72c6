/*
 * Looks up a place for the member's position or for a picked photo and shows it in one row of the
 * publisher. Position lookups go from getPoiListFromCache through the cache manager to
 * preLocateFinished or preLocateFailed; photo lookups go from setPhotoLocation to the cached place
 * or to a request in getPhotoPoi. Both paths, and a pick in the place list, end in
 * addLocationInfo, which stores the dictionary and reveals the row. layoutLocationWithName sets
 * placeFound_, which decides what a tap does. build has to run first, because the other steps use
 * its views without null checks.
 */
#include "KNClasses/Floors/Publisher/KNPublisherBottomBarPlace.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

#include <cmath>
#include <utility>

// The place row: a plate with the state icon and the name, the spinner over the icon while locating, and the
// arrow that opens the place list. Name and arrow either open the list or, after a failure, locate again.
void KNPublisherBottomBarPlace::build() {
    sequence_.check();
    const double w = gfx::Screen::size().width;
    auto skin = KCResManager::sharedInstance();
    // weak_from_this gives an empty pointer unless a shared_ptr already owns the object, so build
    // cannot be called from the constructor. Holding the row weakly also keeps its own buttons
    // from keeping it alive.
    const std::weak_ptr<KNPublisherBottomBarPlace> weak = weak_from_this();
    locationView_ = std::make_shared<ui::View>(gfx::Rect(9, 1, w - 100, 24));
    locationView_->setBackgroundColor(gfx::Color::clearColor());
    locationView_->setHidden(true);
    placePlate_ = ui::ImageView::create(gfx::Rect(0, 0, 24, 25));
    placePlate_->setTag(kPlacePlateTag);
    placePlate_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("publish_location_bg"));
    placePlate_->setUserInteractionEnabled(true);
    placeIcon_ = ui::Button::create();
    placeIcon_->setTag(kPlaceIconTag);
    placeIcon_->setImage(skin->imageForKey("publish_haslocated"), ui::ControlStateNormal);
    const auto icon = placeIcon_->currentImage();
    // A skin without this image gives a zero-sized icon instead of a null dereference; the arrow
    // below is handled the same way.
    placeIcon_->setFrame(gfx::Rect(0, 0, icon ? icon->size().width : 0, icon ? icon->size().height : 0));
    placeName_ = ui::Button::create(gfx::Rect(8, 2, 80, 24));
    placeName_->setTag(kPlaceNameTag);
    placeName_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    placeSpinner_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    placeSpinner_->setTag(kPlaceSpinnerTag);
    placeSpinner_->setFrame(gfx::Rect(12, 6, 15, 15));
    placeArrow_ = ui::Button::create();
    placeArrow_->setTag(kPlaceArrowTag);
    placeArrow_->setImage(skin->imageForKey("publish_listarrow"), ui::ControlStateNormal);
    const auto arrow = placeArrow_->currentImage();
    placeArrow_->setFrame(gfx::Rect(0, 0, arrow ? arrow->size().width : 0, arrow ? arrow->size().height : 0));
    for (const auto& button : {placeName_, placeArrow_}) {
        button->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(weak, [](KNPublisherBottomBarPlace& self, ui::Control&) { self.placeTapped(); }));
    }
    placePlate_->addSubview(placeIcon_);
    placePlate_->addSubview(placeName_);
    locationView_->addSubview(placePlate_);
    // The spinner sits beside the plate in the row, not inside the icon, so showLocating can hide
    // the icon and still show the spinner in its place.
    locationView_->addSubview(placeSpinner_);
    locationView_->addSubview(placeArrow_);
}

void KNPublisherBottomBarPlace::applySkin() {
    sequence_.check();
    // Uses the same two style keys as layoutLocationWithName, chosen by the last outcome, so a
    // skin change keeps the look of a found or failed place.
    KCResManager::sharedInstance()->setButton(placeName_.get(),
                                              placeFound_ ? "47PublisherLBSSuccessed" : "46PublisherLBSFailed", false);
}

void KNPublisherBottomBarPlace::setLocationInfo(base::Dictionary info) {
    sequence_.check();
    locationInfo_ = std::move(info);
    // Restores a place without attaching it: the row stays as hidden as it was, isLocationSucess_
    // is untouched and attached is not sent. addLocationInfo is the call that does those things.
    layoutLocationWithName(std::string(locationInfo_.find("place_name").asString().value_or("")), true);
}

std::string KNPublisherBottomBarPlace::placeText() const {
    sequence_.check();
    return placeName_->titleForState(ui::ControlStateNormal).value_or("");
}

void KNPublisherBottomBarPlace::layoutLocationWithName(const std::string& name, bool ok) {
    // Remembered for placeTapped and applySkin. The locating text is also laid out with ok set to
    // true, so a tap during a lookup does not start a second one.
    placeFound_ = ok;
    // The title has to be set before the width is measured below, because placeText reads it back
    // from the button.
    placeName_->setTitle(NSStringEx::afterParseER(name), ui::ControlStateNormal);
    auto skin = KCResManager::sharedInstance();
    skin->setButton(placeName_.get(), ok ? "47PublisherLBSSuccessed" : "46PublisherLBSFailed", false);
    placeIcon_->setImage(skin->imageForKey(ok ? "publish_haslocated" : "publish_locat_fail"), ui::ControlStateNormal);
    const double iconWidth = placeIcon_->currentImage() ? placeIcon_->currentImage()->size().width : 0;
    const double arrowWidth = placeArrow_->frame().width();
    // Rounded up so a fractional width does not cut the last character, then capped so a long name
    // leaves room in the strip: on a 320 point screen the text gets at most 195.
    const double textWidth = std::min(std::ceil(gfx::TextMeasure::width(placeText(), placeName_->titleLabel()->font())),
                                      gfx::Screen::size().width - 125);
    const gfx::Rect nameFrame = placeName_->frame();
    // Widths build on each other from here, so the order matters. With an icon of 20, text of 60
    // and an arrow of 10, the name starts at 15 and is 70 wide, ending at 85; the plate becomes 85
    // wide, the arrow starts at 85 and the row ends at 95. The name's end can serve as the arrow's
    // x because the plate starts at 0 in the row.
    placeName_->setFrame(gfx::Rect(iconWidth - 5, nameFrame.y(), textWidth + arrowWidth, nameFrame.height()));
    const double nameEnd = placeName_->frame().maxX();
    const gfx::Rect plate = placePlate_->frame();
    placePlate_->setFrame(gfx::Rect(plate.x(), plate.y(), nameEnd, plate.height()));
    const gfx::Rect arrowFrame = placeArrow_->frame();
    placeArrow_->setFrame(gfx::Rect(nameEnd, arrowFrame.y(), arrowFrame.width(), arrowFrame.height()));
    const gfx::Rect row = locationView_->frame();
    locationView_->setFrame(gfx::Rect(row.x(), row.y(), placeArrow_->frame().maxX(), row.height()));
    // Sent last, when the row has its final width. The callbacks in Events are called without a
    // check, and an empty std::function throws when called, so the owner has to fill them in.
    events_.relayout();
}

void KNPublisherBottomBarPlace::showLocating(bool locating) {
    // Icon and spinner share one spot, so exactly one of them is visible. A lookup that calls this
    // with true needs a matching call with false on success and on failure.
    if (locating) {
        placeSpinner_->startAnimating();
    } else {
        placeSpinner_->stopAnimating();
    }
    placeSpinner_->setHidden(!locating);
    placeIcon_->setHidden(locating);
}

void KNPublisherBottomBarPlace::placeTapped() {
    // A found place opens the list; a failed one starts the position lookup again.
    if (placeFound_) {
        locationButtonClick();
    } else {
        getPoiListFromCache();
    }
}

void KNPublisherBottomBarPlace::locationButtonClick() {
    sequence_.check();
    // Set by the first successful lookup or attached place and not cleared afterwards, so a later
    // failure does not close the way to the list.
    if (!isLocationSucess_) {
        return;
    }
    const auto list = KNPoiList::make(weak_from_this());
    const auto places = KNPoiList::of(list);
    const auto app = KSAppDelegate::sharedInstance();
    if (!places || !app) {
        return;
    }
    // With a photo location the list is centred on the photo. setCentre takes longitude first.
    if (!photoLocation_.empty()) {
        places->setCentre(photoLocation_.find("lon_gps").asInt64().value_or(0),
                          photoLocation_.find("lat_gps").asInt64().value_or(0));
    }
    // Tells the list which place is attached now; the id is empty for places that came without
    // one, such as those from getPhotoPoi.
    places->setPid(std::string(locationInfo_.find("place_id").asString().value_or("")));
    app->presentModelViewController(list, 1);
}

void KNPublisherBottomBarPlace::didSlectedPoiItem(const base::Value& place) {
    sequence_.check();
    // A value that is not a dictionary means nothing was picked; the attached place then stays and
    // only listAnswered is sent.
    if (place.isDictionary()) {
        base::Dictionary picked = place.asDictionary();
        // The picked place gets the device's cached position, or 0 for a missing coordinate. If a
        // photo location is set, addLocationInfo afterwards replaces the gps values with the
        // photo's.
        const auto here = KCLBSCacheManager::sharedInstance()->locCache();
        picked.set("gps_latitude", base::Value(here ? here->latitude().value_or(0) : int64_t{0}));
        picked.set("gps_longitude", base::Value(here ? here->longitude().value_or(0) : int64_t{0}));
        picked.set("d", base::Value(int64_t{0}));
        addLocationInfo(std::move(picked));
        // The list waits for its opener to close it.
        if (const auto app = KSAppDelegate::sharedInstance()) {
            app->dismissModelViewController(1);
        }
        hasSelectLocationPOI_ = true;
    }
    // Sent for both outcomes and after hasSelectLocationPOI_ is set, so the listener can read the
    // flag.
    events_.listAnswered();
}

void KNPublisherBottomBarPlace::addLocationInfo(base::Dictionary place) {
    sequence_.check();
    isLocationSucess_ = true;
    // Replaces the previous place completely, so no keys of an older place survive.
    locationInfo_ = std::move(place);
    events_.attached();
    locationView_->setHidden(false);
    // The place_ coordinates are taken before the photo's values overwrite the gps_ ones below.
    // With a place at longitude 116400000 and a photo at 116390000, place_longitude ends as
    // 116400000 and gps_longitude as 116390000. Swapping the two steps would lose the place's own
    // position.
    locationInfo_.set("place_longitude", locationInfo_.find("gps_longitude"));
    locationInfo_.set("place_latitude", locationInfo_.find("gps_latitude"));
    locationInfo_.set("locate_type", base::Value(int64_t{1}));
    locationInfo_.set("privacy", base::Value(int64_t{2}));
    locationInfo_.set("source_type", base::Value(int64_t{2}));
    layoutLocationWithName(std::string(locationInfo_.find("place_name").asString().value_or("")), true);
    if (!photoLocation_.empty()) {
        locationInfo_.set("gps_latitude", photoLocation_.find("lat_gps"));
        locationInfo_.set("gps_longitude", photoLocation_.find("lon_gps"));
    }
}

void KNPublisherBottomBarPlace::getPoiListFromCache() {
    sequence_.check();
    // The photo decides the place while it has one.
    if (!photoLocation_.empty()) {
        return;
    }
    layoutLocationWithName(std::string(kLocatingText), true);
    showLocating(true);
    auto manager = KCLBSCacheManager::sharedInstance();
    // The delegate is set before the position is asked for, since setPhotoLocation may have
    // cleared it. It is passed weakly, so a pending lookup does not keep the row alive.
    manager->setDelegate(weak_from_this());
    manager->getLocCache();
}

void KNPublisherBottomBarPlace::preLocateFinished(const KCLocationCache& location) {
    sequence_.check();
    isLocationSucess_ = true;
    // Quiet covers one lookup: success ends it here, failure in preLocateFailed.
    quietLocating_ = false;
    const auto cached = KCLBSCacheManager::sharedInstance()->curLocPOICache();
    const double lat = static_cast<double>(location.latitude().value_or(0));
    const double lon = static_cast<double>(location.longitude().value_or(0));
    const bool haveCached = cached && cached->latitude() && cached->longitude();
    // The distance is cut to a whole number, so 20.9 becomes 20 and still counts as the same
    // place. Without a complete cached place the result is 21, which forces the branch that does
    // not touch cached.
    const double dist =
        haveCached ? std::trunc(KCLBSCacheManager::distanceFromLatAndLng(
                         static_cast<double>(*cached->latitude()), static_cast<double>(*cached->longitude()), lat, lon))
                   : kSamePlaceDistance + 1;
    base::Dictionary place;
    // Too far from the cached place: take the new position with the name that came with it.
    // Otherwise the cached place is used with its own coordinates, name and, if it has one, id.
    if (std::abs(dist) > kSamePlaceDistance) {
        place.set("gps_longitude", base::Value(static_cast<int64_t>(lon)));
        place.set("gps_latitude", base::Value(static_cast<int64_t>(lat)));
        place.set("place_name", base::Value(location.gateSite()));
    } else {
        if (!cached->pid().empty()) {
            place.set("place_id", base::Value(cached->pid()));
        }
        place.set("gps_longitude", base::Value(cached->longitude().value_or(0)));
        place.set("gps_latitude", base::Value(cached->latitude().value_or(0)));
        place.set("place_name", base::Value(cached->poiName()));
    }
    place.set("d", base::Value(int64_t{0}));
    showLocating(false);
    addLocationInfo(std::move(place));
}

void KNPublisherBottomBarPlace::preLocateFailed(const KCError& error) {
    sequence_.check();
    showLocating(false);
    layoutLocationWithName(std::string(kLocateFailedText), false);
    // Read and reset in one step, so a quiet lookup silences one failure message and the next
    // failure is reported again. The row shows the failed text in either case.
    const bool quiet = std::exchange(quietLocating_, false);
    if (quiet) {
        return;
    }
    // Only this error code asks through an alert, tagged so that commonAlertViewDone can recognise
    // it; other errors appear as a HUD.
    if (error.code() == KCError::kLocationOffTextCode) {
        auto alert = KVAlertView::alertViewWith(error.titleForError(), std::nullopt,
                                                std::weak_ptr<KVAlertViewDelegate>(weak_from_this()), false);
        alert->setTag(kLocationAlertTag);
        events_.showAlert(alert);
    } else {
        error.showHUD(1);
    }
}

bool KNPublisherBottomBarPlace::commonAlertViewDone(KVAlertView& alert) {
    sequence_.check();
    if (alert.tag() == kLocationAlertTag) {
        // Answering the location alert records that the member does not want the place attached.
        // Alerts with another tag change nothing.
        base::UserDefaults::standardUserDefaults().setBool(false, kPublishLocationStateKey);
    }
    return true;
}

namespace {

std::optional<double> knBarGpsNumber(const base::Value& value) {
    // Accepts a coordinate as a number or as text. std::stod reads the leading number, so "39.9N"
    // gives 39.9, and it throws on text without a number or out of range, which becomes an empty
    // result.
    if (auto number = value.asDouble()) {
        return number;
    }
    if (auto text = value.asString()) {
        try {
            return std::stod(std::string(*text));
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<base::Dictionary> KNPublisherBottomBarPlace::photoLocationFromGPS(const base::Value& gps, bool refuse) {
    const auto latitude = knBarGpsNumber(gps.find(gfx::prop::kGPSLatitude));
    const auto longitude = knBarGpsNumber(gps.find(gfx::prop::kGPSLongitude));
    if (!latitude || !longitude) {
        return std::nullopt;
    }
    // The limits are tested on the values as read, before the S and W references give them a sign.
    // With refuse set, a photo at 0, 0 falls in the box and is rejected, while 116.4, 39.9 passes.
    if (refuse && ((*longitude > -1 && *longitude < 11 && *latitude > -1 && *latitude < 5) || *longitude > 180 ||
                   *latitude > 60)) {
        return std::nullopt;
    }
    // Millionths of a degree, computed in single precision as the photo's own reader does.
    auto millionths = [](double degrees, bool negative) {
        // Single precision limits the result: around 116 million neighbouring floats are 8 apart,
        // so a longitude of 116.397 yields a multiple of 8. Computing in double would give
        // slightly different numbers for the same photo.
        const auto value = static_cast<int64_t>(static_cast<float>(degrees) * 1000000.0f);
        return negative ? -value : value;
    };
    // A missing reference reads as empty text and leaves the value positive, that is north or
    // east.
    const bool south = gps.find(gfx::prop::kGPSLatitudeRef).asString().value_or("") == "S";
    const bool west = gps.find(gfx::prop::kGPSLongitudeRef).asString().value_or("") == "W";
    return base::Dictionary{{"lat_gps", base::Value(millionths(*latitude, south))},
                            {"lon_gps", base::Value(millionths(*longitude, west))}};
}

void KNPublisherBottomBarPlace::setPhotoLocation(const base::Dictionary* location) {
    sequence_.check();
    // Cleared first, so a null, incomplete or refused location leaves no older photo in force and
    // getPoiListFromCache works again.
    photoLocation_ = {};
    if (!location || !location->contains("lat_gps") || !location->contains("lon_gps")) {
        return;
    }
    // Stored values are millionths of a degree: 39900000 becomes 39.9 for the range test below.
    const double lat = static_cast<double>(location->find("lat_gps").asInt64().value_or(0)) / 1000000.0;
    const double lon = static_cast<double>(location->find("lon_gps").asInt64().value_or(0)) / 1000000.0;
    if ((lon > -1 && lon < 11 && lat > -1 && lat < 5) || lon > 180 || lat > 60) {
        return;
    }
    photoLocation_ = *location;
    auto manager = KCLBSCacheManager::sharedInstance();
    // Detaches the row from the cache manager, so a position lookup still running does not
    // overwrite the photo's place.
    manager->setDelegate({});
    manager->setKeepLocOpening(false);
    const auto cached = manager->photoLocPOICache();
    const bool haveCached = cached && cached->latitude() && cached->longitude();
    // The degrees are scaled back to millionths, because the cached coordinates go in unscaled.
    const double dist = haveCached ? std::trunc(KCLBSCacheManager::distanceFromLatAndLng(
                                         static_cast<double>(*cached->latitude()),
                                         static_cast<double>(*cached->longitude()), lat * 1000000.0, lon * 1000000.0))
                                   : kPhotoPlaceDistance;
    // A missing cached place counts as exactly 500 and so leads to a request. A cached one at
    // 499.9 is cut to 499 and is reused without asking the server.
    if (dist >= kPhotoPlaceDistance) {
        layoutLocationWithName(std::string(kLocatingText), true);
        showLocating(true);
        getPhotoPoi();
        return;
    }
    base::Dictionary place;
    if (!cached->pid().empty()) {
        place.set("place_id", base::Value(cached->pid()));
    }
    place.set("gps_longitude", base::Value(cached->longitude().value_or(0)));
    place.set("gps_latitude", base::Value(cached->latitude().value_or(0)));
    // Photo places carry 1 here and in getPhotoPoi's reply, while preLocateFinished and
    // didSlectedPoiItem write 0.
    place.set("d", base::Value(int64_t{1}));
    place.set("place_name", base::Value(cached->poiName()));
    showLocating(false);
    addLocationInfo(std::move(place));
}

void KNPublisherBottomBarPlace::getPhotoPoi() {
    sequence_.check();
    if (photoPoiRequest_) {
        // A newer photo replaces the request in progress, so a late reply for the previous photo
        // is not attached to this one.
        photoPoiRequest_->cancelRequest();
    }
    photoPoiRequest_ = KCBaseRequest::create();
    // Failures are shown as text in the row, so the request's own error display is switched off.
    photoPoiRequest_->setAutoShowError(false);
    events_.attached();
    // The row is revealed before the reply arrives so that the spinner can be seen.
    locationView_->setHidden(false);
    base::Dictionary params{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                            {"lat_gps", photoLocation_.find("lat_gps")},
                            {"lon_gps", photoLocation_.find("lon_gps")},
                            {"radius", base::Value(int64_t{2000})},
                            {"d", base::Value(int64_t{1})},
                            {"page_size", base::Value(int64_t{2})}};
    const std::weak_ptr<KNPublisherBottomBarPlace> weak = weak_from_this();
    photoPoiRequest_->setOnCompletion(
        base::bindWeak(weak, [](KNPublisherBottomBarPlace& bar, const base::Value& reply) {
            bar.showLocating(false);
            const base::Value& info = reply.find("info");
            // A reply without place details counts as a failure, the same as the error callback
            // below.
            if (!info.isDictionary()) {
                bar.layoutLocationWithName(std::string(kLocateFailedText), false);
                return;
            }
            // The reply's coordinates become the place_ values in addLocationInfo, which then puts
            // the photo's own back into the gps_ ones.
            bar.addLocationInfo(base::Dictionary{{"gps_longitude", reply.find("lon_gps")},
                                                 {"gps_latitude", reply.find("lat_gps")},
                                                 {"d", base::Value(int64_t{1})},
                                                 {"place_name", info.find("poi_name")}});
        }));
    photoPoiRequest_->setOnError(base::bindWeak(weak, [](KNPublisherBottomBarPlace& bar, const KCError&) {
        bar.showLocating(false);
        bar.layoutLocationWithName(std::string(kLocateFailedText), false);
    }));
    photoPoiRequest_->sendQuery(params, "place/poiList");
}
