/*
 * Flies a picture across a view that stays hidden except during a run, using one repeating timer
 * and one counter. startAnimate makes the first flight itself; the timer then re-enters
 * flyAnimation until the counter passes kFlights, when the view hides and the delegate is told.
 */
#include "KNClasses/Publishing/KNAnimateStatusView.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/MainThread.h"
#include "platform/base/WeakCallback.h"

KNAnimateStatusView::KNAnimateStatusView(const gfx::Rect& frame) : ui::View(frame) {}

// A view made by the constructor alone has no flyImageView_, which flyAnimation uses unchecked.
std::shared_ptr<KNAnimateStatusView> KNAnimateStatusView::create(const gfx::Rect& frame) {
    auto view = std::make_shared<KNAnimateStatusView>(frame);
    view->build();
    return view;
}

void KNAnimateStatusView::build() {
    setHidden(true);
    setUserInteractionEnabled(false);
    flyImageView_ = ui::ImageView::create(gfx::Rect(0, 0, 139, 20));
    flyImageView_->setImage(KCResManager::sharedInstance()->imageForKey("send_fly"));
    addSubview(flyImageView_);
}

void KNAnimateStatusView::startAnimate() {
    base::assertMainThread();
    repeatCount_ = 0;
    setHidden(false);
    // During a run only the count restarts: the next tick counts 1, so two more flights follow.
    if (flyTimer_.isValid()) {
        return;
    }
    flyAnimation();
    flyTimer_.start(kFlyInterval, true, base::bindWeak(this, &KNAnimateStatusView::flyAnimation));
}

void KNAnimateStatusView::stopAnimate() {
    base::assertMainThread();
    repeatCount_ = 0;
    setHidden(true);
    flyTimer_.stop();
}

void KNAnimateStatusView::flyAnimation() {
    ++repeatCount_;
    if (repeatCount_ > kFlights) {
        // Stop first: the delegate may start a new status, and with it a new flight.
        stopAnimate();
        if (const auto delegate = delegate_.lock()) {
            delegate->animationDidStop();
        }
        return;
    }
    // A flight still crossing is replaced: the plane starts again from the left.
    flyImageView_->setCenter(kFlyStart);
    // The jump back to kFlyStart stays outside this block, so only the move to kFlyEnd is
    // animated.
    ui::View::beginAnimations(std::string(kFlyAnimationName));
    ui::View::setAnimationDuration(kFlyDuration);
    flyImageView_->setCenter(kFlyEnd);
    ui::View::commitAnimations();
}
