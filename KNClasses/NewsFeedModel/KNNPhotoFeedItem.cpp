/*
 * Turns a feed reply into a photo item and lays its texts out for the cell width. The factory
 * loads the base and common data first, then the photos, which supply the caption and settle the
 * feed source id, and after them the footer, voice and click URL. relayoutWithCellType() later
 * refits the caption and footer to another width without reading the reply again.
 */
#include "KNClasses/NewsFeedModel/KNNPhotoFeedItem.h"

#include "platform/base/Text.h"

std::shared_ptr<KNNPhotoFeedItem> KNNPhotoFeedItem::getNewsFeedWithData(const base::Value& data, int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    const int32_t type = integerForKey("type", data);
    if (type != 701 && type != 709 && type != 2013 && type != 2038 && type != 8905) {
        return nullptr;
    }
    auto item = std::make_shared<KNNPhotoFeedItem>(type);
    item->setNewsFeedCellType(cellType);
    loadBaseDataWithData(data, *item);
    item->setFeedSourceId(0); // set from the photos below
    loadCommonDataWithData(data, item.get());
    // Runs after the common loaders, so for 8905 the head_url read here is the one that stays.
    if (type == 8905) {
        item->setHeadUrl(stringForKey("head_url", data));
        item->chewenClickUrl_ = stringForKey("album_url", data);
    }

    const TextStyle captionStyle{std::string(kCaptionFontKey), 16, false, 2.0};
    const int64_t sourceId = longLongForKey("source_id", data);
    const base::Value& list = data["attachement_list"];
    if (list.isArray() && list.size() == 1) {
        if (auto photo = loadPhotoAttachMent(list[size_t{0}], sourceId)) {
            // mediaID() and digest() are read before the pointer is moved into photos_, which
            // leaves photo null.
            item->setFeedSourceId(photo->mediaID());
            item->photoDescription_ = richText(photo->digest(), width, captionStyle);
            item->photos_.push_back(std::move(photo));
        }
    } else if (list.isArray()) {
        for (const base::Value& entry : list.asArray()) {
            if (auto photo = loadPhotoAttachMent(entry, sourceId)) {
                // The first photo that yields a caption supplies it for the whole item; later ones
                // are not asked.
                if (!item->photoDescription_) {
                    item->photoDescription_ = richText(photo->digest(), width, captionStyle);
                }
                item->photos_.push_back(std::move(photo));
            }
        }
    }
    item->albumName_ = stringForKey("title", data);
    item->albumId_ = stringForKey("source_id", data);
    item->photoCount_ = intForKey("photo_count", data);
    // With two loaded photos, photo_count 5 and source_id "900", the text is "上传5张" and the feed
    // source id becomes 900; a single photo keeps its media id.
    if (!item->photos_.empty() && item->photoCount_ >= 1) {
        item->uploadCount_ = "上传" + std::to_string(item->photoCount_) + "张";
        if (item->photos_.size() >= 2) {
            item->setFeedSourceId(base::text::longLongValue(item->albumId_));
        }
    }
    item->loadFooterParts(data, width, item);
    const base::Value& voice = data["voice"];
    // An empty voice dictionary counts as no voice; otherwise 710 replaces the type from the
    // reply.
    if (voice.isDictionary() && voice.size() > 0) {
        item->setVoice(std::make_shared<KNNNewsFeedVoice>(voice));
        item->setType(710);
    }
    item->ppClickUrl_ = stringForKey("pp_click_url", data);
    if (!item->ppClickUrl_.empty()) {
        item->ppClickUrl_ = makeUpUrl(item->ppClickUrl_, item->userId());
    }
    return item;
}

void KNNPhotoFeedItem::relayoutWithCellType(int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    if (photoDescription_) {
        photoDescription_->layoutWithWidth(width);
    }
    relayoutFooterParts(*this, width);
}
