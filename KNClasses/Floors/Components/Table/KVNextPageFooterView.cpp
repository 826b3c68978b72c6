/*
 * Follows a drag through the owner's scroll call-backs and turns it into a page request. While the
 * finger moves, the pull distance switches between normal and release; letting go in release
 * starts loading, opens an inset and, after a short delay, tells the delegate. The owner then has
 * to report the finished load, which parks the view at the content's edge, returns it to normal
 * and closes the inset. setState guards the transitions, and the texts follow both state and
 * header mode.
 */
#include "KNClasses/Floors/Components/Table/KVNextPageFooterView.h"

#include "KNClasses/Floors/Components/Table/KVPullArrow.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageWBImage.h"

#include <algorithm>
#include <numbers>

namespace {

constexpr double kArrowX = 21;
constexpr double kArrowY = 19;
constexpr double kLabelInset = 8;

} // namespace

KVNextPageFooterView::KVNextPageFooterView(const gfx::Rect& frame) : KNView(frame) {
    const double w = frame.width();
    setBackgroundColor(gfx::Color::clearColor());
    setAutoresizingMask(ui::AutoresizingFlexibleWidth);

    statusLabel_ = ui::Label::create({0, kLabelInset, w, 40});
    statusLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    statusLabel_->setFont(gfx::Font::boldSystemFont(11));
    statusLabel_->setTextColor(gfx::Color::rgb255(149, 156, 161));
    statusLabel_->setBackgroundColor(gfx::Color::clearColor());
    statusLabel_->setTextAlignment(gfx::TextAlignment::Center);
    addSubview(statusLabel_);

    arrowImage_ = KVPullArrow::make({kArrowX, kArrowY, 15, 25});
    layer()->addSublayer(arrowImage_);

    activityView_ = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    activityView_->setFrame({kArrowX, kArrowY, 20, 20});
    activityView_->setHidesWhenStopped(true);
    addSubview(activityView_);

    // state_ starts as release, so the guard for normal lets this first call through. It touches
    // the label, arrow and spinner, so all three must exist by now.
    setState(kStateNormal);
    setHeaderMode(false);
}

KVNextPageFooterView::~KVNextPageFooterView() {
    // Drops a trigger still waiting out its delay.
    trigger_.cancel();
}

void KVNextPageFooterView::setHeaderMode(bool headerMode) {
    headerMode_ = headerMode;
    gfx::ImagePtr arrow = KCResManager::sharedInstance()->imageForKey("refresh_arrow");
    if (headerMode) {
        arrow = arrow ? UIImageWBImage::rotate(arrow, gfx::ImageOrientation::Down) : nullptr;
        // In header mode the parts are measured up from the bottom edge, the one next to the
        // content. The height is read now, so the frame must be set beforehand. At height 200 the
        // label, 40 high, goes to 200 - 8 - 40 = 152 and the spinner, 20 high, to 200 - 19 - 20 =
        // 161.
        const double h = frame().height();
        gfx::Rect label = statusLabel_->frame();
        label.origin.y = h - kLabelInset - label.height();
        statusLabel_->setFrame(label);
        const double arrowHeight = arrow ? arrow->size().height : 0;
        KVPullArrow::setFrame(*arrowImage_, {kArrowX, h - kArrowY - arrowHeight, 15, 25});
        gfx::Rect spinner = activityView_->frame();
        spinner.origin.y = h - kArrowY - spinner.height();
        activityView_->setFrame(spinner);
    }
    arrowImage_->setContents(arrow);
    // The texts of the side the view is on now.
    if (state_ == kStateNormal) {
        statusLabel_->setText(std::string(headerMode ? kHeaderNormalText : kFooterNormalText));
    } else if (state_ == kStateEnd) {
        statusLabel_->setText(std::string(headerMode ? kHeaderEndText : kFooterEndText));
    }
}

void KVNextPageFooterView::setState(int32_t state) {
    switch (state) {
    case kStateRelease:
        // Scroll call-backs ask for release again and again during a pull; refusing the repeats
        // keeps the arrow from being turned anew each time.
        if (state_ == kStateRelease || state_ == kStateLoading) {
            return;
        }
        statusLabel_->setText(std::string(kReleaseText));
        KVPullArrow::turn(*arrowImage_, std::numbers::pi, true);
        break;
    case kStateNormal:
        if (state_ == kStateNormal) {
            return;
        }
        KVPullArrow::turn(*arrowImage_, 0, true);
        statusLabel_->setText(std::string(headerMode_ ? kHeaderNormalText : kFooterNormalText));
        activityView_->stopAnimating();
        KVPullArrow::setHidden(*arrowImage_, false);
        KVPullArrow::turn(*arrowImage_, 0, false);
        break;
    case kStateLoading:
        // A load can't start from normal, that is, without a pull past the trigger distance, nor
        // start twice.
        if (state_ == kStateNormal || state_ == kStateLoading) {
            return;
        }
        statusLabel_->setText(std::string(kLoadingText));
        activityView_->startAnimating();
        KVPullArrow::setHidden(*arrowImage_, true);
        break;
    case kStateEnd:
        // End has no guard: it is accepted from any state, even loading, and stops the spinner.
        statusLabel_->setText(std::string(headerMode_ ? kHeaderEndText : kFooterEndText));
        activityView_->stopAnimating();
        KVPullArrow::setHidden(*arrowImage_, true);
        break;
    default:
        break;
    }
    // Refused requests have returned above, so they leave state_ as it was.
    state_ = state;
}

