#pragma once
// A shared check-in (8025) or a merchant check-in recommended to the member (8027, 8029): the sharer's
// comment, then behind the share line the owner's name, the description, the large photo, the voice and the
// album name; the comment summary and the operation row below. A shared check-in's photo shows full-size; a
// recommended one's opens the merchant's page and reports the click.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNFeedShareCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"

class KNNShareCheckInFeedItem;

class KNNShareCheckinCell : public KNNFeedShareCell, public KNNPhotoLayerClickDelegate {
public:
    static constexpr std::string_view kClassName = "KNNShareCheckinCell";
    static constexpr int32_t kSharedCheckIn = 8025;

    static std::shared_ptr<KNNShareCheckinCell> create(const std::string& identifier);
    using KNNFeedShareCell::KNNFeedShareCell;

    // 16 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);
    // "[album]" and the size it takes in the width.
    static gfx::Size albumTitleSize(const std::string& albumName, double width);

    void setObject(const KNNFeedItemPtr& item) override;
    // A shared check-in is not a favourites entry: nothing to lay out.
    void setUserHomeObject(const KNNFeedItemPtr& item) override { (void)item; }
    void cellDidSelected() override;
    using KNNNewsFeedCell::photoLayerDidClick;
    void photoLayerDidClick(const ui::ImageViewPtr& photo) override;
    void shareAlbumClickAction();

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
    std::shared_ptr<KNNShareCheckInFeedItem> item() const;

    std::shared_ptr<KNNCustomRichLabel> photoDescription_;
    std::string photoUrl_;
    std::shared_ptr<KNNPhotoLayer> photoLayer_;
    ui::ButtonPtr alumNameBtn_;
};
