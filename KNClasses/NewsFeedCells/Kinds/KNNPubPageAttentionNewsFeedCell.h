#pragma once
// A member followed a public page: the header with the action words, the page's name line, and the page's
// picture as a one-photo grid. The picture or the row opens the page; the name reaches the base's name
// handler with the page's id.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedBodyCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"

#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTitleControl.h"

class KNNPubPageAttentionNewsFeedCell : public KNNFeedBodyCell, public KNNPhotoLayerClickDelegate {
public:
    static constexpr std::string_view kClassName = "KNNPubPageAttentionNewsFeedCell";
    static constexpr std::string_view kPageNameStyleKey = "_newsFeedPublicPageName";
    // The picture's block, its gap below included.
    static constexpr double kPictureBlock = 127;

    static std::shared_ptr<KNNPubPageAttentionNewsFeedCell> create(const std::string& identifier);
    using KNNFeedBodyCell::KNNFeedBodyCell;

    // 6 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);
    // The page's name on one line; zero without a name.
    static gfx::Size pageNameSize(const std::string& name);

    void setObject(const KNNFeedItemPtr& item) override;
    void cellDidSelected() override;
    using KNNNewsFeedCell::photoLayerDidClick;
    void photoLayerDidClick(const ui::ImageViewPtr& photo) override;

    const std::shared_ptr<KNNTitleControl>& pubPageTitle() const { return pubPageTitle_; }
    const std::shared_ptr<KNNPhotoLayer>& photoLayer() const { return photoLayer_; }

protected:
    KNNPhotoLayer* loadedPhotos() const override { return photoLayer_.get(); }

private:
    std::shared_ptr<KNNTitleControl> pubPageTitle_;
    std::shared_ptr<KNNPhotoLayer> photoLayer_;
};
