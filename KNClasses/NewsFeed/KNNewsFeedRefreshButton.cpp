/*
 * Puts the round refresh button and the mark of new feeds on the screen's view and keeps the two
 * in the same place. makeMark has to run before makeButton, because it creates the backing view
 * that carries the button and the drag recognizer. A tap goes straight to the screen's
 * quickRefreshAction; the spinning is switched separately through animate, whose flag also tells
 * changeSkin which icon to load. After unload the views are gone, and the animation, drag and fade
 * methods then leave them alone.
 */
#include "KNClasses/NewsFeed/KNNewsFeedRefreshButton.h"

#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "core/Skin/KCResManager.h"
#include "platform/base/MainThread.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/KeyframeAnimation.h"

#include <algorithm>
#include <cfloat>
#include <numbers>

namespace {

// One side length serves both views and the clamping, so the button and the mark always cover each
// other.
constexpr double kSide = KNNewsFeedNativeViewController::kRefreshButtonSide;
constexpr double kFade = 0.2;

} // namespace

void KNNewsFeedRefreshButton::makeMark() {
    base::assertMainThread();
    auto skin = KCResManager::sharedInstance();
    const auto view = screen_.view();
    // In a view 460 high the top edge lands at 413; the flexible top margin then keeps the
    // distance to the bottom when the height changes.
    const double bottom = view->bounds().height() - 47;
    // Created here but added to the view only in makeButton, so whatever the screen adds in
    // between lies above the mark and below the button.
    refreshBhView_ = ui::ImageView::create({7, bottom, kSide, kSide});
    refreshBhView_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    refreshBhView_->setUserInteractionEnabled(true);
    refreshBhView_->setImage(skin->imageForKey("main_refresh_bk"));
    remindAnimationImageView_ = ui::ImageView::create({7, bottom, kSide, kSide});
    remindAnimationImageView_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    remindAnimationImageView_->setUserInteractionEnabled(true);
    remindAnimationImageView_->setImage(skin->imageForKey("newfeed_remind_button_image"));
    remindAnimationImageView_->setHidden(true);
    view->addSubview(remindAnimationImageView_);
}

void KNNewsFeedRefreshButton::makeButton() {
    base::assertMainThread();
    auto skin = KCResManager::sharedInstance();
    // The handlers hold this object weakly, because it owns the recognizer and the button itself
    // and a strong capture would form a cycle.
    refreshPan_ = ui::PanGestureRecognizer::create(
        base::bindWeak(this, [](KNNewsFeedRefreshButton& self, ui::PanGestureRecognizer& pan) { self.move(pan); }));
    refreshBtn_ = ui::Button::create({0, 0, kSide, kSide});
    refreshBtn_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNNewsFeedRefreshButton& self, ui::Control&) { self.screen_.quickRefreshAction(); }));
    refreshBtn_->setBackgroundImage(skin->imageForKey("main_refresh_bksel"), ui::ControlStateHighlighted);
    refreshBtn_->setImage(skin->imageForKey("main_refresh_normal"), ui::ControlStateNormal);
    // Both states share one icon, so a press changes only the background behind it.
    refreshBtn_->setImage(skin->imageForKey("main_refresh_normal"), ui::ControlStateHighlighted);
    refreshBhView_->addGestureRecognizer(refreshPan_);
    refreshBhView_->addSubview(refreshBtn_);
    screen_.view()->addSubview(refreshBhView_);
}

void KNNewsFeedRefreshButton::unload() {
    base::assertMainThread();
    refreshBhView_.reset();
    refreshBtn_.reset();
    remindAnimationImageView_.reset();
}

void KNNewsFeedRefreshButton::changeSkin(KCResManager& manager) {
    base::assertMainThread();
    if (!refreshBhView_) {
        return;
    }
    refreshBhView_->setImage(manager.imageForKey("main_refresh_bk"));
    // A skin change in the middle of a spin must keep the rotating icon, hence the choice by the
    // flag.
    const auto image = manager.imageForKey(isFreshButtonAniEnd_ ? "main_refresh_normal" : "refresh_button_rotating");
    refreshBtn_->setImage(image, ui::ControlStateNormal);
    refreshBtn_->setImage(image, ui::ControlStateHighlighted);
    refreshBtn_->setBackgroundImage(manager.imageForKey("main_refresh_bksel"), ui::ControlStateHighlighted);
}

