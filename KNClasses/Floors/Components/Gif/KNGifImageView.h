#pragma once
// An image view that plays a KNGifImage on the screen's refresh (a display link), each frame for its own
// duration, as many passes as the image's loop count asks (0: without end). Any other picture is shown still,
// as the plain image view shows it. The view plays while it has an animated image of two or more frames and is
// in a window; leaving the window stops it, coming back starts it again. Under a hidden view it waits on the
// frame it shows, looking once a second whether it can show again.
//
// Time is kept by the link's timestamps: a stall (the application hung, the loop was in another mode) moves
// the animation on by at most one second of frames. At the end of the last pass the last frame drawn stays.
//
// The image view's own frame animation (animationImages) still works while no KNGifImage is set. The members
// below hide the image view's ones of the same name: use this class's type to reach them.
//
// Main thread only.

#include "KNClasses/Floors/Components/Gif/KNGifImage.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ImageView.h"

#include <limits>
#include <memory>

class KNGifImageView : public ui::ImageView {
public:
    // loopCountdown() of an endless animation.
    static constexpr unsigned kEndless = std::numeric_limits<unsigned>::max();

    static std::shared_ptr<KNGifImageView> create(const gfx::Rect& frame = {});
    explicit KNGifImageView(const gfx::Rect& frame = {});
    ~KNGifImageView() override;

    // Stops what played; an image with frames starts playing from its first frame, anything else is shown
    // still (a still KNGifImage shows its picture).
    void setImage(const KNGifImagePtr& image);
    void setImage(gfx::ImagePtr image);
    // The animated image as a picture when one is set, else the still picture.
    gfx::ImagePtr image() const;
    const KNGifImagePtr& animatedImage() const { return animatedImage_; }

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;

    // The mode the display link ticks in (Default until set). A change moves a running link to the new mode.
    base::RunLoopMode runLoopMode() const { return runLoopMode_; }
    void setRunLoopMode(base::RunLoopMode mode);

    // Ignored while an animated image is set.
    void setHighlighted(bool highlighted);

    void didMoveToWindow() override;

    // Puts the current frame into the layer; nothing once the index has run past the last frame.
    void displayLayer();
    // A fresh premultiplied 32-bit bitmap of the picture's pixels at full size, for the layer.
    static gfx::ImagePtr createCGImageWithCGImage(const gfx::Image& image);

    size_t currentFrameIndex() const { return currentFrameIndex_; }
    unsigned loopCountdown() const { return loopCountdown_; }
    const ui::DisplayLink* displayLink() const { return displayLink_.get(); }

private:
    void changeKeyframe(ui::DisplayLink& link);
    void dropDisplayLink();
    // Stops and forgets what was shown.
    void resetPlayback();
    unsigned countdownForImage() const;

    KNGifImagePtr animatedImage_;
    std::unique_ptr<ui::DisplayLink> displayLink_;
    base::RunLoopMode runLoopMode_ = base::RunLoopMode::Default;
    size_t currentFrameIndex_ = 0;
    unsigned loopCountdown_ = 0;
    double accumulator_ = 0;
    double previousTimeStamp_ = 0;
};

using KNGifImageViewPtr = std::shared_ptr<KNGifImageView>;
