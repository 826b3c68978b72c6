/*
 * Holds what a blog row shows and opens. The factory fills it from the server's data, and
 * relayoutWithCellType then adapts the existing texts without reading that data again.
 */
#pragma once
// A blog post (601, 2012) or a blog-like page post with its own link and footer (8906): title and summary.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

class KNNBlogFeedItem : public KNNNewsFeedItemBase, public KNNNewsFeedFooterParts {
public:
    // The collection item spells out the same key for its kinds 1 and 20, so a change here alone
    // would separate the two.
    static constexpr std::string_view kContentFontKey = "_newsFeedBlogContent";
    // The title's width in the user-home tabs.
    static constexpr double kHomeTitleWidth = 259.0;

    using KNNNewsFeedItemBase::Comments;
    using KNNNewsFeedItemBase::KNNNewsFeedItemBase;
    // Returns null for a type other than 601, 2012 or 8906, so callers must check the result.
    static std::shared_ptr<KNNBlogFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);
    void relayoutWithCellType(int32_t cellType) override;

    int64_t sourceID() const { return sourceID_; }
    void setSourceID(int64_t id) { sourceID_ = id; }
    const std::shared_ptr<KNNCustomRichText>& title() const { return title_; }
    void setTitle(std::shared_ptr<KNNCustomRichText> title) { title_ = std::move(title); }
    const std::shared_ptr<KNNCustomRichText>& content() const { return content_; }
    void setContent(std::shared_ptr<KNNCustomRichText> content) { content_ = std::move(content); }
    // Set by the factory only for 8906, when the share's "url" is a text; otherwise nullopt.
    const std::optional<std::string>& clickUrl() const { return clickUrl_; }
    void setClickUrl(std::optional<std::string> url) { clickUrl_ = std::move(url); }

private:
    int64_t sourceID_ = 0;
    // Null until set, so relayout tests both texts before use.
    std::shared_ptr<KNNCustomRichText> title_;
    std::shared_ptr<KNNCustomRichText> content_;
    std::optional<std::string> clickUrl_;
};
