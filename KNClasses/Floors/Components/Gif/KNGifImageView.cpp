/*
 * Plays a KNGifImage by writing its frames straight into the view's layer. setImage() clears the
 * old playback, shows the first frame and starts a display link; each tick reaches
 * changeKeyframe(), which turns elapsed time into frame steps and has displayLayer() draw the
 * result. Stopping drops the link but keeps the frame index and the time left over, so a later
 * start goes on from the same frame. While animatedImage_ is empty, starting and stopping go to
 * the base class instead.
 */
#include "KNClasses/Floors/Components/Gif/KNGifImageView.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstring>

namespace {
// A stall never moves the animation on by more than this.
constexpr double kLongestStep = 1.0;
// Refreshes between two looks of a view that cannot show: once a second.
constexpr int kOutOfSightFrameInterval = 60;
} // namespace

std::shared_ptr<KNGifImageView> KNGifImageView::create(const gfx::Rect& frame) {
    return std::make_shared<KNGifImageView>(frame);
}

KNGifImageView::KNGifImageView(const gfx::Rect& frame) : ui::ImageView(frame) {}

// The link's callback holds a plain pointer to this view, so the link must not outlive it.
KNGifImageView::~KNGifImageView() {
    dropDisplayLink();
}

void KNGifImageView::setImage(const KNGifImagePtr& image) {
    if (image && !image->images().empty()) {
        resetPlayback();
        animatedImage_ = image;
        layer()->setContents(createCGImageWithCGImage(*image->images().front()));
        loopCountdown_ = countdownForImage();
        startAnimating();
        return;
    }
    // A GIF without decoded frames also comes here; its plainImage() is null, so the view ends up
    // empty.
    setImage(image ? image->plainImage() : nullptr);
}

void KNGifImageView::resetPlayback() {
    // Must come before animatedImage_ is cleared: stopAnimating() goes by that member and would
    // otherwise leave the display link running.
    stopAnimating();
    animatedImage_.reset();
    currentFrameIndex_ = 0;
    previousTimeStamp_ = 0;
    loopCountdown_ = 0;
    accumulator_ = 0;
    ui::ImageView::setImage(nullptr);
}

void KNGifImageView::setImage(gfx::ImagePtr image) {
    resetPlayback();
    layer()->setContents(nullptr);
    ui::ImageView::setImage(std::move(image));
}

gfx::ImagePtr KNGifImageView::image() const {
    return animatedImage_ ? animatedImage_->image() : ui::ImageView::image();
}

unsigned KNGifImageView::countdownForImage() const {
    return animatedImage_ && animatedImage_->loopCount() > 0 ? animatedImage_->loopCount() : kEndless;
}

void KNGifImageView::startAnimating() {
    if (!animatedImage_) {
        ui::ImageView::startAnimating();
        return;
    }
    if (isAnimating())
        return;
    // Each new start grants the full number of passes again: an image with 3 passes, stopped
    // during its second, goes on from the frame it held with 3 to go. The zero time stamp keeps
    // the stopped time from being counted.
    loopCountdown_ = countdownForImage();
    previousTimeStamp_ = 0;
    // A view that finished its passes sits past the last frame; a new start plays from the first.
    if (currentFrameIndex_ >= animatedImage_->images().size()) {
        currentFrameIndex_ = 0;
        accumulator_ = 0;
    }
    dropDisplayLink();
    // One frame needs no link. front() is valid because setImage() stores an animated image only
    // when it has pictures.
    if (animatedImage_->images().size() < 2) {
        layer()->setContents(createCGImageWithCGImage(*animatedImage_->images().front()));
        return;
    }
    displayLink_ = ui::DisplayLink::create([this](ui::DisplayLink& link) { changeKeyframe(link); });
    displayLink_->addToRunLoop(base::RunLoop::main(), runLoopMode_);
}

