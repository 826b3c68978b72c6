/*
 * Builds the item of a shared check-in (8025) or a shared promotion (8027, 8029), and lays it out
 * again for another cell type. Both kinds first go through the same loading of base fields, voice,
 * share, attachment, comments and terminal. A promotion then overwrites the sharer's words and the
 * description, so that block has to stay last.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNShareCheckInFeedItem.h"

#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"

namespace {

// A shared promotion's parameters: its creative, click and picture; the proposal page only with a picture.
base::Value sharedCheckInPara(const base::Value& data) {
    // The merchant's entries go in first, so a creative, click or picture key of the feed itself
    // replaces a merchant entry of the same name.
    base::Value para = base::Value(base::Dictionary());
    for (const auto& [key, value] : data["merchant"].asDictionary()) {
        para.set(std::string(key), value);
    }
    for (const char* key : {"creative_id", "ss_click_url", "imageUrl"}) {
        if (data.contains(key)) {
            para.set(key, data[key]);
        }
    }
    if (data.contains("imageUrl") && data.contains("proposal_url")) {
        para.set("proposal_url", data["proposal_url"]);
    }
    return para;
}

} // namespace

std::shared_ptr<KNNShareCheckInFeedItem> KNNShareCheckInFeedItem::getNewsFeedWithData(const base::Value& data,
                                                                                      int32_t cellType) {
    if (!data.isDictionary() || data.size() == 0) {
        return nullptr;
    }
    const int32_t type = integerForKey("type", data);
    if (type != 8025 && type != 8027 && type != 8029) {
        return nullptr;
    }
    const double width = contentWidthForCellType(cellType);
    // The type check above leaves three types, so whatever is not 8025 is a promotion.
    const bool promotion = type != 8025;
    auto item = std::make_shared<KNNShareCheckInFeedItem>(type);
    item->setNewsFeedCellType(cellType);
    loadBaseDataWithData(data, *item);
    loadCommonDataWithData(data, item.get());
    // The result is not used: a voice does not change the type here, as it does for an uploaded
    // photo.
    item->loadVoice(data);
    const base::Value& share = data["share"];
    const bool hasShare = share.isDictionary() && share.size() > 0;
    if (hasShare) {
        item->setForwardComments(richText(sharerWords(share), width, {std::string(kSharerFontKey), 16, false, 2.0}));
        item->setSourceUserName(stringForKey("owner_name", share));
        // The album id is the "source_id" inside the share, not the feed's own, which is read
        // below for the promotion photo.
        item->albumId_ = longLongForKey("source_id", share);
    }
    const int64_t sourceId = longLongForKey("source_id", data);
    item->attachMent_ = promotion ? KNNCheckInFeedItem::promotionPhoto(data, sourceId) : loadSharePhotoAttachMent(data);
    // Laid out 11 narrower than the sharer's words to fit the box: 289 when the content is 300
    // wide.
    item->photoDescription_ = richText(stringForKey("description", data), width - kSharedInset,
                                       {std::string(kSharedTextFontKey), 16, false, 2.0});
    item->albumName_ = stringForKey("title", data);
    item->setCommentsCount(integerForKey("comment_count", data));
    item->setComments(loadCommentsWithData(data, width, item));
    item->setTerminal(loadTerminalWithData(data, width, item->terminalX()));
    item->checkInPara_ = sharedCheckInPara(data);
    if (promotion) {
        // The words may still be unset, for instance when the feed has no share, so a line is made
        // before its text is set.
        if (!item->forwardComments()) {
            auto line = std::make_shared<KNNCustomRichText>();
            line->setFontKey(std::string(kSharedTextFontKey));
            line->setLineSpace(2.0);
            item->setForwardComments(std::move(line));
        }
        // "Recommended to you" replaces whatever the sharer wrote.
        item->forwardComments()->setRichText("向你推荐", width);
        // A proposal takes the place of the owner name read from the share; without the key that
        // name stays.
        if (data.contains("proposal")) {
            item->setSourceUserName(stringForKey("proposal", data));
        }
        // A promotion shows its visitors text or no description at all; the feed's own
        // "description" is dropped either way.
        if (const auto visitors = KNNCheckInFeedItem::visitorsText(data)) {
            if (!item->photoDescription_) {
                item->photoDescription_ = std::make_shared<KNNCustomRichText>();
            }
            item->photoDescription_->setRichText(*visitors, width - kSharedInset);
        } else {
            item->photoDescription_ = nullptr;
        }
    }
    return item;
}

// Has to use the same widths as the factory, with the description narrower by kSharedInset. Both
// texts can be null, the description on purpose for a promotion without visitors.
void KNNShareCheckInFeedItem::relayoutWithCellType(int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    if (forwardComments()) {
        forwardComments()->layoutWithWidth(width);
    }
    if (photoDescription_) {
        photoDescription_->layoutWithWidth(width - kSharedInset);
    }
    relayoutFooterParts(*this, width);
}
