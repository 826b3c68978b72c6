/*
 * Holds a shared video's texts and two addresses, one for the picture and one for the page; the
 * factory fills them, and the relayout adapts the texts to another cell type.
 */
#pragma once
// A shared video (110, 2006): the sharer's words, the video's title, thumbnail and page.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedShareParts.h"

class KNNSharedVideoFeedItem : public KNNNewsFeedItemBase, public KNNNewsFeedFooterParts, public KNNNewsFeedShareParts {
public:
    using KNNNewsFeedItemBase::Comments;
    using KNNNewsFeedItemBase::KNNNewsFeedItemBase;
    static std::shared_ptr<KNNSharedVideoFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);
    void relayoutWithCellType(int32_t cellType) override;

    const std::shared_ptr<KNNCustomRichText>& title() const { return title_; }
    void setTitle(std::shared_ptr<KNNCustomRichText> title) { title_ = std::move(title); }
    const std::string& photoUrl() const { return photoUrl_; }
    void setPhotoUrl(std::string url) { photoUrl_ = std::move(url); }
    // Empty when the feed entry has no share dictionary; the title and thumbnail do not depend on
    // it.
    const std::string& videoLinkUrl() const { return videoLinkUrl_; }
    void setVideoLinkUrl(std::string url) { videoLinkUrl_ = std::move(url); }

private:
    std::shared_ptr<KNNCustomRichText> title_;
    // Taken from the first attachment only.
    std::string photoUrl_;
    std::string videoLinkUrl_;
};
