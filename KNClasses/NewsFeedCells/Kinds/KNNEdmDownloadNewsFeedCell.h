#pragma once
// A promotional download link: the sharer's comment, then a framed 70-point block with the thumbnail, the
// link's title, up to three lines of description and the download picture, the share line at its left and
// the client line in the header. The row, the thumbnail, the title and the download picture open the link.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedShareCell.h"

class KNNBackgroundImageView;
class KNNSharedLinkFeedItem;

class KNNEdmDownloadNewsFeedCell : public KNNFeedShareCell {
public:
    static constexpr std::string_view kClassName = "KNNEdmDownloadNewsFeedCell";
    static constexpr double kBlockHeight = 70;
    static constexpr double kThumbnailSide = 70;
    static constexpr double kTitleHeight = 17;

    static std::shared_ptr<KNNEdmDownloadNewsFeedCell> create(const std::string& identifier);
    using KNNFeedShareCell::KNNFeedShareCell;

    // 0 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);
    // The download block's left edge: 40 beside the head, 11 in a member's own lists.
    static double downloadEdge(int32_t cellType) { return cellType >= 2 && cellType <= 4 ? 40 : 11; }

    void setObject(const KNNFeedItemPtr& item) override;
    void refreshObject() override;
    void changeSkinAction(KCResManager& manager) override;
    void photoClickedAction() { report(KNNFeedActionCode::Link); }
    void downloadClickAction() { report(KNNFeedActionCode::Link); }

    const std::shared_ptr<KNNBackgroundImageView>& imgBackGround() const { return imgBackGround_; }
    const ui::ImageViewPtr& photoLayer() const { return photoLayer_; }
    const std::shared_ptr<KNNCustomRichLabel>& linkTitle() const { return linkTitle_; }
    const std::shared_ptr<KNNCustomRichLabel>& linkDescription() const { return linkDescription_; }
    const ui::ImageViewPtr& downloadImageView() const { return downloadImageView_; }

protected:
    KNNFeedActionCode rowAction() const override { return KNNFeedActionCode::Link; }

private:
    void styleBlocks(KCResManager& manager);

    std::shared_ptr<KNNBackgroundImageView> imgBackGround_;
    ui::ImageViewPtr photoLayer_;
    std::shared_ptr<KNNCustomRichLabel> linkTitle_;
    std::shared_ptr<KNNCustomRichLabel> linkDescription_;
    ui::ImageViewPtr downloadImageView_;
};
