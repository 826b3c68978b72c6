#pragma once
// A photo shared from another member (103, 111, 2004, 2036, 8022), or one kept in the member's favourites: the
// sharer's comment, then behind the share line the owner's name, the description, the photo, the voice and the
// album name; the comment summary and the operation row below. The photo and the row show the photo full-size,
// the album name opens the album.
//
// Shared photos arrive through setObject, favourites entries (KNNCollectionFeedItem) through
// setUserHomeObject. Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedShareCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"

class KNNCollectionFeedItem;
class KNNSharedPhotoFeedItem;

class KNNSharePhotosNewsFeedCell : public KNNFeedShareCell, public KNNPhotoLayerClickDelegate {
public:
    static constexpr std::string_view kClassName = "KNNSharePhotosNewsFeedCell";
    // A favourites entry's photo takes this much room whether or not it has one.
    static constexpr double kFavouritePhotoHeight = 127;

    static std::shared_ptr<KNNSharePhotosNewsFeedCell> create(const std::string& identifier);
    using KNNFeedShareCell::KNNFeedShareCell;

    // Both item classes; 16 for any other item.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);
    // The shared photo's address, reduced and in WebP unless it already is a reduced copy.
    static std::string transformPhotoURLIfNeeded(float width, float height, std::string_view url);

    void setObject(const KNNFeedItemPtr& item) override;
    void setUserHomeObject(const KNNFeedItemPtr& item) override;
    void cellDidSelected() override;
    using KNNNewsFeedCell::photoLayerDidClick;
    void photoLayerDidClick(const ui::ImageViewPtr& photo) override;
    void shareAlbumClickAction() { report(KNNFeedActionCode::Album); }

    const std::shared_ptr<KNNCustomRichLabel>& photoDescription() const { return photoDescription_; }
    const std::string& photoUrl() const { return photoUrl_; }
    const std::shared_ptr<KNNPhotoLayer>& photoLayer() const { return photoLayer_; }
    const ui::ButtonPtr& alumNameBtn() const { return alumNameBtn_; }

protected:
    KNNFeedActionCode rowAction() const override { return KNNFeedActionCode::Photo; }
    KNNPhotoLayer* loadedPhotos() const override { return photoLayer_.get(); }
    std::shared_ptr<KNNNewsFeedVoice> shownVoice() const override;
    bool hidesPlayCount() const override { return true; }
    void clearPressedLook() override;

private:
    // The description, photo block (laid out by `photo`), voice and album name from y; returns the y below.
    double layoutSource(const std::shared_ptr<KNNCustomRichText>& description,
                        const std::function<double(double)>& photo, const std::shared_ptr<KNNNewsFeedVoice>& voice,
                        const std::string& albumName, double left, double y);

    std::shared_ptr<KNNCustomRichLabel> photoDescription_;
    std::string photoUrl_;
    std::shared_ptr<KNNPhotoLayer> photoLayer_;
    ui::ButtonPtr alumNameBtn_;
};
