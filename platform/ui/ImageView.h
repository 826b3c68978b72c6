#pragma once
// A view that shows a picture, placed in its bounds by the view's content mode (fill, aspect fit, aspect fill,
// centre, the edges and corners). It shows the highlighted picture while highlighted (when it has one), and
// can play a list of pictures as a frame animation.
//
// Frame animation: startAnimating shows the animation pictures in turn, each for duration / count seconds
// (1/30 s each when the duration is 0), on the run loop's clock in every run-loop mode; repeatCount passes
// (0: for ever), then it stops and shows the still picture again. Stopping shows the still picture.
//
// The picture is the view's layer contents, so it is not clipped to the bounds unless clipsToBounds is set
// (an aspect-fill picture spills over otherwise). Touches are off by default.
//
// Main thread only.

#include "platform/base/Timer.h"
#include "platform/gfx/Image.h"
#include "platform/ui/View.h"

#include <vector>

namespace ui {

class ImageView : public View {
public:
    static std::shared_ptr<ImageView> create(const gfx::Rect& frame = {});
    // Framed at the origin with the picture's size.
    static std::shared_ptr<ImageView> create(gfx::ImagePtr image, gfx::ImagePtr highlightedImage = nullptr);
    explicit ImageView(const gfx::Rect& frame = {});
    ~ImageView() override;

    const gfx::ImagePtr& image() const { return image_; }
    void setImage(gfx::ImagePtr image);
    const gfx::ImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(gfx::ImagePtr image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    // --- Frame animation
    const std::vector<gfx::ImagePtr>& animationImages() const { return animationImages_; }
    // An empty list stops a running animation.
    void setAnimationImages(std::vector<gfx::ImagePtr> images);
    // Seconds for one pass over all pictures; 0 gives 1/30 s per picture.
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds);
    // 0 repeats for ever.
    int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int count);
    // Starts from the first picture (again); nothing without animation pictures.
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_.isValid(); }

    // What the view shows now: the current animation picture, else the (highlighted) still picture.
    gfx::ImagePtr displayedImage() const;

    // The size of the still picture (or of the first animation picture).
    gfx::Size sizeThatFits(gfx::Size size) const override;

private:
    double frameDuration() const;
    void tick();
    void updateContents();

    gfx::ImagePtr image_;
    gfx::ImagePtr highlightedImage_;
    std::vector<gfx::ImagePtr> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    bool highlighted_ = false;
    double animationStart_ = 0; // monotonic
    size_t frameIndex_ = 0;
    base::Timer timer_;
};

using ImageViewPtr = std::shared_ptr<ImageView>;

} // namespace ui
