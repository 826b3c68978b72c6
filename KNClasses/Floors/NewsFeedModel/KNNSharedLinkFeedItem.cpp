/*
 * Builds a link item along one of two routes picked by the type number, and wraps its texts again
 * for another cell type. getNewsFeedWithData checks the input, computes the content width and
 * hands over to sharedLink or linkFeed. Both routes call loadThumbnail before they prepare the
 * description, because photoUrl_ decides its font and width. The sharer's words, comments and
 * terminal are filled on the sharedLink route only.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"

#include "KCCommon/KCMainUser.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedShareParts.h"

namespace {
// Room of the promotional download's picture and button beside the texts.
constexpr double kDownloadInset = 151;
// Clip value paired with clip type 2. sharedLink applies it only beside a thumbnail; linkFeed
// applies it to every description except that of an 8001 download.
constexpr double kThumbnailClipHeight = 120.0;
} // namespace

std::shared_ptr<KNNSharedLinkFeedItem> KNNSharedLinkFeedItem::getNewsFeedWithData(const base::Value& data,
                                                                                  int32_t cellType) {
    if (!data.isDictionary() || !data.contains("type") || data["type"].isNull()) {
        return nullptr;
    }
    const double width = contentWidthForCellType(cellType);
    const int32_t type = integerForKey("type", data);
    std::shared_ptr<KNNSharedLinkFeedItem> item;
    if (type == 107 || type == 2005) {
        item = sharedLink(data, type, width);
    } else if (isLinkFeedType(type)) {
        item = linkFeed(data, type, width);
    }
    // Null for a type neither route takes, and the caller then gets that null.
    if (item) {
        item->setNewsFeedCellType(cellType);
    }
    return item;
}

// Prefers large_url and falls back to url. True means that a first attachment exists, not that it
// has an address: with both keys empty the result is true while photoUrl_ is empty, and the
// description is then laid out as if there were no picture.
bool KNNSharedLinkFeedItem::loadThumbnail(const base::Value& data) {
    const base::Value& first = data["attachement_list"][size_t{0}];
    if (!first.isDictionary()) {
        return false;
    }
    std::string large = textForKey("large_url", first);
    photoUrl_ = large.empty() ? textForKey("url", first) : std::move(large);
    isGif_ = boolForKey("is_gif", first);
    attachMent_ = loadSharePhotoAttachMent(data);
    return true;
}

std::shared_ptr<KNNSharedLinkFeedItem> KNNSharedLinkFeedItem::sharedLink(const base::Value& data, int32_t type,
                                                                         double width) {
    auto item = std::make_shared<KNNSharedLinkFeedItem>(type);
    loadBaseDataWithData(data, *item);
    loadCommonDataWithData(data, item.get());
    item->title_ = titleText(stringForKey("title", data), width - KNNNewsFeedShareParts::kSharedInset, 1,
                             {std::nullopt, 15.0, true, 2.0});
    item->loadThumbnail(data);
    auto description = std::make_shared<KNNCustomRichText>();
    description->setLineSpace(2.0);
    if (!item->photoUrl_.empty()) {
        description->setClipType(2);
        description->setClipValue(kThumbnailClipHeight);
        description->setFontKey(std::string(kThumbnailFontKey));
    } else {
        description->setFontKey(std::string(kNoThumbnailFontKey));
    }
    // An empty description leaves linkDescription_ null and the prepared object is dropped. Clip,
    // spacing and font are set before the text and width go in; keep that order.
    if (const std::string text = stringForKey("description", data); !text.empty()) {
        description->setRichText(text, item->descriptionWidth(width));
        item->linkDescription_ = std::move(description);
    }
    const base::Value& share = data["share"];
    if (share.isDictionary() && share.size() > 0) {
        item->linkUrl_ = textForKey("url", share);
        item->shareComments_ = richText(stringForKey("forward_comment", share), width,
                                        {std::string(KNNNewsFeedShareParts::kSharerFontKey), 16, false, 5.0});
    }
    item->setCommentsCount(integerForKey("comment_count", data));
    item->setComments(loadCommentsWithData(data, width, item));
    item->setTerminal(loadTerminalWithData(data, width, item->terminalX()));
    return item;
}

std::shared_ptr<KNNSharedLinkFeedItem> KNNSharedLinkFeedItem::linkFeed(const base::Value& data, int32_t type,
                                                                       double width) {
    auto item = std::make_shared<KNNSharedLinkFeedItem>(type);
    // A link feed has no sharer: no author id, like, comments or footer.
    loadBaseDataWithData(data, *item);
    // Replaces whatever id the base load left, so it must stay after that call. An id is set again
    // from owner_id further down, but only when a first attachment exists.
    item->setUserId(0);
    item->renderType_ = intForKey("render_type", data);
    const int32_t linkType = intForKey("link_type", data);
    const bool download = item->renderType_ == kRenderTypeDownload;

    std::string titleSource = stringForKey("title", data);
    // A link without a title shows its address instead; if both are empty, title_ stays null.
    if (titleSource.empty()) {
        titleSource = stringForKey("url", data);
    }
    if (!titleSource.empty()) {
        auto title = std::make_shared<KNNCustomRichText>();
        title->setFontSize(15.0);
        double titleWidth = width - KNNNewsFeedShareParts::kSharedInset;
        if (download) {
            // A download title is not set bold and makes room for the button: a content width of
            // 300 leaves 300 - 151 = 149.
            title->setClipType(1);
            title->setClipValue(1.0);
            titleWidth = width - kDownloadInset;
        } else {
            title->setBoldFont(true);
            title->setLineSpace(2.0);
        }
        title->setTitleText(titleSource, titleWidth, 1);
        item->title_ = std::move(title);
    }
    // Engaged even when the url is empty, whereas sharedLink never sets it. For link types other
    // than 1, linkUrl_ receives the same string.
    item->orginalLinkUrl_ = stringForKey("url", data);
    if (linkType == 1) {
        const auto ticket = KCMainUser::sharedInstance()->ticket();
        if (!item->orginalLinkUrl_->empty() && ticket && !ticket->empty()) {
            item->linkUrl_ = *item->orginalLinkUrl_ + "&sid=" + *ticket;
        }
    } else {
        item->linkUrl_ = *item->orginalLinkUrl_;
    }
    if (item->loadThumbnail(data)) {
        item->setUserId(longLongForKey("owner_id", data));
    }
    if (const std::string text = stringForKey("description", data); !text.empty()) {
        auto description = std::make_shared<KNNCustomRichText>();
        description->setFontKey(std::string(item->photoUrl_.empty() ? kNoThumbnailFontKey : kThumbnailFontKey));
        double descriptionWidth = item->descriptionWidth(width);
        // Type and render type both count: 8001 with render type 4 gets clip type 1 with value 3
        // and the fixed inset, while 8002 with render type 4 takes the other branch and the width
        // that depends on the thumbnail.
        if (download && type == 8001) {
            description->setClipType(1);
            description->setClipValue(3.0);
            description->setLineSpace(1.0);
            descriptionWidth = width - kDownloadInset;
        } else {
            description->setClipType(2);
            description->setClipValue(kThumbnailClipHeight);
            description->setLineSpace(2.0);
        }
        description->setRichText(text, descriptionWidth);
        item->linkDescription_ = std::move(description);
    }
    item->setCommentsCount(integerForKey("comment_count", data));
    return item;
}

void KNNSharedLinkFeedItem::relayoutWithCellType(int32_t cellType) {
    const double width = contentWidthForCellType(cellType);
    // Null after linkFeed, since only sharedLink fills it at load.
    if (shareComments_) {
        shareComments_->layoutWithWidth(width);
    }
    if (linkDescription_) {
        linkDescription_->layoutWithWidth(descriptionWidth(width));
    }
    if (title_) {
        title_->layoutWithWidth(width - KNNNewsFeedShareParts::kSharedInset);
    }
    relayoutFooterParts(*this, width);
}
