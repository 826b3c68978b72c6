/*
 * Builds the bar from two image views and turns a progress fraction into the width of the upper
 * one, which setProgress stores and moveProgress applies.
 */
#include "KNClasses/Floors/Components/Widgets/KNUIProgressView.h"

#include "core/Skin/UIImageKNAdditions.h"

#include <algorithm>

KNUIProgressView::KNUIProgressView(const gfx::Rect& frame) : KNView(frame) {
    setBackgroundColor(gfx::Color::clearColor());
    backgroundView_ = ui::ImageView::create({0, 0, frame.width(), frame.height()});
    progressView_ = ui::ImageView::create({0, 0, 0, frame.height()});
    setDefault();
    addSubview(backgroundView_);
    // Added after the track, so the fill is drawn over it.
    addSubview(progressView_);
}

KNUIProgressView::~KNUIProgressView() = default;

void KNUIProgressView::setDefault() {
    setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("progress"));
    setProgressImage(UIImageKNAdditions::middleStretchableImageWithKey("progress_hl"));
}

void KNUIProgressView::setBackgroundImage(gfx::ImagePtr image) {
    backgroundImage_ = std::move(image);
    backgroundView_->setImage(backgroundImage_);
}

void KNUIProgressView::setProgressImage(gfx::ImagePtr image) {
    progressImage_ = std::move(image);
    progressView_->setImage(progressImage_);
}

void KNUIProgressView::setProgress(float value, bool animated) {
    (void)animated; // the fill changes at once
    // On a bar 200 points wide, 0.25 asks for 50 points. A later resize leaves this width as it is
    // until the next call.
    targetProgress_ = value * static_cast<float>(bounds().width());
    moveProgress();
}

void KNUIProgressView::moveProgress() {
    // After 150 and then 50 points, progress_ stays 150 while the fill shrinks to 50.
    progress_ = std::max(progress_, targetProgress_);
    gfx::Rect frame = progressView_->frame();
    frame.size.width = targetProgress_;
    progressView_->setFrame(frame);
}
