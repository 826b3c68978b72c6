#pragma once
// A member's new head photo: the header with the action words, then the photo large. A tap on the photo or
// the row shows it full-size.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedBodyCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"

class KNNUpdateHeadNewsFeedCell : public KNNFeedBodyCell, public KNNPhotoLayerClickDelegate {
public:
    static constexpr std::string_view kClassName = "KNNUpdateHeadNewsFeedCell";

    static std::shared_ptr<KNNUpdateHeadNewsFeedCell> create(const std::string& identifier);
    using KNNFeedBodyCell::KNNFeedBodyCell;

    // 6 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);

    void setObject(const KNNFeedItemPtr& item) override;
    void cellDidSelected() override;
    using KNNNewsFeedCell::photoLayerDidClick;
    void photoLayerDidClick(const ui::ImageViewPtr& photo) override;

    const std::shared_ptr<KNNPhotoLayer>& photoLayer() const { return photoLayer_; }

protected:
    KNNPhotoLayer* loadedPhotos() const override { return photoLayer_.get(); }

private:
    std::shared_ptr<KNNPhotoLayer> photoLayer_;
};
