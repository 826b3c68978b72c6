#pragma once
// The "最近照片" strip of a home: the member's three newest photos, from a newest-photo source that has
// loaded, each cut from its middle to 76 x 48 points; a tap opens the photo full screen.
//
// Main thread only; pictures are cut on the global queue.

#include "KNClasses/Home/UserHome/KNGridView.h"
#include "KNClasses/Home/UserHome/KNLatestPhotoDataSource.h"
#include "KNClasses/Home/UserHome/KNNReviewStrip.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <string_view>

class KNNUserAlbumReviewCell : public KNGridCell {
public:
    static constexpr double kPhotoWidth = 76;
    static constexpr double kPhotoHeight = 48;

    static std::shared_ptr<KNNUserAlbumReviewCell> create(const gfx::Rect& frame, std::string_view photoUrl);
    explicit KNNUserAlbumReviewCell(const gfx::Rect& frame) : KNGridCell(frame) {}

    // The middle of the picture, at most 76 x 48 points; a smaller picture as it is.
    static gfx::ImagePtr clipImage(const gfx::ImagePtr& image);
    // Added once the picture has arrived.
    const std::shared_ptr<ui::ImageView>& photo() const { return photo_; }

private:
    std::shared_ptr<ui::ImageView> photo_;
};

class KNNUserAlbumReview : public KNNReviewStrip {
public:
    static constexpr int32_t kShownPhotos = 3;

    static std::shared_ptr<KNNUserAlbumReview> create(const gfx::Rect& frame,
                                                      const std::shared_ptr<KNLatestPhotoDataSource>& model);
    explicit KNNUserAlbumReview(const gfx::Rect& frame) : KNNReviewStrip(frame) {}

    ui::ViewPtr instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) override;
    void gridViewItemSelected(int32_t index, const std::any& data) override;

    const std::shared_ptr<KNGridView>& photos() const { return grid(); }

private:
    base::SequenceChecker sequence_;
};
