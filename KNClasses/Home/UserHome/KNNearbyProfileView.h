#pragma once
// The newest photos of a person opened from the nearby list, under the profile's title strip: at most nine
// thumbnails, three to a row, each in its frame picture. A thumbnail comes from the page cache when it is
// there, else it is downloaded (and kept in that cache) and fades in. A tap hands the photo's position to the
// profile view.
//
// Main thread only.

#include "KNClasses/Floors/Location/KNNearbyUsersModel.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"
#include "KNClasses/Home/UserHome/KNGridView.h"

#include "KCCommon/Netvane/NetvaneEngine.h"

#include "platform/ui/ImageView.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KNNearbyPhotoGirdCell final : public KNGridCell {
public:
    static constexpr double kPhotoInset = 5;
    static constexpr double kFadeDuration = 0.3;
    static constexpr std::string_view kBorderImageKey = "userhome_new_photo_border";

    // The empty cell; the one made with a URL starts loading it.
    static std::shared_ptr<KNNearbyPhotoGirdCell> initWithFrame(const gfx::Rect& frame);
    static std::shared_ptr<KNNearbyPhotoGirdCell> initWithFrame(const gfx::Rect& frame, const std::string& photoUrl);
    explicit KNNearbyPhotoGirdCell(const gfx::Rect& frame);

    // The page cache's bytes at once, else a download that fades in; a failed one leaves the view empty.
    void loadImageForImageView(const ui::ImageViewPtr& imageView, const std::string& urlString);
    void changeSkinAction(KCResManager& manager) override;

    const ui::ImageViewPtr& bgImageView() const { return bgImageView_; }
    const ui::ImageViewPtr& photoImageView() const { return photoImageView_; }

private:
    void build();

    ui::ImageViewPtr bgImageView_;
    ui::ImageViewPtr photoImageView_;
    std::shared_ptr<NetvaneEngine> networkEngine_;
};

class KNNearbyProfileView final : public KNView, public KNGridDataSourceDelegate, public KNGridViewDelegate {
public:
    static constexpr size_t kMaxPhotos = 9;
    static constexpr int32_t kColumns = 3;
    static constexpr double kGridWidth = 320;
    static constexpr double kCellSide = 93;
    // A row's height as the layout counts it, and the gap above every row and below the last.
    static constexpr float kRowHeight = 93.333336f;
    static constexpr float kRowGap = 9;

    static std::shared_ptr<KNNearbyProfileView> create(const gfx::Rect& frame = {}) {
        return KNView::make<KNNearbyProfileView>(frame);
    }
    explicit KNNearbyProfileView(const gfx::Rect& frame);

    // A different list replaces the photos and reloads the grid; the same one changes nothing.
    void setNeabyPhotoItems(std::shared_ptr<const std::vector<KNNearbyUserNewPhotoItem>> items);
    const std::shared_ptr<const std::vector<KNNearbyUserNewPhotoItem>>& neabyPhotoItems() const { return items_; }
    void setPhotoClickBlock(std::function<void(int32_t index)> block) { photoClickBlock_ = std::move(block); }
    // The height for the photos shown: rows of a third of the grid, gaps above each and below the last.
    float nearbyProfileHeightAccordingDataSource() const;

    ui::ViewPtr instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) override;
    void gridViewItemSelected(int32_t index, const std::any& data) override;
    void layoutSubviews() override;

    const std::shared_ptr<KNGridView>& gridView() const { return gridView_; }
    // The photos the grid shows (the first nine).
    const std::vector<std::any>& dataSource() const { return dataSource_; }

private:
    void buildGridView();
    void buildDataSource();

    std::shared_ptr<const std::vector<KNNearbyUserNewPhotoItem>> items_;
    std::function<void(int32_t)> photoClickBlock_;
    std::shared_ptr<KNGridView> gridView_;
    std::vector<std::any> dataSource_;
};
