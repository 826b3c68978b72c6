/*
 * Fits one picture into a zooming scroll view and keeps it centred as scale and content size
 * change. Pictures come in through setImage, setGifImage or the completion block that setPhoto
 * leaves on its photo, and lead to adjustViews, which resets the scale, sizes the image view and
 * hands over to adjustSubviews for the centring. The scroll callbacks repeat the centring during a
 * zoom and move the overlays with the offset. The ring and the placeholder are found by tag.
 */
#include "KNClasses/Floors/PhotosShared/KNScrollImageView.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/ImageView.h"

#include <cmath>

// setUp runs after construction because it calls shared_from_this, which cannot work inside the
// constructor.
std::shared_ptr<KNScrollImageView> KNScrollImageView::create() {
    auto page = std::make_shared<KNScrollImageView>();
    page->setUp();
    return page;
}

KNScrollImageView::KNScrollImageView() = default;

KNScrollImageView::~KNScrollImageView() {
    if (imageView_) {
        imageView_->stopAnimating();
    }
    if (photo_) {
        photo_->unloadPrevieImage();
    }
}

void KNScrollImageView::setUp() {
    setMinimumZoomScale(kMinimumZoomScale);
    setMaximumZoomScale(kMaximumZoomScale);
    setDecelerationRate(0.85);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setBackgroundColor(gfx::Color::blackColor());
    const auto self = std::static_pointer_cast<KNScrollImageView>(shared_from_this());
    // The qualified call is needed because this class's own setDelegate takes the tap delegate and
    // hides the base one.
    ui::ScrollView::setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));
    imageView_ = KNGifImageView::create(gfx::Rect(gfx::Point(), bounds().size));
    addSubview(imageView_);

    // The page owns the recognizers and they own these blocks, so a strong pointer here would keep
    // the page alive for good.
    std::weak_ptr<KNScrollImageView> weak = self;
    doubleTap_ = ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer& tap) {
        if (const auto page = weak.lock()) {
            page->handleDoubleTap(tap.locationInView(page.get()));
        }
    });
    doubleTap_->setNumberOfTapsRequired(2);
    singleTap_ = ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
        if (const auto page = weak.lock()) {
            page->singleTap();
        }
    });
    // Without this the first tap of a double tap would already reach the delegate as a single tap.
    singleTap_->requireGestureRecognizerToFail(doubleTap_);
    addGestureRecognizer(doubleTap_);
    addGestureRecognizer(singleTap_);
}

void KNScrollImageView::setImage(gfx::ImagePtr image) {
    if (const auto placeholder = viewWithTag(kPlaceholderTag)) {
        placeholder->removeFromSuperview();
    }
    image_ = std::move(image);
    imageView_->setImage(image_);
    adjustViews();
}

// Null leaves the present picture in place, unlike setImage, where null clears it. The still image
// goes into image_ because adjustViews measures that one.
void KNScrollImageView::setGifImage(const KNGifImagePtr& image) {
    if (!image || !image->image()) {
        return;
    }
    if (const auto placeholder = viewWithTag(kPlaceholderTag)) {
        placeholder->removeFromSuperview();
    }
    image_ = image->image();
    imageView_->setImage(image);
    adjustViews();
}

void KNScrollImageView::setPhoto(std::shared_ptr<KNPagePhoto> photo) {
    if (photo_ && photo_ != photo) {
        // The old photo's late answers must not land on this page's next picture.
        photo_->setCompletedBlock(nullptr);
        photo_->setProgressBlock(nullptr);
    }
    photo_ = std::move(photo);
    if (!photo_) {
        return;
    }
    std::weak_ptr<KNScrollImageView> weak = std::static_pointer_cast<KNScrollImageView>(shared_from_this());
    photo_->setCompletedBlock([weak](const gfx::ImagePtr& image, const std::optional<net::Error>& error) {
        const auto page = weak.lock();
        if (!page) {
            return;
        }
        // This runs with null too, so a load without a picture empties the page and drops the
        // placeholder.
        page->setImage(image);
        if (page->hud_) {
            page->hud_->hide(true);
        }
        if (!image && error) {
            page->showSimpleHUD(kFailureText);
        }
    });
    photo_->setProgressBlock([weak](double fraction) {
        if (const auto page = weak.lock()) {
            page->progressChanged(fraction);
        }
    });
    // Loading starts last, with both blocks in place, so that an answer given during this call is
    // not lost.
    photo_->loadPreviewImageAndNotify(true);
}

// hud_ may still point at a ring that has left the page, so the superview decides whether it is
// reused. A first report of 0.3 makes a ring; a first report of 1 makes none.
void KNScrollImageView::progressChanged(double fraction) {
    std::shared_ptr<ui::HUD> hud;
    if (hud_ && hud_->superview().get() == this) {
        hud = hud_;
    } else if (fraction < 1) {
        hud = showHUDIndicator();
    } else {
        hud = hud_;
    }
    if (!hud) {
        return;
    }
    hud->setProgress(fraction);
    if (fraction >= 1) {
        hud->hide(true);
    }
}

