/*
 * Builds the item of an uploaded photo or photo set from one feed dictionary, and lays its texts
 * out again for another cell type. The type is checked first, so a foreign feed gives null before
 * anything is loaded; the photos, album, footer and voice then follow the base fields.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"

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
    if (type == 8905) {
        item->setHeadUrl(stringForKey("head_url", data));
        item->setChewenClickUrl(stringForKey("album_url", data));
    }
    item->loadUploadedPhotos(data, width, *item);
    item->loadAlbum(data, *item);
    item->loadFooterParts(data, width, item);
    // A voice overrides the accepted type: a 701 feed with a voice leaves here as 710.
    if (item->loadVoice(data)) {
        item->setType(710);
    }
    return item;
}

void KNNPhotoFeedItem::relayoutWithCellType(int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    if (photoDescription()) {
        photoDescription()->layoutWithWidth(width);
    }
    relayoutFooterParts(*this, width);
}
