#pragma once
// A photo upload drawn as an album entry: the description, a grid of up to nine photos, the album name and
// the place line, with the client line in the header; no voice, comment summary or operation row. Every tap
// on the photos, the album name or the row opens the album.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedBodyCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"

#include <vector>

class KNNPhotoFeedItem;

class KNNAlbumNewsFeedCell : public KNNFeedBodyCell, public KNNPhotoLayerClickDelegate {
public:
    static constexpr std::string_view kClassName = "KNNAlbumNewsFeedCell";
    static constexpr double kPlaceLineSpace = 4;

    static std::shared_ptr<KNNAlbumNewsFeedCell> create(const std::string& identifier);
    using KNNFeedBodyCell::KNNFeedBodyCell;

    // 6 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);

    void setObject(const KNNFeedItemPtr& item) override;
    void refreshObject() override;
    void changeSkinAction(KCResManager& manager) override;
    void cellDidSelected() override;
    using KNNNewsFeedCell::photoLayerDidClick;
    void photoLayerDidClick(const ui::ImageViewPtr& photo) override;
    void albumNameButtonClickedAction() { report(KNNFeedActionCode::Album); }
    // The album entry has no comment summary or operation row to answer.
    void commentListClickAction() override {}
    void commentButtonAction() override {}
    void shareButtonClickAction() override {}

    const std::shared_ptr<KNNCustomRichLabel>& desLabel() const { return desLabel_; }
    const std::shared_ptr<KNNPhotoLayer>& photos() const { return photos_; }
    const ui::ButtonPtr& albumNameButton() const { return albumNameButton_; }

protected:
    KNNPhotoLayer* loadedPhotos() const override { return photos_.get(); }
    void clearPressedLook() override;

private:
    void styleLabels(KCResManager& manager);

    std::shared_ptr<KNNCustomRichLabel> desLabel_;
    std::shared_ptr<KNNPhotoLayer> photos_;
    ui::ButtonPtr albumNameButton_;
    // Which of the item's photos each grid photo shows.
    std::vector<size_t> shownPhotos_;
};
