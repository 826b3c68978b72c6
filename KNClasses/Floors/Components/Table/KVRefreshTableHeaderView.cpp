/*
 * Drives a pull-to-refresh cycle from the scroll events its owner forwards. During a drag the
 * offset moves the state between pull and release; letting go beyond the trigger distance asks the
 * delegate to load, or enters the refreshing state directly when there is no delegate. While
 * refreshing, the inset follows the offset to hold the content open, and a timer can end the wait
 * through the same closing step as a finished load. state_ decides how the next scroll event is
 * read, so the owner has to report both the start and the end of its load.
 */
#include "KNClasses/Floors/Components/Table/KVRefreshTableHeaderView.h"

#include "KNClasses/Floors/Components/Table/KCDragRefreshManager.h"
#include "KNClasses/Floors/Components/Table/KVPullArrow.h"

#include "core/Skin/KCResManager.h"

#include <algorithm>
#include <numbers>

namespace {

constexpr double kBackgroundHeight = 340;
constexpr double kShadowHeight = 8;

} // namespace

KVRefreshTableHeaderView::KVRefreshTableHeaderView(const gfx::Rect& frame, int leftPadding) : KNView(frame) {
    const double w = frame.width();
    const double h = frame.height();
    setBackgroundColor(gfx::Color::clearColor());
    setAutoresizingMask(ui::AutoresizingFlexibleWidth);

    // The background ends at the header's bottom edge and reaches far above its top, so a long
    // pull still uncovers picture. With h = 100 it runs from y = -240 to y = 100.
    bgImageView_ = ui::ImageView::create({0, h - kBackgroundHeight, w, kBackgroundHeight});
    addSubview(bgImageView_);
    shadowImageView_ = ui::ImageView::create({0, h - kShadowHeight, w, kShadowHeight});
    addSubview(shadowImageView_);

    tipLabel_ = ui::Label::create({15, h - 110, w - 30, 55});
    tipLabel_->setNumberOfLines(3);
    tipLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    tipLabel_->setTextAlignment(gfx::TextAlignment::Left);
    addSubview(tipLabel_);

    statusLabel_ = ui::Label::create({0, h - 42.5, w, 20});
    statusLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    statusLabel_->setTextAlignment(gfx::TextAlignment::Center);
    addSubview(statusLabel_);

    lastUpdatedLabel_ = ui::Label::create({0, h - 37, w, 20});
    lastUpdatedLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    lastUpdatedLabel_->setTextAlignment(gfx::TextAlignment::Center);
    addSubview(lastUpdatedLabel_);

    arrowImage_ = KVPullArrow::make({kArrowX + leftPadding, h - 45, 15, 25});
    // A half turn is the arrow's pull position and no rotation its release position; it starts in
    // the former without a visible spin.
    KVPullArrow::turn(*arrowImage_, std::numbers::pi, false);
    layer()->addSublayer(arrowImage_);

    activityView_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    activityView_->setFrame({kArrowX + leftPadding, h - 42.5, 20, 20});
    addSubview(activityView_);

    // Needs all the subviews and the arrow layer, since it dereferences each of them. It runs
    // again at every change of skin.
    applySkin();
    showTip();
    // state_ is already pull here, so this only sets the text, tip, arrow and spinner to match it.
    setState(kStatePull);
}

KVRefreshTableHeaderView::~KVRefreshTableHeaderView() {
    timer_.stop();
    // The scroll view may outlive the header, and nobody else knows that its indicator was turned
    // off from here.
    showScrollIndicatorAgain();
}

void KVRefreshTableHeaderView::applySkin() {
    const auto skin = KCResManager::sharedInstance();
    bgImageView_->setImage(skin->imageForKey("refresh_bg"));
    shadowImageView_->setImage(skin->imageForKey("refresh_shadow"));
    arrowImage_->setContents(skin->imageForKey("refresh_arrow"));
    skin->setLabel(tipLabel_.get(), "52DragRefreshServerLabel");
    skin->setLabel(statusLabel_.get(), "53DragRefreshStatusLabel");
    skin->setLabel(lastUpdatedLabel_.get(), "54DragRefreshLastTime");
}

void KVRefreshTableHeaderView::changeSkinAction(KCResManager& manager) {
    (void)manager;
    applySkin();
}

void KVRefreshTableHeaderView::showTip() {
    tipLabel_->setText(KCDragRefreshManager::sharedInstance().getSuitableTip().value_or(""));
}

void KVRefreshTableHeaderView::refreshLastUpdatedDate() {
    const auto owner = delegate();
    // Only the presence of a date is tested; its value is not written to the label.
    if (!owner || !owner->kvRefreshTableHeaderDataSourceLastUpdated(*this)) {
        lastUpdatedLabel_->setText({});
    }
}

