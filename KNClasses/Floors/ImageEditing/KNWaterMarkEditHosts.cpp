/*
 * Supplies the plain photo view the watermark editor falls back on: the default photoView() makes
 * a black view with one image view inside, and each setImage() call sizes that inner view to the
 * picture.
 */
#include "KNClasses/Floors/ImageEditing/KNWaterMarkEditHosts.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace {

// The photo fitted into the view and centred, not zoomable.
class FittedPhoto final : public KNWaterMarkPhotoView {
public:
    explicit FittedPhoto(const gfx::Rect& frame) : view_(ui::View::create(frame)), imageView_(ui::ImageView::create()) {
        view_->setBackgroundColor(gfx::Color::blackColor());
        view_->addSubview(imageView_);
    }
    std::shared_ptr<ui::View> view() const override { return view_; }
    void setImage(gfx::ImagePtr image) override {
        image_ = std::move(image);
        imageView_->setImage(image_);
        const gfx::Rect area = view_->bounds();
        const gfx::Size size = image_ ? image_->size() : gfx::Size();
        // A null photo counts as size zero, so the frame is emptied and the divisions below never
        // see a zero.
        if (size.width <= 0 || size.height <= 0) {
            imageView_->setFrame({});
            return;
        }
        // The smaller ratio keeps the whole photo visible: 4000x3000 in a 400x750 area gives 0.1,
        // so 400x300 placed at y 225. A small photo is enlarged the same way.
        const double scale = std::min(area.width() / size.width, area.height() / size.height);
        const gfx::Size fitted(size.width * scale, size.height * scale);
        imageView_->setFrame(
            {(area.width() - fitted.width) / 2, (area.height() - fitted.height) / 2, fitted.width, fitted.height});
    }
    gfx::ImagePtr image() const override { return image_; }
    std::shared_ptr<ui::View> imageView() const override { return imageView_; }

private:
    std::shared_ptr<ui::View> view_;
    std::shared_ptr<ui::ImageView> imageView_;
    gfx::ImagePtr image_;
};

} // namespace

std::shared_ptr<KNWaterMarkPhotoView> KNWaterMarkEditPhotos::photoView(const gfx::Rect& frame) {
    return std::make_shared<FittedPhoto>(frame);
}
