/*
 * Draws the connection strip and runs its drag-to-refresh states. The status text, spinner and
 * warning icon follow state_, and setState is where a state becomes visible. An owner forwards its
 * scroll events: dragging moves the header between normal and release, letting go far enough tells
 * the delegate or enters the receiving state, and the finishing call returns to normal with no
 * inset. The delegate is held weakly and asked afresh whether loading is under way, so a vanished
 * delegate counts as not loading.
 */
#include "KNClasses/Chat/Home/KVNetWorkTableHeaderView.h"

#include "KNClasses/Floors/Components/Table/KCDragRefreshManager.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

#include <algorithm>

KVNetWorkTableHeaderView::KVNetWorkTableHeaderView(const gfx::Rect& frame, int leftPadding) : KNView(frame) {
    const double w = frame.width();
    const double h = frame.height();
    auto& skin = *KCResManager::sharedInstance();
    setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    setBackgroundColor(gfx::Color::clearColor());
    bgImageView_ = ui::ImageView::create(gfx::Rect(0, 0, w, kHeight));
    bgImageView_->setImage(skin.imageForKey("chat_network_bg"));
    addSubview(bgImageView_);
    shadowImageView_ = ui::ImageView::create(gfx::Rect(0, h - 8, w, 8));
    shadowImageView_->setImage(skin.imageForKey("refresh_shadow"));
    addSubview(shadowImageView_);
    // The tip, the time and the shadow are measured from the bottom edge, the status row from the
    // top. In a frame 300 high the tip spans y 190 to 245 and the time 263 to 283.
    tipLabel_ = ui::Label::create(gfx::Rect(15, h - 110, w - 30, 55));
    tipLabel_->setNumberOfLines(3);
    tipLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    skin.setLabel(tipLabel_.get(), "52DragRefreshServerLabel");
    tipLabel_->setText(KCDragRefreshManager::sharedInstance().getSuitableTip().value_or(""));
    addSubview(tipLabel_);
    statusLabel_ = ui::Label::create(gfx::Rect(20, 10, w, 20));
    statusLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    statusLabel_->setTextAlignment(gfx::TextAlignment::Center);
    skin.setLabel(statusLabel_.get(), "53DragRefreshStatusLabel");
    addSubview(statusLabel_);
    lastUpdatedLabel_ = ui::Label::create(gfx::Rect(0, h - 37, w, 20));
    lastUpdatedLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    lastUpdatedLabel_->setTextAlignment(gfx::TextAlignment::Center);
    skin.setLabel(lastUpdatedLabel_.get(), "54DragRefreshLastTime");
    addSubview(lastUpdatedLabel_);
    // The icon sits just left of the spinner: a leftPadding of 40 puts it at x 90 to 113 and the
    // spinner at 115 to 135.
    warningIcon_ = ui::ImageView::create(gfx::Rect(leftPadding + 50, 10, 23, 23));
    warningIcon_->setContentMode(ui::ContentMode::ScaleAspectFit);
    warningIcon_->setImage(skin.imageForKey("chat_network_warn"));
    warningIcon_->setHidden(true);
    addSubview(warningIcon_);
    activityView_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    activityView_->setFrame(gfx::Rect(leftPadding + 75, 10, 20, 20));
    addSubview(activityView_);
}

void KVNetWorkTableHeaderView::setState(int32_t state) {
    state_ = state;
    switch (state) {
    // Changes the text alone, so a warning icon left by the failed state stays until the normal or
    // receiving state hides it.
    case kStateRelease:
        statusLabel_->setText(std::string(kReleaseText));
        break;
    case kStateNormal:
        statusLabel_->setText("");
        tipLabel_->setText(KCDragRefreshManager::sharedInstance().getSuitableTip().value_or(""));
        activityView_->stopAnimating();
        warningIcon_->setHidden(true);
        break;
    case kStateReceiving:
        statusLabel_->setText(std::string(kReceivingText));
        activityView_->startAnimating();
        warningIcon_->setHidden(true);
        break;
    case kStateFailed:
        activityView_->stopAnimating();
        statusLabel_->setText(std::string(kFailedText));
        warningIcon_->setHidden(false);
        break;
    default:
        break;
    }
}

