#pragma once
// A horizontal progress bar whose filled part carries diagonal stripes that move right while the bar is
// animated (one point per drawing, a drawing every 1/15 s). The skin gives its look: a background image drawn
// under the stripes of the filled part and a mask image laid over the whole bar. A new bar is animated.
//
// Main thread only; the animation timer runs on the main run loop.

#include "platform/base/Timer.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Path.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>

class ZTProgressBar : public ui::View {
public:
    static constexpr double kFrameInterval = 1.0 / 15;
    static constexpr double kStripeSpacing = 10;

    static std::shared_ptr<ZTProgressBar> create(const gfx::Rect& frame = {});
    explicit ZTProgressBar(const gfx::Rect& frame = {});
    ~ZTProgressBar() override;

    float progress() const { return progress_; }
    // Shown at the next drawing (within 1/15 s while animated).
    void setProgress(float progress) { progress_ = progress; }
    bool isAnimated() const { return animated_; }
    void setAnimated(bool animated);
    // The stripes' shift, 0 to 10 points: one step per drawing.
    double progressOffset() const { return progressOffset_; }
    double cornerRadius() const { return cornerRadius_; }
    const ui::ImageViewPtr& maskView() const { return maskView_; }

    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    void initializeProgressBar();
    void drawProgressBarWithRect(gfx::Context& context, const gfx::Rect& rect) const;
    void drawStripesWithRect(gfx::Context& context, const gfx::Rect& rect) const;
    static void addStripe(gfx::Path& path, gfx::Point origin, const gfx::Rect& bounds);

    float progress_ = 0;
    bool animated_ = false;
    double progressOffset_ = 0;
    double cornerRadius_ = 0;
    base::Timer animationTimer_;
    gfx::ImagePtr bgImg_;
    ui::ImageViewPtr maskView_;
};
