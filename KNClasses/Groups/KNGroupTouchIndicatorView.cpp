/*
 * Turns the phases of a touch into a single action call. touchesBegan clears isPush_ and starts a
 * one-shot timer; the timer and touchesEnded both lead to fire(), where isPush_ lets the first one
 * through. Cancelling stops the timer and removes the veil.
 */
#include "KNClasses/Groups/KNGroupTouchIndicatorView.h"

#include "platform/base/WeakCallback.h"

std::shared_ptr<KNGroupTouchIndicatorView> KNGroupTouchIndicatorView::initWithView(const ui::View& view) {
    auto cover = create(gfx::Rect(0, 0, view.frame().width(), view.frame().height()));
    cover->setBackgroundColor(gfx::Color::clearColor());
    return cover;
}

void KNGroupTouchIndicatorView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    isPush_ = false;
    // Another finger landing during the hold does not restart the running second.
    if (!timer_.isValid()) {
        timer_.start(kHoldSeconds, false,
                     base::bindWeak(this, [](KNGroupTouchIndicatorView& view) { view.setCoverStatus(); }));
    }
    setBackgroundColor(gfx::Color(0.5, 0.5, 0.5, 0.2));
    ui::View::touchesBegan(touches, event);
}

void KNGroupTouchIndicatorView::setCoverStatus() {
    timer_.stop();
    setBackgroundColor(gfx::Color::clearColor());
    fire();
}

void KNGroupTouchIndicatorView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    timer_.stop();
    ui::View::touchesEnded(touches, event);
    setBackgroundColor(gfx::Color::clearColor());
    fire();
}

void KNGroupTouchIndicatorView::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
    timer_.stop();
    ui::View::touchesCancelled(touches, event);
    setBackgroundColor(gfx::Color::clearColor());
}

// Once per touch.
void KNGroupTouchIndicatorView::fire() {
    if (!isPush_ && action_) {
        // The action may drop the last owner of this view.
        const auto action = action_;
        // Set before the call, because members may be gone once the action returns; it also stops
        // a nested fire().
        isPush_ = true;
        action();
        return;
    }
    isPush_ = true;
}
