/*
 * Reads the photos and album of an upload feed into the shared parts and corrects the item's
 * source id on the way. loadUploadedPhotos has to run before loadAlbum, which looks at photos_ to
 * decide on the upload line and the album id.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedAlbumParts.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

#include "platform/base/Text.h"

void KNNNewsFeedAlbumParts::loadUploadedPhotos(const base::Value& data, double width, KNNNewsFeedItemBase& item) {
    using B = KNNNewsFeedItemBase;
    const B::TextStyle caption{std::string("_newsFeedSelfStatus"), 16, false, 2.0};
    const int64_t sourceId = B::longLongForKey("source_id", data);
    const base::Value& list = data["attachement_list"];
    for (const base::Value& entry : list.asArray()) {
        auto photo = B::loadPhotoAttachMent(entry, sourceId);
        if (!photo) {
            continue;
        }
        if (list.size() == 1) {
            item.setFeedSourceId(photo->mediaID());
        }
        // richText gives null for an empty digest, so the search goes on: digests "", "Lake",
        // "Hill" make the caption "Lake".
        if (!photoDescription_) {
            photoDescription_ = B::richText(photo->digest(), width, caption);
        }
        photos_.push_back(std::move(photo));
    }
}

void KNNNewsFeedAlbumParts::loadAlbum(const base::Value& data, KNNNewsFeedItemBase& item) {
    using B = KNNNewsFeedItemBase;
    albumName_ = B::stringForKey("title", data);
    albumId_ = B::stringForKey("source_id", data);
    photoCount_ = B::intForKey("photo_count", data);
    // With photos present, a count of 12 gives "上传12张"; a count of 0 leaves the line empty.
    if (!photos_.empty() && photoCount_ >= 1) {
        uploadCount_ = "上传" + std::to_string(photoCount_) + "张";
        if (photos_.size() >= 2) {
            item.setFeedSourceId(base::text::longLongValue(albumId_));
        }
    }
    ppClickUrl_ = B::stringForKey("pp_click_url", data);
    if (!ppClickUrl_.empty()) {
        // The user id becomes part of the URL, so the item's base data must be loaded before this.
        ppClickUrl_ = B::makeUpUrl(ppClickUrl_, item.userId());
    }
}
