#pragma once
// A shared album (104, 2009, 2035, 8020): the sharer's comment, then behind the share line the owner's name, a
// grid of the album's photos (one photo large) and the album name; the comment summary and the operation row
// below. The album name, the row and a lone photo open the album; a photo of a grid shows full-size. A
// collected album (a favourites entry) shows the same blocks with its one picture in a room of its own.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedShareCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"

#include <functional>
#include <vector>

class KNNSharedPhotoFeedItem;

class KNNShareAlbumNewsFeedCell : public KNNFeedShareCell, public KNNPhotoLayerClickDelegate {
public:
    static constexpr std::string_view kClassName = "KNNShareAlbumNewsFeedCell";
    static constexpr std::string_view kAlbumStyleKey = "_newsFeedShareSinglePhotoAlbum";
    // The room of a collected album's picture, shown or not.
    static constexpr double kFavouritePhotoHeight = 127;

    static std::shared_ptr<KNNShareAlbumNewsFeedCell> create(const std::string& identifier);
    using KNNFeedShareCell::KNNFeedShareCell;

    // 16 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);
    // The album name button of the share cells, whose tap runs `action`.
    static ui::ButtonPtr makeAlbumNameButton(std::function<void()> action);
    // "[album]" and the size it takes in the width; zero for no name.
    static gfx::Size albumTitleSize(const std::string& albumName, double width);
    // Places the button with "[name]" at (x, y) within the width; returns its height.
    static double layoutAlbumName(ui::Button& button, const std::string& albumName, double x, double y, double width);

    void setObject(const KNNFeedItemPtr& item) override;
    // A collected album, in the favourites list.
    void setUserHomeObject(const KNNFeedItemPtr& item) override;
    void cellDidSelected() override;
    using KNNNewsFeedCell::photoLayerDidClick;
    void photoLayerDidClick(const ui::ImageViewPtr& photo) override;
    void albumNameButtonClickedAction() { report(KNNFeedActionCode::Album); }

    const std::shared_ptr<KNNPhotoLayer>& photoLayer() const { return photoLayer_; }
    const ui::ButtonPtr& albumName() const { return albumName_; }
    // For each photo of the grid, the index of its attachment.
    const std::vector<size_t>& shownPhotos() const { return shownPhotos_; }

protected:
    KNNFeedActionCode rowAction() const override { return KNNFeedActionCode::Album; }
    KNNPhotoLayer* loadedPhotos() const override { return photoLayer_.get(); }
    void clearPressedLook() override;

private:
    std::shared_ptr<KNNSharedPhotoFeedItem> item() const;
    // The album name button at (left, y), or none for no name; returns the y below it.
    double layoutAlbum(const std::string& name, double left, double y);

    std::shared_ptr<KNNPhotoLayer> photoLayer_;
    ui::ButtonPtr albumName_;
    std::vector<size_t> shownPhotos_;
};
