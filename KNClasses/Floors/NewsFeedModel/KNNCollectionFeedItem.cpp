/*
 * Turns one saved entry of the member's collection into a feed row. The server's type is kept as
 * the collection type, which picks the description's font, clipping and width and whether a voice
 * is read, while the row itself gets one fixed local type. Relayout repeats the same width rules
 * for a new cell type.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

// Depends on collectionType_ and photoUrl_, so both must be set before the call. With a width of
// 300, a link kind gets 292 without a picture and 155 with one, and other kinds get 289.
double KNNCollectionFeedItem::descriptionWidth(double width) const {
    if (isLinkKind(collectionType_)) {
        return photoUrl_.empty() ? width - 8 : width - 145;
    }
    return width - 11;
}

std::shared_ptr<KNNCollectionFeedItem> KNNCollectionFeedItem::getNewsFeedWithData(const base::Value& data,
                                                                                  int32_t cellType) {
    // An empty dictionary is refused too, so no blank row is made.
    if (!data.isDictionary() || data.size() == 0) {
        return nullptr;
    }
    const double width = contentWidthForCellType(cellType);
    auto item = std::make_shared<KNNCollectionFeedItem>();
    item->setNewsFeedCellType(cellType);
    // The owner of the saved source stands as the row's author, and the entry's "id" serves as
    // feed id, feed source id and share id alike.
    item->setUserId(longLongForKey("source_owner_id", data));
    item->setFeedId(longLongForKey("id", data));
    item->setFeedSourceId(longLongForKey("id", data));
    item->setUserName(stringForKey("source_owner_name", data));
    item->sourceID_ = longLongForKey("source_id", data);
    item->sourceOwnerName_ = stringForKey("source_owner_name", data);
    item->sourceOwnerID_ = longLongForKey("source_owner_id", data);
    loadCommonDataWithData(data, item.get());
    auto time = std::make_shared<KNNTimeData>();
    time->setTime(longLongForKey("time", data));
    item->setTime(std::move(time));
    // The server's type goes here, not into the base type, which is set to kCollectionType further
    // down.
    item->collectionType_ = intForKey("type", data);
    item->shareID_ = longLongForKey("id", data);
    item->photoUrl_ = textForKey("photo", data);
    item->isGif_ = boolForKey("is_gif", data);

    std::string titleSource = stringForKey("title", data);
    // A entry without a title shows its URL instead, so the title line is blank only when both are
    // missing.
    if (titleSource.empty()) {
        titleSource = stringForKey("url", data);
    }
    item->title_ = titleText(titleSource, width - 11, 1, {std::nullopt, 14.0, true, 2.0});
    item->url_ = textForKey("url", data);

    // Without a comment the field stays null, which relayout tests for.
    if (const std::string comment = stringForKey("forward_comment", data); !comment.empty()) {
        item->forwardComment_ = std::make_shared<KNNCustomRichText>();
        item->forwardComment_->setFontKey("_newsFeedSelfStatus");
        item->forwardComment_->setLineSpace(2.0);
        item->forwardComment_->setClipType(1);
        item->forwardComment_->setClipValue(4.0);
        item->forwardComment_->setRichText(comment, width);
    }

    const base::Value& photoInfo = data["photo_info"];
    const bool hasPhotoInfo = photoInfo.isDictionary() && photoInfo.size() > 0;
    // With photo info, the description is taken from the entry's "title", so "description" is
    // ignored even if it was sent.
    const std::string description = stringForKey(hasPhotoInfo ? "title" : "description", data);
    if (!description.empty()) {
        auto text = std::make_shared<KNNCustomRichText>();
        const int32_t kind = item->collectionType_;
        // Kinds outside these three groups keep the text object's default font and spacing.
        if (isLinkKind(kind)) {
            text->setFontKey(item->photoUrl_.empty() ? "_newsFeedShareLinkContentNoThumbnail"
                                                     : "_newsFeedShareLinkContentWithThumbnail");
            text->setLineSpace(2.0);
            text->setClipType(2);
            text->setClipValue(120.0);
        } else if (kind == 1 || kind == 20) {
            text->setFontKey("_newsFeedBlogContent");
            text->setLineSpace(5.0);
        } else if (kind == 2 || kind == 22) {
            text->setFontKey("_newsFeedShareTargetStatus");
            text->setLineSpace(5.0);
        }
        // Comes after the style settings so that they apply to this layout; the width call needs
        // the picture URL read above.
        text->setRichText(description, item->descriptionWidth(width));
        item->newsFeedDescription_ = std::move(text);
    }
    item->commentsCount_ = intForKey("comment_count", data);
    item->setType(kCollectionType);

    // The album is always created. Its source is album_info if filled, else photo_info, else the
    // entry's own id and title, as when the entry is itself the album.
    auto album = std::make_shared<KNNAlbumClass>();
    const base::Value& albumInfo = data["album_info"];
    if (albumInfo.isDictionary() && albumInfo.size() > 0) {
        album->setAlbumID(longLongForKey("id", albumInfo));
        album->setAlbumName(stringForKey("title", albumInfo));
    } else if (hasPhotoInfo) {
        album->setAlbumID(NSDictionaryKNAdditions::longLongForKey(photoInfo, "album_id", 0));
        if (photoInfo.contains("album_name")) {
            album->setAlbumName(stringForKey("album_name", photoInfo));
        } else {
            // Replaces the record's initial empty text, so a missing name differs from an empty
            // one.
            album->setAlbumName(std::nullopt);
        }
    } else {
        album->setAlbumID(longLongForKey("id", data));
        album->setAlbumName(stringForKey("title", data));
    }
    item->albumInfo_ = std::move(album);

    const base::Value& voice = data["voice"];
    // Only kinds 2 and 22 carry a voice; for others voice_ stays null even if the server sent one.
    if ((item->collectionType_ == 2 || item->collectionType_ == 22) && voice.isDictionary() && voice.size() > 0) {
        item->voice_ = std::make_shared<KNNNewsFeedVoice>(voice);
    }
    return item;
}

void KNNCollectionFeedItem::relayoutWithCellType(int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    if (forwardComment_) {
        forwardComment_->layoutWithWidth(width);
    }
    if (newsFeedDescription_) {
        // Goes through descriptionWidth again, so the space left for a picture stays the same as
        // at loading.
        newsFeedDescription_->layoutWithWidth(descriptionWidth(width));
    }
    if (title_) {
        // Must match the width used when the title was built: 289 for a cell width of 300.
        title_->layoutWithWidth(width - 11);
    }
    if (time()) {
        time()->relayout();
    }
}