bool KVNetWorkTableHeaderView::delegateIsLoading() {
    const auto delegate = delegate_.lock();
    return delegate && delegate->kvNetWorkTableHeaderDataSourceIsLoading(*this);
}

void KVNetWorkTableHeaderView::kvRefreshScrollViewDidScroll(ui::ScrollView& scrollView) {
    const double y = scrollView.contentOffset().y;
    if (state_ == kStateReceiving) {
        // While receiving, the inset follows the pull so that the strip stays in view, limited to
        // 0 through 65: y = -30 gives 30, y = -100 gives 65 and y = 10 gives 0. This also runs
        // when no finger is down, hence its place before the dragging check.
        gfx::EdgeInsets inset;
        inset.top = std::clamp(-y, 0.0, kTriggerDistance);
        scrollView.setContentInset(inset);
        return;
    }
    if (!scrollView.isDragging()) {
        return;
    }
    const bool loading = delegateIsLoading();
    // Both comparisons with the trigger distance are strict, so a pull of exactly 65 changes
    // nothing here. The two conditions need opposite sides of that distance, so one call makes at
    // most one change.
    if ((state_ == kStateRelease || state_ == 4) && y > -kTriggerDistance && y < 0 && !loading) {
        setState(kStateNormal);
    }
    if ((state_ == kStateNormal || state_ == kStateFailed) && y < -kTriggerDistance && !loading) {
        setState(kStateRelease);
    }
    if (scrollView.contentInset().top != 0) {
        scrollView.setContentInset(gfx::EdgeInsets{});
    }
}

void KVNetWorkTableHeaderView::kvRefreshScrollViewDidEndDragging(ui::ScrollView& scrollView) {
    if (scrollView.contentOffset().y > -kTriggerDistance || delegateIsLoading()) {
        return;
    }
    // A live delegate has to set the receiving state itself; the header does so only when there is
    // none. The inset below opens in both cases.
    if (const auto delegate = delegate_.lock()) {
        delegate->kvNetWorkTableHeaderDidTriggerRefresh(*this);
    } else {
        setState(kStateReceiving);
    }
    // shared_from_this needs a scroll view already owned by a shared_ptr. The animation gets a
    // weak pointer, so it does not prolong the view's life.
    std::weak_ptr<ui::ScrollView> weak = std::static_pointer_cast<ui::ScrollView>(scrollView.shared_from_this());
    ui::View::animate(0.2, base::bindWeak(weak, [](ui::ScrollView& view) {
                          gfx::EdgeInsets inset;
                          inset.top = kTriggerDistance;
                          view.setContentInset(inset);
                      }));
}

// A null scroll view skips the animation, but the state still returns to normal.
void KVNetWorkTableHeaderView::kvRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView* scrollView) {
    if (scrollView) {
        std::weak_ptr<ui::ScrollView> weak = std::static_pointer_cast<ui::ScrollView>(scrollView->shared_from_this());
        ui::View::animate(0.3, base::bindWeak(weak, [](ui::ScrollView& view) {
                              if (view.contentOffset().y < 0) {
                                  view.setContentOffset(gfx::Point(view.contentOffset().x, 0));
                              }
                              view.setContentInset(gfx::EdgeInsets{});
                          }));
    }
    setState(kStateNormal);
}

void KVNetWorkTableHeaderView::cancelRefreshAction() {
    // Without a delegate there is no scroll view to reset, and the state stays as it was.
    if (const auto delegate = delegate_.lock()) {
        const auto scrollView = delegate->kvNetWorkTableHeaderDataSourceCanceled(*this);
        kvRefreshScrollViewDataSourceDidFinishedLoading(scrollView.get());
    }
}

void KVNetWorkTableHeaderView::changeSkinAction(KCResManager& manager) {
    bgImageView_->setImage(manager.imageForKey("refresh_bg"));
    shadowImageView_->setImage(manager.imageForKey("refresh_shadow"));
    warningIcon_->setImage(manager.imageForKey("chat_network_warn"));
    manager.setLabel(tipLabel_.get(), "52DragRefreshServerLabel");
    manager.setLabel(statusLabel_.get(), "53NetWorkStatusLabel");
    manager.setLabel(lastUpdatedLabel_.get(), "54DragRefreshLastTime");
}