void KVNextPageFooterView::kvRefreshScrollViewDidScroll(ui::ScrollView& scrollView, bool lastPage) {
    // Movement without a finger, such as a bounce or an inset change, does not alter the state.
    if (!scrollView.isDragging()) {
        return;
    }
    const double y = scrollView.contentOffset().y;
    if (headerMode_ ? (y < 0 && lastPage) : (y >= 0 && lastPage)) {
        setState(kStateEnd);
        return;
    }
    // A further pull during a load must not bring back the release or normal look.
    if (state_ == kStateLoading) {
        return;
    }
    bool release;
    if (headerMode_) {
        release = y <= -kTriggerDistance;
    } else {
        const double contentHeight = scrollView.contentSize().height;
        const double frameHeight = scrollView.frame().height();
        // Counts from the offset at which the content's end meets the frame's bottom. Content 1000
        // in a frame of 400 ends at offset 600, so 660 is a pull of 60 and releases. Content that
        // fits the frame has no such offset, and y itself is the pull.
        const double pull = contentHeight > frameHeight ? y - (contentHeight - frameHeight) : y;
        release = pull >= kTriggerDistance;
    }
    setState(release ? kStateRelease : kStateNormal);
}

void KVNextPageFooterView::kvRefreshScrollViewDidEndDragging(ui::ScrollView& scrollView, bool lastPage) {
    const double y = scrollView.contentOffset().y;
    if (headerMode_) {
        if (y <= 0 && lastPage) {
            setState(kStateEnd);
            return;
        }
        if (y > -kTriggerDistance) {
            return;
        }
    } else {
        if (y >= 0 && lastPage) {
            setState(kStateEnd);
            return;
        }
        // With content 1000 and frame 400 this lets y = 660 through, the same limit as while
        // dragging. For content shorter than the frame it is looser (content 300 passes from y =
        // -40), so the check for the release state below decides.
        if (y + scrollView.frame().height() < scrollView.contentSize().height + kTriggerDistance) {
            return;
        }
    }
    if (state_ != kStateRelease) {
        return;
    }
    setState(kStateLoading);
    // The inset keeps 60 open at the view's side during the load. The state is already loading, so
    // a scroll call-back arriving meanwhile finds it so.
    scrollView.setContentInset(headerMode_ ? gfx::EdgeInsets(kTriggerDistance, 0, 0, 0)
                                           : gfx::EdgeInsets(0, 0, kTriggerDistance, 0));
    // The owner hears of it once the content has had the time to open; the wait runs in every mode, so a
    // bounce in progress does not hold it back.
    std::weak_ptr<ui::Responder> weak = weak_from_this();
    // At most one trigger is pending. It holds the view weakly, so waiting does not keep the view
    // alive.
    trigger_.cancel();
    trigger_ = base::RunLoop::main().performAfterDelay(
        kOpenSeconds,
        [weak] {
            auto self = std::static_pointer_cast<KVNextPageFooterView>(weak.lock());
            if (!self) {
                return;
            }
            if (auto owner = self->delegate()) {
                owner->kvRefreshNextPageFooterDidTriggerRefresh(*self);
            }
        },
        base::RunLoopMode::Common);
}

// Call it after the new page is laid out, as the content size is read here.
void KVNextPageFooterView::kvRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView& scrollView) {
    const double contentHeight = scrollView.contentSize().height;
    // Above the content, the view's bottom edge meets the content's start at 0. Below it, the view
    // goes under the content or the frame's height, whichever is greater: content 300 in a frame
    // of 400 puts it at 400, outside the visible part at offset 0.
    const double y = headerMode_ ? -kParkedHeight : std::max(contentHeight, scrollView.frame().height());
    setFrame({frame().x(), y, scrollView.contentSize().width, kParkedHeight});
    setState(kStateNormal);
    // Closes the gap that the end of the drag opened.
    scrollView.setContentInset({});
}