void KVRefreshTableHeaderView::setState(int32_t state) {
    switch (state) {
    case kStateRelease:
        invalidateCancelRel();
        statusLabel_->setText(std::string(kReleaseText));
        KVPullArrow::turn(*arrowImage_, 0, true);
        break;
    case kStatePull:
        invalidateCancelRel();
        if (state_ == kStateRelease) {
            KVPullArrow::turn(*arrowImage_, std::numbers::pi, true);
        }
        statusLabel_->setText(std::string(kPullText));
        showTip();
        activityView_->stopAnimating();
        KVPullArrow::setHidden(*arrowImage_, false);
        KVPullArrow::turn(*arrowImage_, std::numbers::pi, false);
        break;
    case kStateRefreshing:
        // The delegate is not told from here, so an owner can enter this state for a load it
        // started itself, without a drag.
        statusLabel_->setText(std::string(kRefreshingText));
        activityView_->startAnimating();
        KVPullArrow::setHidden(*arrowImage_, true);
        // Giving up needs a delegate to stop the load, so without one no timer is started.
        // Entering the state again restarts the full wait.
        if (delegate()) {
            invalidateCancelRel();
            // The timer holds the header weakly, so a pending wait does not keep it alive.
            std::weak_ptr<ui::Responder> weak = weak_from_this();
            timer_.start(kGiveUpSeconds, false, [weak] {
                if (auto self = std::static_pointer_cast<KVRefreshTableHeaderView>(weak.lock())) {
                    self->cancelRefreshAction();
                }
            });
        }
        break;
    // Finished lands here, so text, arrow and spinner stay as they are until a later drag sets
    // pull again.
    default:
        break;
    }
    // Stored last because the pull case compares the old state to see whether it comes from
    // release.
    state_ = state;
}

void KVRefreshTableHeaderView::invalidateCancelRel() {
    timer_.stop();
}

void KVRefreshTableHeaderView::kvRefreshScrollViewDidScroll(ui::ScrollView& scrollView) {
    // A new drag on the same scroll view ends the time its indicator is off; events from another
    // view leave it alone.
    if (scrollView.isDragging() && indicatorHiddenOn_.lock().get() == &scrollView) {
        showScrollIndicatorAgain();
    }
    const double y = scrollView.contentOffset().y;
    if (state_ == kStateRefreshing) {
        // The inset follows the pull up to the trigger distance: y = -100 gives 65, y = -30 gives
        // 30 and y = 10 gives 0, so the gap closes as the user scrolls down into the content.
        const double top = std::clamp(-y, 0.0, kTriggerDistance);
        scrollView.setContentInset({top, 0, 0, 0});
        return;
    }
    // Movement without a finger, such as the closing scroll, must not change the state or the
    // inset.
    if (!scrollView.isDragging()) {
        return;
    }
    const auto owner = delegate();
    const bool loading = owner && owner->kvRefreshTableHeaderDataSourceIsLoading(*this);
    // Between the trigger distance and the top the header asks for more pull, beyond it for
    // release. From pull, y = -70 gives release, and going back to y = -40 gives pull. At exactly
    // -65 neither branch applies, so the state stays.
    if ((state_ == kStateRelease || state_ == kStateFinished) && y > -kTriggerDistance && y < 0 && !loading) {
        setState(kStatePull);
    } else if ((state_ == kStatePull || state_ == kStateFinished) && y < -kTriggerDistance && !loading) {
        setState(kStateRelease);
    }
    // An inset left over from refreshing is cleared once the user drags in another state.
    if (scrollView.contentInset().top != 0) {
        scrollView.setContentInset({});
    }
}

void KVRefreshTableHeaderView::kvRefreshScrollViewDidEndDragging(ui::ScrollView& scrollView) {
    const auto owner = delegate();
    const bool loading = owner && owner->kvRefreshTableHeaderDataSourceIsLoading(*this);
    // Exactly -65 is enough here. A load already under way keeps a second drag from triggering
    // another one.
    if (scrollView.contentOffset().y > -kTriggerDistance || loading) {
        return;
    }
    // With a delegate the state is left to the owner, which may start its load later or not at
    // all.
    if (owner) {
        owner->kvRefreshTableHeaderDidTriggerRefresh(*this);
    } else {
        setState(kStateRefreshing);
    }
    // Insets do not animate here; the content settles at the inset on its own.
    scrollView.setContentInset({kTriggerDistance, 0, 0, 0});
}

void KVRefreshTableHeaderView::kvRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView* scrollView) {
    // Stopped first, so the wait cannot run out on a load that has already ended.
    invalidateCancelRel();
    if (scrollView) {
        // Scrolls back only when the content is pulled below the top; a user who has scrolled
        // further down keeps the position.
        if (scrollView->contentOffset().y < 0) {
            hideScrollIndicator(*scrollView);
            scrollView->setContentOffset({0, 0}, true);
        }
        scrollView->setContentInset({});
    }
    setState(kStateFinished);
}

void KVRefreshTableHeaderView::hideScrollIndicator(ui::ScrollView& scrollView) {
    // The closing scroll would show the indicator and leave it up half a second after the content settles.
    // It is back for the next drag.
    const auto shared = std::static_pointer_cast<ui::ScrollView>(scrollView.weak_from_this().lock());
    // An indicator that is already off is not recorded, so one the owner disabled is not turned on
    // later. A scroll view without a shared owner is skipped, as it could not be found again to
    // restore it.
    if (!shared || !scrollView.showsVerticalScrollIndicator()) {
        return;
    }
    // Only one scroll view is remembered, so an earlier one gets its indicator back before it is
    // replaced.
    showScrollIndicatorAgain();
    scrollView.setShowsVerticalScrollIndicator(false);
    indicatorHiddenOn_ = shared;
}

void KVRefreshTableHeaderView::showScrollIndicatorAgain() {
    if (const auto scrollView = indicatorHiddenOn_.lock()) {
        scrollView->setShowsVerticalScrollIndicator(true);
    }
    indicatorHiddenOn_.reset();
}

void KVRefreshTableHeaderView::cancelRefreshAction() {
    const auto owner = delegate();
    if (!owner) {
        return;
    }
    // The returned pointer is held until the closing step is done. When it is null, only the timer
    // and the state are handled.
    const auto scrollView = owner->kvRefreshTableHeaderDataSourceCanceled(*this);
    kvRefreshScrollViewDataSourceDidFinishedLoading(scrollView.get());
}
