/*
 * Recognises shared photos and albums by type number and fills one item class for both. The loader
 * takes the common steps first, splits by kind for the ids and the kind's own content, then comes
 * together again for the click URL, name, comments and terminal. The relayout repeats only the
 * wrapping of the texts, at the widths the loader used.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"

bool KNNSharedPhotoFeedItem::isSinglePhotoType(int32_t type) {
    return type == 104 || type == 2009 || type == 2035 || type == 8020;
}

// Must stay disjoint from the photo types: the loader tests those first and treats every other
// accepted type as an album.
bool KNNSharedPhotoFeedItem::isAlbumType(int32_t type) {
    return type == 103 || type == 2004 || type == 2036 || type == 8022;
}

std::shared_ptr<KNNSharedPhotoFeedItem> KNNSharedPhotoFeedItem::getNewsFeedWithData(const base::Value& data,
                                                                                    int32_t cellType) {
    if (!data.isDictionary() || data.size() == 0) {
        return nullptr;
    }
    const double width = contentWidthForCellType(cellType);
    const int32_t type = integerForKey("type", data);
    if (!isSinglePhotoType(type) && !isAlbumType(type)) {
        return nullptr;
    }
    auto item = std::make_shared<KNNSharedPhotoFeedItem>(type);
    item->setNewsFeedCellType(cellType);
    loadBaseDataWithData(data, *item);
    loadCommonDataWithData(data, item.get());
    item->loadVoice(data);
    const base::Value& share = data["share"];
    const bool hasShare = share.isDictionary() && share.size() > 0;
    if (hasShare) {
        item->setForwardComments(richText(sharerWords(share), width, {std::string(kSharerFontKey), 16, false, 2.0}));
        item->setSourceUserName(stringForKey("owner_name", share));
    }
    item->attachMent_ = loadSharePhotoAttachMent(data);
    if (isSinglePhotoType(type)) {
        // For a photo the ids go onto the attachment, not into the item's own source fields;
        // without an attachment they are not kept.
        if (item->attachMent_) {
            item->attachMent_->setMediaID(longLongForKey("source_id", share));
            item->attachMent_->setSourceOwnerID(longLongForKey("owner_id", share));
        }
        item->attachMents_ = loadSharePhotoAttachMents(data);
    } else {
        if (hasShare) {
            item->albumId_ = longLongForKey("source_id", share);
        }
        item->photoDescription_ = richText(stringForKey("description", data), width - kSharedInset,
                                           {std::string(kSharedTextFontKey), 16, false, 2.0});
    }
    // Only these two types get a click URL. makeUpUrl takes the item's user id, so this belongs
    // after the base and common loads; an empty URL leaves ssClickurl_ empty.
    if (type == 8020 || type == 8022) {
        const std::string click = stringForKey("ss_click_url", data);
        if (!click.empty()) {
            item->ssClickurl_ = makeUpUrl(click, item->userId());
        }
    }
    item->albumName_ = stringForKey("title", data);
    item->setCommentsCount(integerForKey("comment_count", data));
    item->setComments(loadCommentsWithData(data, width, item));
    item->setTerminal(loadTerminalWithData(data, width, item->terminalX()));
    return item;
}

void KNNSharedPhotoFeedItem::relayoutWithCellType(int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    if (forwardComments()) {
        forwardComments()->layoutWithWidth(width);
    }
    // The loader sets this for albums only, so a photo item skips it.
    if (photoDescription_) {
        photoDescription_->layoutWithWidth(width - kSharedInset);
    }
    relayoutFooterParts(*this, width);
}
