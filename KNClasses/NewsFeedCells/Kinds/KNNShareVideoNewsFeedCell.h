#pragma once
// A shared video: the sharer's comment, then behind the share line the owner's name, the video's title and
// a 120-point area with the thumbnail and the play button; the comment summary and the operation row below.
// The title, the play button and the row play the video.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedShareCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"

class KNNShareVideoNewsFeedCell : public KNNFeedShareCell {
public:
    static constexpr std::string_view kClassName = "KNNShareVideoNewsFeedCell";
    static constexpr double kVideoArea = 120;

    static std::shared_ptr<KNNShareVideoNewsFeedCell> create(const std::string& identifier);
    using KNNFeedShareCell::KNNFeedShareCell;

    // 0 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);
    static gfx::Font sourceNameFont();

    void setObject(const KNNFeedItemPtr& item) override;
    void startPlayBtnClickAction() { report(KNNFeedActionCode::Video); }

    const std::shared_ptr<KNNCustomRichLabel>& videoTitle() const { return videoTitle_; }
    const std::shared_ptr<KNNPhotoLayer>& photoLayer() const { return photoLayer_; }
    const ui::ButtonPtr& startPlayBtn() const { return startPlayBtn_; }

protected:
    KNNFeedActionCode rowAction() const override { return KNNFeedActionCode::Video; }
    KNNPhotoLayer* loadedPhotos() const override { return photoLayer_.get(); }

private:
    std::shared_ptr<KNNCustomRichLabel> videoTitle_;
    std::shared_ptr<KNNPhotoLayer> photoLayer_;
    ui::ButtonPtr startPlayBtn_;
};