void KNNewsFeedRefreshButton::animate(bool rotate) {
    base::assertMainThread();
    auto manager = KCResManager::sharedInstance();
    const std::string key(KNNewsFeedNativeViewController::kRotateAnimationKey);
    if (rotate) {
        auto animation = ui::KeyframeAnimation::create("transform.rotation.z");
        // Turning from minus two pi to zero in one second is a full turn that ends at the angle it
        // began with, so the repeats join without a jump. It runs until the animation is removed
        // by its key.
        animation->setValues({static_cast<double>(-2 * std::numbers::pi_v<float>), 0.0});
        animation->setKeyTimes({0, 1});
        animation->setDuration(1.0);
        animation->setRepeatCount(FLT_MAX);
        if (refreshBtn_) {
            const auto image = manager->imageForKey("refresh_button_rotating");
            refreshBtn_->setImage(image, ui::ControlStateNormal);
            refreshBtn_->setImage(image, ui::ControlStateHighlighted);
            isFreshButtonAniEnd_ = false;
            refreshBtn_->layer()->setAnchorPoint({0.5, 0.5});
            refreshBtn_->layer()->addAnimation(animation, key);
        }
        return;
    }
    // Recorded even without a button, so a load that ends after unload does not leave the flag at
    // spinning, which would keep the mark from starting.
    isFreshButtonAniEnd_ = true;
    if (refreshBtn_) {
        refreshBtn_->layer()->removeAnimation(key);
        const auto image = manager->imageForKey("main_refresh_normal");
        refreshBtn_->setImage(image, ui::ControlStateNormal);
        refreshBtn_->setImage(image, ui::ControlStateHighlighted);
    }
}

void KNNewsFeedRefreshButton::move(ui::PanGestureRecognizer& pan) {
    base::assertMainThread();
    if (!remindAnimationImageView_ || !refreshBhView_) {
        return;
    }
    // The mark is moved first so that its centre follows the finger; its frame is then clamped and
    // given to both views, which keeps them aligned.
    remindAnimationImageView_->setCenter(pan.locationInView(screen_.view().get()));
    const gfx::Rect frame = clampedFrame(remindAnimationImageView_->frame());
    remindAnimationImageView_->setFrame(frame);
    refreshBhView_->setFrame(frame);
}

// An x of -12 becomes 0, and a frame reaching past the right edge is pushed back until it touches
// it. The far edges are tested last, so they win in a view too small for both limits.
gfx::Rect KNNewsFeedRefreshButton::clampedFrame(const gfx::Rect& frame) const {
    base::assertMainThread();
    gfx::Rect clamped = frame;
    const gfx::Rect bounds = screen_.view()->bounds();
    clamped.origin.x = std::max(clamped.origin.x, 0.0);
    if (clamped.origin.x + kSide > bounds.width()) {
        clamped.origin.x = bounds.width() - kSide;
    }
    clamped.origin.y = std::max(clamped.origin.y, KNNewsFeedNativeViewController::kNavBarHeight);
    if (clamped.origin.y + kSide > bounds.height()) {
        clamped.origin.y = bounds.height() - kSide;
    }
    return clamped;
}

void KNNewsFeedRefreshButton::fadeOut() {
    base::assertMainThread();
    if (remindAnimationImageView_) {
        remindAnimationImageView_->setHidden(true);
    }
    // Repeated scroll calls start a fade only from a fully shown button; the mark disappears at
    // once, without a fade.
    if (refreshBhView_ && refreshBhView_->alpha() == 1) {
        ui::View::animate(kFade, [bh = refreshBhView_] { bh->setAlpha(0); });
    }
}

void KNNewsFeedRefreshButton::fadeIn() {
    base::assertMainThread();
    if (!refreshBhView_ || refreshBhView_->alpha() == 1) {
        return;
    }
    ui::View::animate(
        kFade, [bh = refreshBhView_] { bh->setAlpha(1); },
        base::bindWeak(this, [](KNNewsFeedRefreshButton& self, bool) {
            // unload may have run during the fade, so the view is tested again before the mark
            // returns, and the mark shows only while a reminder is still pending.
            if (self.refreshBhView_) {
                self.refreshBhView_->setAlpha(1);
                self.remindAnimationImageView_->setHidden(!self.screen_.hasNewsFeedRemind());
            }
        }));
}
