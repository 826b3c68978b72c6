#pragma once
// A photo upload: the description, the photos (one large photo for single uploads, else a grid of up to
// nine), a voice with its play count, the album name, the place line, then the comment summary and the
// operation row. Uploads of a web album page (8905) have no summary or row, and their taps open the album.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedBodyCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"

class KNNPhotoFeedItem;

class KNNPhotoNewsFeedCell : public KNNFeedBodyCell, public KNNPhotoLayerClickDelegate {
public:
    static constexpr std::string_view kClassName = "KNNPhotoNewsFeedCell";
    static constexpr int32_t kWebAlbumType = 8905;
    static constexpr std::string_view kAlbumStyleKey = "_newsFeedPhotoAlbum";

    static std::shared_ptr<KNNPhotoNewsFeedCell> create(const std::string& identifier);
    using KNNFeedBodyCell::KNNFeedBodyCell;

    // 6 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);
    // Uploads shown as one large photo.
    static bool showsLargePhoto(int32_t type) { return type == 701 || type == 710 || type == 2038; }
    // "[album]" and the size it takes in the body width.
    static std::string albumTitle(const std::string& albumName) { return "[" + albumName + "]"; }
    static gfx::Size albumTitleSize(const std::string& albumName, double bodyWidth);

    void setObject(const KNNFeedItemPtr& item) override;
    void cellDidSelected() override;
    void prepareForReuse() override;
    void changeSkinAction(KCResManager& manager) override;
    using KNNNewsFeedCell::photoLayerDidClick;
    void photoLayerDidClick(const ui::ImageViewPtr& photo) override;
    void albumNameButtonClickedAction() { report(KNNFeedActionCode::Album); }

    const std::shared_ptr<KNNCustomRichLabel>& desLabel() const { return desLabel_; }
    const std::shared_ptr<KNNPhotoLayer>& photoLayer() const { return photoLayer_; }
    const ui::ButtonPtr& albumNameButton() const { return albumNameButton_; }

protected:
    KNNPhotoLayer* loadedPhotos() const override { return photoLayer_.get(); }
    std::shared_ptr<KNNNewsFeedVoice> shownVoice() const override;
    bool hidesPlayCount() const override { return newsFeedCellType() == 4; }
    void clearPressedLook() override;

private:
    std::shared_ptr<KNNCustomRichLabel> desLabel_;
    std::shared_ptr<KNNPhotoLayer> photoLayer_;
    ui::ButtonPtr albumNameButton_;
    // Which of the item's photos each grid photo shows.
    std::vector<size_t> shownPhotos_;
};
