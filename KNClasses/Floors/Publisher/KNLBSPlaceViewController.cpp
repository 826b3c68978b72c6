/*
 * Posts a wish to go to a place, on top of the inherited editor's text, photo and leaving
 * question. currentPrgam holds the opener's dictionary; onUpdatePhotoImage adds the photo's values
 * to it, and the right bar button reads place_data from it to build the request.
 */
#include "KNClasses/Floors/Publisher/KNLBSPlaceViewController.h"

// An opener that passes no dictionary is treated as one that named no place.
KNLBSPlaceViewController::KNLBSPlaceViewController(const base::Value& info) {
    setCurrentPrgam(info.isDictionary() ? info.asDictionary() : base::Dictionary());
    bottombar()->setLocationButtonEnable(false);
}

void KNLBSPlaceViewController::onUpdatePhotoImage(const gfx::ImagePtr& image, const base::Value& info) {
    KNPublishBigCommentViewController::onUpdatePhotoImage(image, info);
    if (info.contains("id")) {
        currentPrgam().set("aid", info.find("id"));
    }
    if (info.contains("isHDPhoto")) {
        currentPrgam().set("isHDPhoto", info.find("isHDPhoto"));
    }
}

void KNLBSPlaceViewController::publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar&) {
    askBeforeLeaving(!contentView()->text().empty() || photoimage());
}

void KNLBSPlaceViewController::publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar&, const base::Value*) {
    if (refuseOverLimit()) {
        return;
    }
    const std::string text = contentView()->text();
    base::Dictionary fields = sessionParams();
    const base::Value& place = currentPrgam().find("place_data");
    // privacy and source_type go along only with a place, and pid only if that place has an id.
    if (currentPrgam().contains("place_data")) {
        fields.set("privacy", base::Value(int64_t{2}));
        fields.set("source_type", base::Value("iphone"));
        if (place.contains("place_id")) {
            fields.set("pid", place.find("place_id"));
        }
    }
    publishPost()->setIsLocation(false);
    fields.set("content", base::Value(text));
    // With place_name "X" and text "hi" the title is "想去X hi"; without a name it is "想去 hi".
    publishPost()->postState()->setTitle("想去" + std::string(place.find("place_name").asString().value_or("")) + " " +
                                         text);
    publishPostWith(nullptr, fields, "place/wantTo");
    finishSend(text);
}
