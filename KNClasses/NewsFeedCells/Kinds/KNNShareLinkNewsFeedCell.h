#pragma once
// A shared web link: the sharer's comment, then behind the share line the link's title, its thumbnail with
// the description beside it (or the description alone); the comment summary and the operation row below.
// The title, the thumbnail and the row open the link.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedShareCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"

class KNNSharedLinkFeedItem;

class KNNShareLinkNewsFeedCell : public KNNFeedShareCell, public KNNPhotoLayerClickDelegate {
public:
    static constexpr std::string_view kClassName = "KNNShareLinkNewsFeedCell";
    static constexpr double kThumbnailSide = 120;
    static constexpr double kDescriptionOffset = 127;

    static std::shared_ptr<KNNShareLinkNewsFeedCell> create(const std::string& identifier);
    using KNNFeedShareCell::KNNFeedShareCell;

    // 0 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);
    // The thumbnail and description block under the title.
    static double linkBlockHeight(const KNNSharedLinkFeedItem& item);
    // Links whose feed has no comment summary or operation row.
    static bool hidesFooter(int32_t type) { return type == 8002; }

    void setObject(const KNNFeedItemPtr& item) override;
    using KNNNewsFeedCell::photoLayerDidClick;
    void photoLayerDidClick(const ui::ImageViewPtr&) override { shareLinkClickAction(); }
    void shareLinkClickAction() { report(KNNFeedActionCode::Link); }

    const std::shared_ptr<KNNCustomRichLabel>& linkTitle() const { return linkTitle_; }
    const std::shared_ptr<KNNCustomRichLabel>& linkDescription() const { return linkDescription_; }
    const std::shared_ptr<KNNPhotoLayer>& photoLayer() const { return photoLayer_; }

protected:
    KNNFeedActionCode rowAction() const override { return KNNFeedActionCode::Link; }
    KNNPhotoLayer* loadedPhotos() const override { return photoLayer_.get(); }

private:
    std::shared_ptr<KNNCustomRichLabel> linkTitle_;
    std::shared_ptr<KNNCustomRichLabel> linkDescription_;
    std::shared_ptr<KNNPhotoLayer> photoLayer_;
};
