#pragma once
// A blog shared from its author: the sharer's comment, then behind the share line the owner's name, the
// blog's title and its content text; the comment summary and the operation row below. A tap on the title or
// the row opens the blog.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedShareCell.h"

class KNNShareBlogNewsFeedCell : public KNNFeedShareCell {
public:
    static constexpr std::string_view kClassName = "KNNShareBlogNewsFeedCell";

    static std::shared_ptr<KNNShareBlogNewsFeedCell> create(const std::string& identifier);
    using KNNFeedShareCell::KNNFeedShareCell;

    // 16 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);
    static gfx::Font sourceNameFont() { return gfx::Font::boldSystemFont(15); }

    void setObject(const KNNFeedItemPtr& item) override;
    void blogTitleClickedAction() { report(KNNFeedActionCode::Blog); }

    const std::shared_ptr<KNNCustomRichLabel>& blogTitle() const { return blogTitle_; }
    const std::shared_ptr<KNNCustomRichLabel>& blogContent() const { return blogContent_; }

protected:
    KNNFeedActionCode rowAction() const override { return KNNFeedActionCode::Blog; }

private:
    std::shared_ptr<KNNCustomRichLabel> blogTitle_;
    std::shared_ptr<KNNCustomRichLabel> blogContent_;
};
