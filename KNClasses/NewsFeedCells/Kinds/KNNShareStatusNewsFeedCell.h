#pragma once
// A forwarded status: the sharer's words, then behind the share line the author's name and the forwarded
// text; the comment summary and the operation row below. A tap on the row opens the comments.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedShareCell.h"

class KNNShareStatusNewsFeedCell : public KNNFeedShareCell {
public:
    static constexpr std::string_view kClassName = "KNNShareStatusNewsFeedCell";

    static std::shared_ptr<KNNShareStatusNewsFeedCell> create(const std::string& identifier);
    using KNNFeedShareCell::KNNFeedShareCell;

    // 6 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);
    // The author's name is laid out on one line in this font, and measured so for the row height too.
    static gfx::Font sourceNameFont() { return gfx::Font::boldSystemFont(15); }

    void setObject(const KNNFeedItemPtr& item) override;

    const std::shared_ptr<KNNCustomRichLabel>& statusContent() const { return statusContent_; }

protected:
    KNNFeedActionCode rowAction() const override { return KNNFeedActionCode::CommentList; }

private:
    std::shared_ptr<KNNCustomRichLabel> statusContent_;
};