// The photo goes first, so that its blocks cannot fill the page again. setImage removes any
// placeholder, so the new one has to be added after it.
void KNScrollImageView::resetDefaultStatus() {
    setPhoto(nullptr);
    setImage(nullptr);
    setContentSize(frame().size);
    if (!viewWithTag(kPlaceholderTag)) {
        auto placeholder = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("photo_load_default"));
        placeholder->setFrame({0, 0, kPlaceholderSide, kPlaceholderSide});
        placeholder->setCenter({frame().size.width / 2, frame().size.height / 2});
        placeholder->setTag(kPlaceholderTag);
        addSubview(placeholder);
    }
    if (const auto overlay = viewWithTag(kProgressTag)) {
        overlay->removeFromSuperview();
    }
}

void KNScrollImageView::adjustViews() {
    setZoomScale(1.0, false);
    const double width = frame().size.width;
    if (image_) {
        const gfx::Size picture = image_->size();
        // A 640 by 960 picture on a page 320 wide gets the height 320 * 960 / 640 = 480; a picture
        // of width 0 gets height 0 instead of a division by zero.
        const double height = picture.width > 0 ? width * picture.height / picture.width : 0;
        imageView_->setFrame({imageView_->frame().origin, gfx::Size(width, height)});
    } else {
        imageView_->setFrame({imageView_->frame().origin, frame().size});
    }
    setContentSize(imageView_->frame().size);
    adjustSubviews();
}

void KNScrollImageView::adjustSubviews() {
    const gfx::Size page = frame().size;
    gfx::Size content = contentSize();
    if (content.height > page.height && content.width > page.width) {
        // To the content's corner by its centre: a frame set on the zoomed picture would take the zoom into
        // its bounds, and the next zoom step would multiply it again.
        const gfx::Size shown = imageView_->frame().size;
        imageView_->setCenter({shown.width / 2, shown.height / 2});
        return;
    }
    // Raising the content to at least the page size puts the centre in mid-page: 320 by 240 on a
    // 320 by 480 page becomes 320 by 480, with the picture's centre at (160, 240) and 120 free
    // above and below.
    content.height = std::max(content.height, page.height);
    content.width = std::max(content.width, page.width);
    setContentSize(content);
    imageView_->setCenter({content.width / 2, content.height / 2});
}

std::shared_ptr<ui::HUD> KNScrollImageView::showHUDIndicator() {
    auto hud = ui::HUD::create(gfx::Rect(0, 0, kProgressSide, kProgressSide));
    hud->setMode(ui::HUD::Mode::AnnularDeterminate);
    hud->setLabelText(std::string(kLoadingText));
    hud->setSquare(false);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->setAdjustBoundsOrientationed(false);
    hud->setTag(kProgressTag);
    hud->setCenter({bounds().width() / 2, bounds().height() / 2});
    addSubview(hud);
    hud->show(true);
    hud_ = hud;
    return hud;
}

// This text gets no tag and is not kept in hud_, so scrolling and progress reports leave it alone.
void KNScrollImageView::showSimpleHUD(std::string_view text) {
    auto hud = ui::HUD::create(*this);
    hud->setMode(ui::HUD::Mode::Text);
    hud->setLabelText(std::string(text));
    hud->setRemoveFromSuperViewOnHide(true);
    addSubview(hud);
    hud->show(true);
    hud->hide(true, 1.3);
}

void KNScrollImageView::handleDoubleTap(gfx::Point point) {
    if (isZooming()) {
        return;
    }
    // Whole parts are compared: a scale of 2.9 counts as 2 and still zooms in, while 3.0 goes back
    // to 1.
    if (std::trunc(zoomScale()) < std::trunc(maximumZoomScale())) {
        zoomToRect({point, gfx::Size(1, 1)}, true);
    } else {
        setZoomScale(1.0, true);
    }
}

void KNScrollImageView::singleTap() {
    if (isZooming()) {
        return;
    }
    if (const auto delegate = pageDelegate_.lock()) {
        delegate->touchOneCountBegin(*this);
    }
}

std::shared_ptr<ui::View> KNScrollImageView::viewForZoomingInScrollView(ui::ScrollView&) {
    adjustSubviews();
    return imageView_;
}

void KNScrollImageView::scrollViewDidScroll(ui::ScrollView&) {
    locationHUDCenterInScrollView();
}

void KNScrollImageView::scrollViewDidZoom(ui::ScrollView&) {
    adjustSubviews();
    locationHUDCenterInScrollView();
}

void KNScrollImageView::locationHUDCenterInScrollView() {
    // The overlays lie in the scrolled content, so the offset is added to hold them in mid-page:
    // width 320 scrolled by 100 gives 160 + 100 = 260.
    const gfx::Point centre{bounds().width() / 2 + contentOffset().x, bounds().height() / 2 + contentOffset().y};
    for (const int tag : {kProgressTag, kPlaceholderTag}) {
        if (const auto view = viewWithTag(tag)) {
            view->setCenter(centre);
        }
    }
}
