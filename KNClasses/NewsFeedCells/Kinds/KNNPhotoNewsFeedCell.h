#pragma once
// A photo upload: the description, the photos (one large photo for single uploads, else a grid of up to
// nine), a voice with its play count, the album name, the place line, then the comment summary and the
// operation row. Uploads of a web album page (8905) have no summary or row, and their taps open the album.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedBodyCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"

#include <optional>

class KNNNewsFeedAlbumParts;
class KNNNewsFeedFooterParts;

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

    // What a photo body reads of its item: the photo uploads and the check-ins hold the same parts.
    struct PhotoBody {
        const KNNNewsFeedItemBase* item = nullptr;
        const KNNNewsFeedFooterParts* footer = nullptr;
        KNNNewsFeedAlbumParts* album = nullptr;
    };

    const std::shared_ptr<KNNCustomRichLabel>& desLabel() const { return desLabel_; }
    const std::shared_ptr<KNNPhotoLayer>& photoLayer() const { return photoLayer_; }
    const ui::ButtonPtr& albumNameButton() const { return albumNameButton_; }

protected:
    // The photo upload's parts; none for an item of another kind.
    virtual std::optional<PhotoBody> photoBody(const KNNFeedItemPtr& item) const;
    virtual bool showsLarge(int32_t type) const { return showsLargePhoto(type); }
    virtual int voiceSourceType() const;
    // The blocks a kind adds under the place line, from y; returns the y below them.
    virtual double layoutAfterPlace(double y, double edge, double bodyWidth) {
        (void)edge;
        (void)bodyWidth;
        return y;
    }
    // Whether the comment summary and operation row show.
    virtual bool showsFooter(int32_t type) const { return type != kWebAlbumType; }
    // The row height of a photo body: `afterPlace` is the height of the blocks a kind adds under the place line.
    static float bodyHeight(const PhotoBody& body, ui::TableView* table, int32_t cellType, bool large,
                            double afterPlace, bool footer);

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