void KNGifImageView::stopAnimating() {
    if (!animatedImage_) {
        ui::ImageView::stopAnimating();
        return;
    }
    loopCountdown_ = 0;
    dropDisplayLink();
}

void KNGifImageView::dropDisplayLink() {
    if (!displayLink_)
        return;
    displayLink_->setPaused(true);
    displayLink_->invalidate();
    displayLink_.reset();
}

bool KNGifImageView::isAnimating() const {
    return ui::ImageView::isAnimating() || (displayLink_ && !displayLink_->isPaused());
}

void KNGifImageView::setRunLoopMode(base::RunLoopMode mode) {
    if (mode == runLoopMode_)
        return;
    runLoopMode_ = mode;
    if (!animatedImage_)
        return;
    // The link is given its mode when it joins the run loop, so a change needs a new link.
    stopAnimating();
    startAnimating();
}

void KNGifImageView::setHighlighted(bool highlighted) {
    if (animatedImage_)
        return;
    ui::ImageView::setHighlighted(highlighted);
}

void KNGifImageView::didMoveToWindow() {
    if (window())
        startAnimating();
    else
        stopAnimating();
}

// Adds the time since the last tick to accumulator_ and pays for frames out of it. With frames of
// 0.1 s, a tick 0.25 s after the first moves on two frames and leaves 0.05 s for the third.
void KNGifImageView::changeKeyframe(ui::DisplayLink& link) {
    // Under a hidden view the frames would change nothing on the screen: the animation waits where it is.
    if (!ui::Application::sharedInstance().canShow(*layer())) {
        link.setFrameInterval(kOutOfSightFrameInterval);
        // Makes the next visible tick start counting afresh, so time spent out of sight is not
        // played.
        previousTimeStamp_ = 0;
        return;
    }
    link.setFrameInterval(1);
    const double t = link.timestamp();
    if (previousTimeStamp_ == 0)
        previousTimeStamp_ = t;
    accumulator_ += std::min(t - previousTimeStamp_, kLongestStep);
    bool advanced = false;
    // Ends because each duration was held to about 0.02 s or more when the image was made.
    while (animatedImage_ && currentFrameIndex_ < animatedImage_->images().size() &&
           accumulator_ >= animatedImage_->imageDuration(currentFrameIndex_)) {
        accumulator_ -= animatedImage_->imageDuration(currentFrameIndex_);
        ++currentFrameIndex_;
        advanced = true;
        if (currentFrameIndex_ >= animatedImage_->images().size()) {
            // Read before the countdown drops: with 2 passes, the first end takes it from 2 to 1
            // and the second end finds 1 and stops. kEndless is not counted down.
            const bool lastPass = loopCountdown_ == 1;
            if (loopCountdown_ != kEndless && loopCountdown_ > 0)
                --loopCountdown_;
            if (lastPass) {
                // The index stays past the last frame, so the frame drawn last stays on the layer.
                stopAnimating();
                return;
            }
            currentFrameIndex_ = 0;
        }
    }
    // Drawn once after the loop, so frames skipped by a late tick are not copied for nothing.
    if (advanced)
        displayLayer();
    previousTimeStamp_ = t;
}

void KNGifImageView::displayLayer() {
    if (animatedImage_ && currentFrameIndex_ < animatedImage_->images().size())
        layer()->setContents(createCGImageWithCGImage(*animatedImage_->images()[currentFrameIndex_]));
}

gfx::ImagePtr KNGifImageView::createCGImageWithCGImage(const gfx::Image& image) {
    const auto source = gfx::uprightBitmap(image);
    auto copy = gfx::Bitmap::create(source->width(), source->height(), source->isOpaque());
    if (!copy)
        return nullptr;
    // One copy for all rows relies on both bitmaps having the same row length.
    std::memcpy(copy->pixels(), source->pixels(), source->bytesPerRow() * size_t(source->height()));
    return gfx::Image::create(std::move(copy));
}
