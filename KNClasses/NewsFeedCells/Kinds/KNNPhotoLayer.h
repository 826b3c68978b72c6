#pragma once
// The photo block of the feed cells: one large photo sized from its proportions, or a grid of up to nine
// square thumbnails 3 points apart. It knows nothing of feed items: a cell hands it addresses, GIF flags, an
// optional upload-count text and a start point. Pictures already in the image cache show at once; the rest
// load on photoLazyLoad (when the table rests) and fade in, and cancelPhotoLoad stops them when the row leaves.
// A touched photo darkens; a tap reaches the click delegate with the tapped image view, whose tag is its index.
// The class operations give the height a grid or a large photo will take, so rows are measured without a layer.
//
// Main thread only.

#include "KNClasses/Floors/Main/KNCatalogHeaderView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KNNPhotoLayerClickDelegate {
public:
    virtual ~KNNPhotoLayerClickDelegate() = default;
    // The tapped photo's view; nothing when a cell reports a tap on itself.
    virtual void photoLayerDidClick(const ui::ImageViewPtr& photo) = 0;
};

class KNNPhotoLayer : public ui::View, public KNCatalogHeaderViewDelegate {
public:
    static constexpr size_t kMaxPhotos = 9;
    static constexpr double kGap = 3;
    static constexpr int kCoverTag = 100041;
    static constexpr int kPressTag = 654321;
    static constexpr double kFadeDuration = 0.5;
    static constexpr double kSingleGifSide = 22;
    static constexpr double kGridGifSide = 19;

    struct Grid {
        size_t count = 0;
        double photoWidth = 0;
        double photoHeight = 0;
        size_t columns = 0;
        size_t rows = 0;
        double height = 0;
    };

    static std::shared_ptr<KNNPhotoLayer> create();

    // The grid of `count` photos; 0 photos give an empty grid 0 high.
    static Grid gridForPhotoCount(size_t count);
    static double getHeightWithPhotoCount(size_t count) { return gridForPhotoCount(count).height; }
    // The shown size of one large photo of w x h pixels, in whole points.
    static gfx::Size getLargePhotoLayerHeightWith(double width, double height);
    static double getLargePhotoLayerHeight(double width, double height) {
        return getLargePhotoLayerHeightWith(width, height).height;
    }

    // Nothing for no addresses.
    void resetWithPhotoURLS(const std::vector<std::string>& urls, const std::string& uploadCount, double startX,
                            double startY, const std::shared_ptr<KNNPhotoLayerClickDelegate>& delegate);
    // The first address as one large photo of the pixel size.
    void resetWithLargeUrls(const std::vector<std::string>& urls, double startX, double startY, gfx::Size imageSize,
                            const std::shared_ptr<KNNPhotoLayerClickDelegate>& delegate);
    void isAllowedAddGifIcon(std::vector<bool> flags) { isGif_ = std::move(flags); }
    // Asked before the photos are laid out, the load runs as soon as they are.
    void photoLazyLoad();
    // Also forgets a load that waits for the photos.
    void cancelPhotoLoad();
    // Drops every photo view; the layer shows nothing and is 0 high.
    void clearOldData();
    void setPhotos();
    void setNumLabel();

    double getLayerHeight() const { return grid_.height; }
    const Grid& grid() const { return grid_; }
    size_t photoCount() const { return grid_.count; }
    // Nothing past the photos shown.
    ui::ImageViewPtr imageViewAtIndex(size_t index) const;
    const std::vector<std::string>& photoUrls() const { return photoUrls_; }
    const ui::LabelPtr& photoNumLabel() const { return photoNumLabel_; }
    bool isPhotoLoaded(size_t index) const { return index < loaded_.size() && loaded_[index]; }

    void photoViewDidClick(const ui::ImageViewPtr& photo);
    void touchBeginWithHeaderView(KNCatalogHeaderView& view) override;
    void touchEndWithHeaderView(KNCatalogHeaderView& view, bool isInside) override;
    void touchCancelWithHeaderView(KNCatalogHeaderView& view) override;

private:
    void draw();
    void cancelRunningLoads();
    std::shared_ptr<KNNPhotoLayer> self() { return std::static_pointer_cast<KNNPhotoLayer>(shared_from_this()); }

    std::vector<std::string> photoUrls_;
    std::vector<ui::ImageViewPtr> photoViews_;
    std::vector<bool> loaded_;
    std::vector<bool> isGif_;
    std::string uploadCount_;
    Grid grid_;
    ui::LabelPtr photoNumLabel_;
    std::weak_ptr<KNNPhotoLayerClickDelegate> delegate_;
    // Each fill bumps it, so a load answering for an earlier fill is dropped.
    uint64_t generation_ = 0;
    bool loadWanted_ = false;
};
