/*
 * Chooses one image from a still, a highlighted and an animated set, and hands it to the layer as
 * its contents. Setters that can change the choice go through updateContents, which asks
 * displayedImage. During animation a repeating timer calls tick, which derives the frame from the
 * time elapsed since startAnimating, so late ticks skip frames and do not slow the sequence.
 */
#include "platform/ui/ImageView.h"

#include "platform/base/Clock.h"

#include <cmath>

namespace ui {

namespace {

constexpr double kDefaultFrameDuration = 1.0 / 30;
// Timer fires land on frame boundaries; the slack (in frames) keeps float noise from showing the previous one.
constexpr double kBoundarySlack = 1e-6;

} // namespace

std::shared_ptr<ImageView> ImageView::create(const gfx::Rect& frame) {
    return std::make_shared<ImageView>(frame);
}

std::shared_ptr<ImageView> ImageView::create(gfx::ImagePtr image, gfx::ImagePtr highlightedImage) {
    // The size is read before the image is moved into the view; a null image gives an empty size.
    gfx::Size size = image ? image->size() : gfx::Size{};
    auto view = std::make_shared<ImageView>(gfx::Rect{{}, size});
    view->setImage(std::move(image));
    view->setHighlightedImage(std::move(highlightedImage));
    return view;
}

ImageView::ImageView(const gfx::Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

ImageView::~ImageView() = default;

void ImageView::setImage(gfx::ImagePtr image) {
    image_ = std::move(image);
    updateContents();
}

void ImageView::setHighlightedImage(gfx::ImagePtr image) {
    highlightedImage_ = std::move(image);
    updateContents();
}

void ImageView::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateContents();
}

void ImageView::setAnimationImages(std::vector<gfx::ImagePtr> images) {
    animationImages_ = std::move(images);
    if (animationImages_.empty()) {
        stopAnimating();
        return;
    }
    // A shorter list may leave the index past its end: index 7 with 3 images becomes 1.
    frameIndex_ %= animationImages_.size();
    updateContents();
}

void ImageView::setAnimationDuration(double seconds) {
    animationDuration_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

void ImageView::setAnimationRepeatCount(int count) {
    animationRepeatCount_ = count > 0 ? count : 0;
}

double ImageView::frameDuration() const {
    if (animationImages_.empty()) {
        return kDefaultFrameDuration;
    }
    // The duration covers one whole pass: 2 seconds over 8 images gives 0.25 each. A change made
    // while running enters tick's arithmetic at once, but the timer keeps its interval until
    // startAnimating is called again.
    return animationDuration_ > 0 ? animationDuration_ / double(animationImages_.size()) : kDefaultFrameDuration;
}

void ImageView::startAnimating() {
    if (animationImages_.empty()) {
        return;
    }
    animationStart_ = base::Clock::currentMonotonic();
    frameIndex_ = 0;
    // The timer belongs to this view and stops with it.
    timer_.start(
        frameDuration(), true, [this] { tick(); }, base::RunLoopMode::Common);
    updateContents();
}

void ImageView::stopAnimating() {
    timer_.stop();
    frameIndex_ = 0;
    updateContents();
}

void ImageView::tick() {
    size_t count = animationImages_.size();
    if (count == 0) {
        stopAnimating();
        return;
    }
    // With 4 images at 0.25 seconds, 1.5 seconds gives 6 frames, which is index 2 of the second
    // pass; a repeat count of 1 would already have stopped at 4.
    double frames = std::floor((base::Clock::currentMonotonic() - animationStart_) / frameDuration() + kBoundarySlack);
    if (animationRepeatCount_ > 0 && frames >= double(count) * animationRepeatCount_) {
        stopAnimating();
        return;
    }
    frameIndex_ = size_t(std::fmod(std::max(frames, 0.0), double(count)));
    updateContents();
}

gfx::ImagePtr ImageView::displayedImage() const {
    // Animation outranks highlighting, and a highlighted view without a highlighted image falls
    // back to the plain one.
    if (isAnimating() && !animationImages_.empty()) {
        return animationImages_[frameIndex_ % animationImages_.size()];
    }
    if (highlighted_ && highlightedImage_) {
        return highlightedImage_;
    }
    return image_;
}

void ImageView::updateContents() {
    layer()->setContents(displayedImage());
}

gfx::Size ImageView::sizeThatFits(gfx::Size size) const {
    (void)size;
    // The still image sets the size even during animation; the first frame serves only when there
    // is none.
    if (image_) {
        return image_->size();
    }
    if (!animationImages_.empty() && animationImages_.front()) {
        return animationImages_.front()->size();
    }
    return {};
}

} // namespace ui
