/*
 * Turns what the editor holds into one request when the send button is pressed, and decides
 * whether leaving needs a question first. Photo details gathered in currentPrgam_ as an image
 * arrives are read again at sending to fill the upload fields. The send path checks the length,
 * settles the text, then takes one of four routes: photo upload, check-in, link share or status.
 * Each route sets its title before handing the fields to publishPostWith. The delegate is told and
 * the container closed only after that, so a refused send leaves the editor open.
 */
#include "KNClasses/Publishing/Publisher/KNPublishStateViewController.h"

#include "KNClasses/Shell/KSAppDelegate.h"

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

// Null params and values that are not strings give an empty string, so the caller can append the
// result without checking it.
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
    // A value that is not an integer becomes -1 and so gives 1, the same as any number other than
    // 0.
    return base::Value(int64_t{photoGetType.asInt64().value_or(-1) == 0 ? 2 : 1});
}

std::string fill(std::string_view format, std::string_view text) {
    return base::text::replaceAll(format, "%@", text);
}

} // namespace

KNPublishStateViewController::KNPublishStateViewController() {
    const base::Value state =
        base::UserDefaults::standardUserDefaults().objectForKey(KNPublisherBottomBar::kPublishLocationStateKey);
    // A missing or non-boolean preference counts as off. KNPublisherViewController stores true
    // when nothing is stored yet, and does so before it makes this editor.
    if (state.asBool().value_or(false)) {
        bottombar()->buttonClick(*bottombar()->locationButton());
        bottombar()->setHasForceEnableLocationButton(true);
    }
}

void KNPublishStateViewController::viewDidLoad() {
    KNPublishBigCommentViewController::viewDidLoad();
    if (auto colour = KCResManager::getInstance()->colorForKey("44bPublisherTextViewBG")) {
        view()->setBackgroundColor(*colour);
    }
}

void KNPublishStateViewController::takePhotoParameters(const base::Value& info) {
    // Keys are copied only when present, so a later picture whose information lacks one keeps the
    // earlier value. "id" is stored as "aid", the name under which the send step looks for it.
    if (info.contains("id")) {
        currentPrgam_.set("aid", info.find("id"));
    }
    if (info.contains("isHDPhoto")) {
        currentPrgam_.set("isHDPhoto", info.find("isHDPhoto"));
    }
    if (info.contains("photogettype")) {
        currentPrgam_.set("photogettype", info.find("photogettype"));
        currentPrgam_.set("upload_type", uploadTypeFor(info.find("photogettype")));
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
    // The anchors make any surrounding space or word fail the match. The host needs at least one
    // dot, and a port or a "#" fragment is not accepted; such text goes out as a status instead.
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
    // The text is not trimmed here, so even a single space brings up the question. The answer
    // arrives in commonAlertViewCancel or commonAlertViewDone.
    if (contentView()->text().empty() && !photoimage() && !hasSelectedAssets()) {
        closeContainer();
        return;
    }
    showAlertWithMsg(getMsgWithCode(kLeaveCode));
}

bool KNPublishStateViewController::commonAlertViewCancel(KVAlertView& alert) {
    (void)alert;
    contentView()->becomeFirstResponder();
    return true;
}

bool KNPublishStateViewController::commonAlertViewDone(KVAlertView& alert) {
    // The tag check keeps the confirmation of some other alert from closing the container.
    if (alert.tag() == kAlertTag) {
        closeContainer();
    }
    return true;
}

void KNPublishStateViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar,
                                                                         const base::Value* params) {
    (void)bar;
    auto& bottom = *bottombar();
    if (bottom.currentCount() > bottom.maxCount()) {
        KCError::errorWithCode(kTooLongCode, std::nullopt).showHUD(0);
        return;
    }

    std::string text = contentView()->text();
    if (!text.empty()) {
        text = base::text::trim(text);
    }
    // The default text steps in only when trimming left nothing. The hidden text is added in
    // either case and counts as text below, so a place sent along with it is no longer a check-in.
    if (text.empty()) {
        text = param(params, "publisherDefaultText");
    }
    text += param(params, "publisherHiddenText");
    // Counted in UTF-16 units, so a character outside the basic plane, such as most emoji, adds 2.
    const auto count = static_cast<int32_t>(base::text::utf16Length(text));
    bottom.setCurrentTextCount(count);

    base::Dictionary fields{{"session_key", base::Value(KCMainUser::getInstance()->sessionKey())}};
    auto post = publishPost();
    // Cleared first, because only the routes that send a place raise it again.
    post->setIsLocation(false);
    const base::Dictionary& place = bottom.locationInfo();
    const std::string placeJson = place.empty() ? std::string() : base::Json::write(base::Value(place));

    // A photo wins over the other routes; text and place then travel as its caption and
    // place_data.
    if (photoimage()) {
        if (currentPrgam_.contains("photogettype")) {
            // Worked out again because setCurrentPrgam can replace the dictionary without going
            // through takePhotoParameters.
            currentPrgam_.set("upload_type", uploadTypeFor(currentPrgam_.find("photogettype")));
        }
        fields.set("aid", currentPrgam_.contains("aid") ? currentPrgam_.find("aid") : base::Value(""));
        fields.set("caption", base::Value(text));
        fields.set("place_data", base::Value(" "));
        if (currentPrgam_.contains("upload_type")) {
            fields.set("upload_type", currentPrgam_.find("upload_type"));
        }
        fields.set("photo_index", base::Value("1"));
        fields.set("photo_total", base::Value("0"));
        if (!place.empty()) {
            fields.set("place_data", base::Value(placeJson));
            post->setIsLocation(true);
        }
        post->postState()->setTitle(fill("上传照片 %@", text));
        if (currentPrgam_.contains("isHDPhoto")) {
            post->setIsHDPhoto(currentPrgam_.find("isHDPhoto").asBool().value_or(false));
        }
        publishPostWith(photoimage(), fields, "photos/uploadbin");
    } else {
        const bool sendable = (!text.empty() && count != 0 && !checkReturnOnly(text)) || !place.empty();
        if (!sendable) {
            KCError::errorWithCode(kNothingCode, std::nullopt).showHUD(0);
            return;
        }
        std::string method;
        // Trimmed again because default or hidden text may have brought new spaces since the first
        // trim, and checkUrl rejects them.
        const std::string trimmed = NSStringEx::trim(text);
        // Tested before the link and status routes, which need text: a place on its own passes the
        // check above with a count of 0.
        if (!place.empty() && count == 0) {
            post->setIsLocation(true);
            const std::string placeId(place.find("place_id").asString().value_or(""));
            // Without a place id the check-in relies on the coordinates, which are sent in both
            // cases.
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
    tellRequestDelegate(text);
    closeContainer();
}
