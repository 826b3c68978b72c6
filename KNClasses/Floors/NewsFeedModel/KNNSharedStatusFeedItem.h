/*
 * Declares an item whose factory accepts only statuses with a non-empty status_forward and gives
 * them a new type number.
 */
#pragma once
// A forwarded status (502 -> 504, 2008 -> 2109): the sharer's words and the forwarded text with its author.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedShareParts.h"

class KNNSharedStatusFeedItem : public KNNNewsFeedItemBase,
                                public KNNNewsFeedFooterParts,
                                public KNNNewsFeedShareParts {
public:
    using KNNNewsFeedItemBase::Comments;
    using KNNNewsFeedItemBase::KNNNewsFeedItemBase;
    // Renumbering happens in this factory, so constructing the item directly skips it.
    static std::shared_ptr<KNNSharedStatusFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);
    void relayoutWithCellType(int32_t cellType) override;

    const std::shared_ptr<KNNCustomRichText>& content() const { return content_; }
    // Stores only; call relayoutWithCellType to wrap the new text.
    void setContent(std::shared_ptr<KNNCustomRichText> content) { content_ = std::move(content); }

private:
    std::shared_ptr<KNNCustomRichText> content_;
};
