/*
 * Edits and sends a recommendation of the place held under place_data in the dictionary. On a tap
 * of the right button the text is checked, and the post then takes one of three routes: a plain
 * status without a place, a photo upload with the place as JSON, or a text recommendation. The
 * dictionary and the media info kept by the base class decide the route.
 */
#include "KNClasses/Floors/Publisher/KNRecommendViewController.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/gfx/ImageDecoder.h"

#include <cmath>

KNRecommendViewController::KNRecommendViewController(const base::Value& info) {
    setCurrentPrgam(info.isDictionary() ? info.asDictionary() : base::Dictionary());
    // The place comes from place_data, so the member is not offered the location button.
    bottombar()->setLocationButtonEnable(false);
    bottombar()->setPickerType(2);
}

void KNRecommendViewController::viewDidLoad() {
    KNPublishBigCommentViewController::viewDidLoad();
    // A skin without this colour leaves the background the base class gave.
    if (auto colour = KCResManager::sharedInstance()->colorForKey("44bPublisherTextViewBG")) {
        view()->setBackgroundColor(*colour);
    }
}

void KNRecommendViewController::onUpdatePhotoImage(const gfx::ImagePtr& image, const base::Value& info) {
    setSelectPhoto(image);
    // Set in both directions, so a later photo can allow mentions again; only a visible of -1
    // forbids them.
    bottombar()->setCanAtFriend(!info.contains("visible") || info.find("visible").asInt64().value_or(0) != -1);
    contentView()->becomeFirstResponder();
    takePhotoParameters(info);
}

void KNRecommendViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    askBeforeLeaving(!contentView()->text().empty() || photoimage());
}

// Tries the first entry of the image paths, then the first of the assets, and returns the first
// that can be read and decoded. Later entries are not tried, and the assets are not looked at
// unless the paths are a list, even an empty one.
gfx::ImagePtr KNRecommendViewController::firstPickedPhoto() const {
    const base::Value& paths = mediaInfo().find("KNImagePickerControllerUIImageUrls");
    if (!paths.isArray()) {
        return nullptr;
    }
    for (const base::Value& list : {paths, mediaInfo().find("KNImagePickerControllerALAssets")}) {
        if (!list.isArray() || list.size() == 0) {
            continue;
        }
        const auto path = list[0].asString();
        // A first entry that is no string becomes a failed read, so it moves on to the next list
        // like an unreadable file.
        if (const auto bytes =
                path ? base::AtomicFile::read(std::string(*path)) : base::fail(base::kFileDomain, ENOENT, "no path")) {
            if (auto image = gfx::ImageDecoder::decode(*bytes)) {
                return image;
            }
        }
    }
    return nullptr;
}

void KNRecommendViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar&, const base::Value*) {
    if (refuseOverLimit()) {
        return;
    }
    const std::string text = contentView()->text();
    // Text of line breaks alone counts as nothing, but a selected photo may go without text.
    if (!((bottombar()->currentCount() > 0 && !checkReturnOnly(text)) || photoimage())) {
        showCodeHUD(kNothingCode);
        return;
    }
    base::Dictionary fields = sessionParams();
    if (!currentPrgam().contains("place_data")) {
        fields.set("status", base::Value(text));
        publishPost()->postState()->setTitle("发布状态 " + text);
        publishPostWith(nullptr, fields, "status/set");
        finishSend(text);
        return;
    }
    // Works on a copy; the changed place is put back into the dictionary after sending.
    base::Value place = currentPrgam().find("place_data");
    place.set("privacy", base::Value(int64_t{2}));
    place.set("source_type", base::Value(int64_t{2}));
    publishPost()->setIsLocation(false);
    const gfx::ImagePtr picked = firstPickedPhoto();
    if (picked) {
        // publishSinglePhoto is passed no image, so the photo has to be selected first.
        setSelectPhoto(picked);
        place.set("d", base::Value(int64_t{0}));
        // Written once the place has its last key, since later changes would not reach the JSON
        // text.
        fields.set("place_data", base::Value(base::Json::write(place)));
        fields.set("caption", base::Value(text));
        if (currentPrgam().contains("aid")) {
            fields.set("aid", currentPrgam().find("aid"));
        }
        fields.set("upload_type", base::Value("3"));
        fields.set("photo_index", base::Value("1"));
        fields.set("photo_total", base::Value("0"));
        publishSinglePhoto(fields, text);
    } else {
        // The fraction is dropped, so 12.9 is sent as "12".
        fields.set("request_time",
                   base::Value(std::to_string(static_cast<int64_t>(std::floor(base::Clock::currentNow())))));
        if (place.contains("place_id")) {
            fields.set("pid", place.find("place_id"));
        }
        fields.set("content", base::Value(text));
        publishPost()->postState()->setTitle("推荐位置 " + text);
        publishPostWith(nullptr, fields, "place/recommend");
    }
    currentPrgam().set("place_data", place);
    finishSend(text);
}
