#pragma once
// A plain status: the author's text, a voice with its play count, the place it was posted at, then the
// comment summary and the operation row. Row height and layout come from the same sums (KNNFeedCellFrame).
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedBodyCell.h"

class KNNSimpleFeedItem;

class KNNSimpleNewsFeedCell : public KNNFeedBodyCell {
public:
    static constexpr std::string_view kClassName = "KNNSimpleNewsFeedCell";

    static std::shared_ptr<KNNSimpleNewsFeedCell> create(const std::string& identifier);
    using KNNFeedBodyCell::KNNFeedBodyCell;

    // 16 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);
    // Statuses whose operation row has no share button.
    static bool hidesShare(int32_t type);

    void setObject(const KNNFeedItemPtr& item) override;
    void cellDidSelected() override;

    const std::shared_ptr<KNNCustomRichLabel>& simpleContent() const { return simpleContent_; }

protected:
    std::shared_ptr<KNNNewsFeedVoice> shownVoice() const override;

private:
    std::shared_ptr<KNNCustomRichLabel> simpleContent_;
};
