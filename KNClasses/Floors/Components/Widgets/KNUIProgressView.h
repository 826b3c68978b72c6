#pragma once
// A progress bar drawn with two stretchable skin pictures: a track as large as the bar and, over its left
// part, a fill as wide as the progress times the bar's width. The fill follows every new value at once (the
// animated flag changes nothing), also backwards; progress() remembers the widest fill reached.
//
// Make it with KNView::make<KNUIProgressView>(frame).
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/Timer.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"

#include <memory>

class KNUIProgressView : public KNView {
public:
    explicit KNUIProgressView(const gfx::Rect& frame = {});
    ~KNUIProgressView() override;

    // The skin's "progress" track and "progress_hl" fill, stretchable about their middles.
    void setDefault();
    const gfx::ImagePtr& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(gfx::ImagePtr image);
    const gfx::ImagePtr& progressImage() const { return progressImage_; }
    void setProgressImage(gfx::ImagePtr image);

    // `value` from 0 to 1; above 1 the fill reaches past the track.
    void setProgress(float value, bool animated);
    // The fill width last asked for, in points.
    float targetProgress() const { return targetProgress_; }
    void setTargetProgress(float points) { targetProgress_ = points; }
    // The widest fill reached so far, in points.
    float progress() const { return progress_; }
    void moveProgress();

    const ui::ImageViewPtr& backgroundView() const { return backgroundView_; }
    const ui::ImageViewPtr& progressView() const { return progressView_; }

private:
    gfx::ImagePtr backgroundImage_;
    gfx::ImagePtr progressImage_;
    ui::ImageViewPtr backgroundView_;
    ui::ImageViewPtr progressView_;
    float targetProgress_ = 0;
    float progress_ = 0;
    // Kept for the stepped fill the bar once had; nothing starts it, and it stops with the bar.
    base::Timer progressTimer_;
};
