/*
 * Decides from the editor's content which request one tap on send makes. The text is first
 * trimmed, defaulted and extended, then the branches are tried in a fixed order: one photo,
 * several photos, a bare place, a web address, a status. Their order matters, since a photo or a
 * text may come together with a place. Content that is refused returns before finishSend(), and
 * every kind that is sent reaches it. The constructor also restores the location switch that the
 * bottom bar saved earlier.
 */
#include "KNClasses/Floors/Publisher/KNPublishStateViewController.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Json.h"
#include "platform/base/Regex.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"

namespace {

// Null parameters and values that are not strings give an empty string, so the result can be
// appended without a test.
std::string param(const base::Value* params, std::string_view key) {
    if (!params) {
        return {};
    }
    const base::Value& value = params->find(key);
    if (auto text = value.asString()) {
        return std::string(*text);
    }
    return {};
}

// The form "upload_type" takes for the picker's source: 2 from the library, 1 from the camera.
base::Value uploadTypeFor(const base::Value& photoGetType) {
    // A source of 0 gives 2 and any other number gives 1. A missing or non-integer source reads as
    // -1 and so gives 1 as well.
    return base::Value(int64_t{photoGetType.asInt64().value_or(-1) == 0 ? 2 : 1});
}

} // namespace

KNPublishStateViewController::KNPublishStateViewController() {
    const base::Value state =
        base::UserDefaults::standardUserDefaults().objectForKey(KNPublisherBottomBar::kPublishLocationStateKey);
    // The click toggles a button that is still off in the new bar, which switches location on and
    // starts the lookup. Quiet locating must be set before it to cover that lookup. The forced
    // flag then keeps the first photo pick from pressing the button again.
    if (state.asBool().value_or(false)) {
        // Switched on by the setting, not by the member: a missing position shows only in the place row.
        bottombar()->setQuietLocating(true);
        bottombar()->buttonClick(*bottombar()->locationButton());
        bottombar()->setHasForceEnableLocationButton(true);
    }
}

void KNPublishStateViewController::viewDidLoad() {
    KNPublishBigCommentViewController::viewDidLoad();
    if (auto colour = KCResManager::sharedInstance()->colorForKey("44bPublisherTextViewBG")) {
        view()->setBackgroundColor(*colour);
    }
}

void KNPublishStateViewController::onUpdatePhotoImage(const gfx::ImagePtr& image, const base::Value& info) {
    KNPublishBigCommentViewController::onUpdatePhotoImage(image, info);
    takePhotoParameters(info);
}

bool KNPublishStateViewController::checkUrl(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    static const base::Regex url(R"(^http[s]?://([\w-]+\.)+[\w-]+(/[\w-./?%&=]*)?$)", base::Regex::CaseInsensitive);
    const auto match = url.findFirst(text);
    return match && match->range().length > 0;
}

std::string KNPublishStateViewController::lowercaseSchemeAndHost(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) {
        return std::string(url);
    }
    const size_t hostEnd = url.find_first_of("/?#", scheme + 3);
    const size_t cut = hostEnd == std::string_view::npos ? url.size() : hostEnd;
    return base::text::toLower(url.substr(0, cut)) + std::string(url.substr(cut));
}

bool KNPublishStateViewController::hasSelectedAssets() const {
    const base::Value& assets = mediaInfo().find("KNImagePickerControllerALAssets");
    return assets.isArray() && assets.size() > 0;
}

void KNPublishStateViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) {
    (void)bar;
    askBeforeLeaving(!contentView()->text().empty() || photoimage() || hasSelectedAssets());
}

void KNPublishStateViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar,
                                                                         const base::Value* params) {
    (void)bar;
    auto& bottom = *bottombar();
    if (refuseOverLimit()) {
        return;
    }

    // Trimming comes before the test for empty, so a text of blanks also falls back to the
    // default. The hidden text is added in either case: "  hi " with a hidden "!" becomes "hi!",
    // and the counter is set to 3.
    std::string text = contentView()->text();
    if (!text.empty()) {
        text = base::text::trim(text);
    }
    if (text.empty()) {
        text = param(params, "publisherDefaultText");
    }
    text += param(params, "publisherHiddenText");
    const auto count = static_cast<int32_t>(base::text::utf16Length(text));
    bottom.setCurrentTextCount(count);

    base::Dictionary fields = sessionParams();
    auto post = publishPost();
    // Cleared on each send; the branches that put the place into the request set it again.
    post->setIsLocation(false);
    const base::Dictionary& place = bottom.locationInfo();
    const std::string placeJson = place.empty() ? std::string() : base::Json::write(base::Value(place));

    if (photoimage()) {
        // A reference, so the "upload_type" worked out here is also stored in the editor's
        // information, replacing one given earlier.
        base::Dictionary& info = currentPrgam();
        if (info.contains("photogettype")) {
            info.set("upload_type", uploadTypeFor(info.find("photogettype")));
        }
        fields.set("aid", info.contains("aid") ? info.find("aid") : base::Value(""));
        fields.set("caption", base::Value(text));
        fields.set("place_data", base::Value(" "));
        if (info.contains("upload_type")) {
            fields.set("upload_type", info.find("upload_type"));
        }
        fields.set("photo_index", base::Value("1"));
        fields.set("photo_total", base::Value("0"));
        if (!place.empty()) {
            fields.set("place_data", base::Value(placeJson));
            post->setIsLocation(true);
        }
        publishSinglePhoto(fields, text);
    } else if (sendSelectedPhotos(text)) {
        // The photo uploads carry the text; nothing goes through the post.
    } else {
        // Reached with no photo to send. A place is enough by itself; without one the text must
        // hold more than line breaks.
        const bool sendable = (!text.empty() && count != 0 && !checkReturnOnly(text)) || !place.empty();
        if (!sendable) {
            showCodeHUD(kNothingCode);
            return;
        }
        std::string method;
        const std::string trimmed = NSStringEx::trim(text);
        // A place makes a check-in only when there is no text. With text, the address test comes
        // next, and what fails it goes out as a status that carries the place.
        if (!place.empty() && count == 0) {
            post->setIsLocation(true);
            const std::string placeId(place.find("place_id").asString().value_or(""));
            method = placeId.empty() ? "place/checkinByLatLon" : "place/checkin";
            fields.set("pid", base::Value(placeId));
            fields.set("privacy", base::Value(int64_t{2}));
            fields.set("lon_gps", place.find("gps_longitude"));
            fields.set("lat_gps", place.find("gps_latitude"));
            fields.set("poi_name", place.find("place_name"));
            const std::string placeName(place.find("place_name").asString().value_or(""));
            post->postState()->setTitle("在" + placeName + "报到 " + text);
        } else if (checkUrl(trimmed)) {
            method = "share/publishLink";
            fields.set("url", base::Value(lowercaseSchemeAndHost(trimmed)));
            post->postState()->setTitle("发布链接:" + text);
        } else {
            method = "status/set";
            fields.set("status", base::Value(text));
            if (!place.empty()) {
                fields.set("place_data", base::Value(placeJson));
                post->setIsLocation(true);
            }
            post->postState()->setTitle("发布状态 " + text);
        }
        publishPostWith(nullptr, fields, method);
    }
    // Gets the text as it was sent, with any default and hidden part.
    finishSend(text);
}
