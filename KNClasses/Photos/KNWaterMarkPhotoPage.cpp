/*
 * Adapts the photo viewer's KNScrollImageView to the KNWaterMarkPhotoView interface by passing
 * each call on to the page it holds.
 */
#include "KNClasses/Photos/KNWaterMarkPhotoPage.h"

#include "KNClasses/Floors/PhotosShared/KNScrollImageView.h"

namespace {

class ViewerPage final : public KNWaterMarkPhotoView {
public:
    explicit ViewerPage(const gfx::Rect& frame) : page_(KNScrollImageView::create()) { page_->setFrame(frame); }
    std::shared_ptr<ui::View> view() const override { return page_; }
    void setImage(gfx::ImagePtr image) override { page_->setImage(std::move(image)); }
    gfx::ImagePtr image() const override { return page_->image(); }
    std::shared_ptr<ui::View> imageView() const override { return page_->imageView(); }

private:
    std::shared_ptr<KNScrollImageView> page_;
};

} // namespace

std::shared_ptr<KNWaterMarkPhotoView> KNWaterMarkPhotoPage::photoView(const gfx::Rect& frame) {
    // Ties the calls to one sequence. Each call makes a new page, so two editors do not share a
    // photo or its zoom.
    sequence_.check();
    return std::make_shared<ViewerPage>(frame);
}
