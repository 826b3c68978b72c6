#pragma once
// A shared blog post (102, 2003, 2032): the sharer's words, the post's title and summary and its author.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedShareParts.h"

class KNNSharedBlogFeedItem : public KNNNewsFeedItemBase, public KNNNewsFeedFooterParts, public KNNNewsFeedShareParts {
public:
    using KNNNewsFeedItemBase::Comments;
    // Without a share dictionary the post and its author stay unknown (-1).
    explicit KNNSharedBlogFeedItem(int32_t type);
    static std::shared_ptr<KNNSharedBlogFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);
    void relayoutWithCellType(int32_t cellType) override;

    const std::shared_ptr<KNNCustomRichText>& title() const { return title_; }
    void setTitle(std::shared_ptr<KNNCustomRichText> title) { title_ = std::move(title); }
    const std::shared_ptr<KNNCustomRichText>& content() const { return content_; }
    void setContent(std::shared_ptr<KNNCustomRichText> content) { content_ = std::move(content); }

private:
    std::shared_ptr<KNNCustomRichText> title_;
    std::shared_ptr<KNNCustomRichText> content_;
};
