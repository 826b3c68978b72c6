/*
 * Sends a review of a place, either as text or as the caption of an uploaded photo. The opener's
 * information becomes the parameter dictionary, photo details are added to it when a picture
 * arrives, and the right button turns a copy of it into one of two requests. The base class
 * supplies the editor, the limit check, the upload and the closing.
 */
#include "KNClasses/Floors/Publisher/KNPlaceEvaluationViewController.h"

#include "platform/base/Json.h"

KNPlaceEvaluationViewController::KNPlaceEvaluationViewController(const base::Value& info) {
    // Information that is not a dictionary is replaced by an empty one, so the lookups at sending
    // time still have something to search.
    setCurrentPrgam(info.isDictionary() ? info.asDictionary() : base::Dictionary());
    bottombar()->setPhotoButtonEnable(false);
    bottombar()->setLocationButtonEnable(false);
    // Shown, not read when sending.
    bottombar()->setCheckBoxViewEnable(true);
}

void KNPlaceEvaluationViewController::onUpdatePhotoImage(const gfx::ImagePtr& image, const base::Value& info) {
    // The base class shows the picture and reads its metadata; the id and the HD mark are kept
    // here because the right button sends them.
    KNPublishBigCommentViewController::onUpdatePhotoImage(image, info);
    if (info.contains("id")) {
        currentPrgam().set("aid", info.find("id"));
    }
    if (info.contains("isHDPhoto")) {
        currentPrgam().set("isHDPhoto", info.find("isHDPhoto"));
    }
}

void KNPlaceEvaluationViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    closeContainer();
}

void KNPlaceEvaluationViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar&,
                                                                            const base::Value*) {
    const std::string text = contentView()->text();
    if (text.empty() || bottombar()->currentCount() == 0) {
        showCodeHUD(kNothingCode);
        return;
    }
    if (refuseOverLimit()) {
        return;
    }
    // A copy, so that the session key and the caption do not stay in the editor's own parameters.
    base::Dictionary fields = currentPrgam();
    fields.set("session_key", sessionParams().find("session_key"));
    publishPost()->setIsLocation(false);
    if (photoimage()) {
        fields.set("aid", currentPrgam().contains("aid") ? currentPrgam().find("aid") : base::Value(""));
        fields.set("caption", base::Value(text));
        fields.set("upload_type", base::Value("3"));
        fields.set("photo_index", base::Value("1"));
        fields.set("photo_total", base::Value("0"));
        // The place is a nested value in the parameters but has to travel as JSON text, so the
        // copied entry is dropped and written again as a string.
        fields.erase("place_data");
        if (currentPrgam().contains("place_data")) {
            fields.set("place_data", base::Value(base::Json::write(currentPrgam().find("place_data"))));
        }
        publishSinglePhoto(fields, text);
    } else {
        fields.set("content", base::Value(text));
        fields.set("privacy", base::Value(int64_t{1}));
        const std::string place(currentPrgam().find("place_name").asString().value_or(""));
        publishPost()->postState()->setTitle("对" + place + "评价:" + text);
        publishPostWith(nullptr, fields, "place/addEvaluation");
    }
    // Comes after both publish calls because it passes the post's call_id, if there is one, to the
    // request delegate before closing.
    finishSend(text);
}
