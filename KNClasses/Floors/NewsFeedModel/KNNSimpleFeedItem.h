#pragma once
// A status of the author's own: a text status (503, 2108), a voice status (580), or a place status (1101
// check-in, 1104 review, 1105 wish to go) with the comment made at the place. Forwarded statuses are shared
// items (KNNSharedStatusFeedItem).

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

class KNNSimpleFeedItem : public KNNNewsFeedItemBase, public KNNNewsFeedFooterParts {
public:
    static constexpr std::string_view kContentFontKey = "_newsFeedSelfStatus";

    using KNNNewsFeedItemBase::Comments;

    explicit KNNSimpleFeedItem(int32_t type);
    // Nothing for a type it does not take.
    static std::shared_ptr<KNNSimpleFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);
    void relayoutWithCellType(int32_t cellType) override;

    const std::string& action() const { return action_; }
    void setAction(std::string action) { action_ = std::move(action); }
    const std::shared_ptr<KNNCustomRichText>& content() const { return content_; }
    void setContent(std::shared_ptr<KNNCustomRichText> content) { content_ = std::move(content); }

private:
    std::string action_;
    std::shared_ptr<KNNCustomRichText> content_;
};
