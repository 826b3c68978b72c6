#pragma once
// One row of the friends' photos stream: the upload's first nine photos in a fixed mosaic on black, the
// uploader's head, name and date over its bottom, and "查看更多" when the upload holds more than nine. The mosaic
// is a grid of slots (TwoDimentionalArray of KNNPhotoLayerElementData): 3, 5, 7 and 9 photos have one photo two
// rows high. Taps on a photo, the head, the name and the button go to the delegate.
//
// Main thread only.

#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"

#include "platform/gfx/Geometry.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One photo placed in the mosaic: its box (spacing included), its place in the row's list, its slot, its picture.
struct KNNPhotoLayerElementData {
    gfx::Size size;
    uint32_t index = 0;
    uint32_t col = 0;
    uint32_t row = 0;
    std::string imageUrl;
};

// A fixed grid of slots in row-major order (slot = column + row x columns); an empty slot holds nothing.
class TwoDimentionalArray {
public:
    TwoDimentionalArray(uint32_t rows, uint32_t columns) : rows_(rows), columns_(columns), elements_(rows * columns) {}
    uint32_t rows() const { return rows_; }
    uint32_t columns() const { return columns_; }
    size_t count() const { return elements_.size(); }
    const std::optional<KNNPhotoLayerElementData>& at(uint32_t row, uint32_t column) const {
        return elements_[column + row * columns_];
    }
    void set(uint32_t row, uint32_t column, KNNPhotoLayerElementData element) {
        elements_[column + row * columns_] = std::move(element);
    }

private:
    uint32_t rows_;
    uint32_t columns_;
    std::vector<std::optional<KNNPhotoLayerElementData>> elements_;
};

class KNFriendPhotoCell;

class KNFriendPhotoCellDelegate {
public:
    virtual ~KNFriendPhotoCellDelegate() = default;
    // The tapped photo's view and its frame in the screen's view.
    virtual void photoCellPopupPhotoView(KNFriendPhotoCell& cell, const ui::ImageViewPtr& view, gfx::Rect frame) {
        (void)cell, (void)view, (void)frame;
    }
    virtual void photoCellTapHeadView(KNFriendPhotoCell& cell) { (void)cell; }
    virtual void photoCellTapNameLabel(KNFriendPhotoCell& cell) { (void)cell; }
    virtual void photoCellMoreButtonClick(KNFriendPhotoCell& cell) { (void)cell; }
};

class KNFriendPhotoCell : public ui::TableViewCell {
public:
    static constexpr size_t kMaxPhotos = 9;
    static constexpr std::string_view kMoreTitle = "查看更多";

    static std::shared_ptr<KNFriendPhotoCell> create(const std::string& reuseIdentifier);
    explicit KNFriendPhotoCell(const std::string& reuseIdentifier);

    // The box of photo `index` of `count` in the mosaic.
    static gfx::Size gridSizeIdFor(size_t count, size_t index);
    // The row's height for an upload of `count` photos.
    static double heightForPhotoCount(size_t count);
    // The mosaic of the photos (at most nine): the grid, each photo's slot, box and picture.
    static std::shared_ptr<TwoDimentionalArray> elementDatas(const KNNNewsFeedAlbumParts::Attachments& photos);

    void setDelegate(std::weak_ptr<KNFriendPhotoCellDelegate> delegate) { delegate_ = std::move(delegate); }
    void setObject(const std::shared_ptr<KNNPhotoFeedItem>& item);
    const std::shared_ptr<KNNPhotoFeedItem>& item() const { return item_; }
    // Starts loading the photos' pictures.
    void loadMyImage();
    void layoutSubviews() override;
    void prepareForReuse() override;

    const std::shared_ptr<TwoDimentionalArray>& dimentionalArray() const { return dimentionalArray_; }
    // The photo views in mosaic order; a view's tag is its photo's index.
    const std::vector<ui::ImageViewPtr>& photoViews() const { return photoViews_; }
    const std::shared_ptr<KNUserHead>& headView() const { return headView_; }
    const ui::LabelPtr& nameLabel() const { return nameLabel_; }
    const ui::LabelPtr& timeLabel() const { return timeLabel_; }
    const ui::ButtonPtr& moreButton() const { return moreButton_; }

    // A tap on the photo of that index (its view), as the mosaic's tap reports it.
    void photoDidClick(size_t index);

private:
    void buildMosaic();
    void refreshBottomView();

    std::weak_ptr<KNFriendPhotoCellDelegate> delegate_;
    std::shared_ptr<KNNPhotoFeedItem> item_;
    std::shared_ptr<TwoDimentionalArray> dimentionalArray_;
    std::vector<ui::ImageViewPtr> photoViews_;
    std::vector<std::string> photoUrls_;
    ui::ViewPtr photoLayer_;
    ui::ImageViewPtr bottomShadowView_;
    ui::ViewPtr bottomView_;
    std::shared_ptr<KNUserHead> headView_;
    ui::ImageViewPtr headOverlayView_;
    ui::LabelPtr nameLabel_;
    ui::LabelPtr timeLabel_;
    ui::ButtonPtr moreButton_;
};
