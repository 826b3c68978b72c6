/*
 * Moves a view's content by shifting its bounds origin, and scales one content view for zooming.
 * Offset changes made here go through the one-argument setContentOffset, which updates the
 * indicators and then tells the subclass hook and the delegate. A drag runs from beginDrag through
 * dragTo to endDrag, which may hand over to a motion; startMotion plans it, a display link calls
 * step() on each frame, and finishMotion clears up. One motion runs at a time, and a new one
 * silently replaces it. The dragging, zooming and motion state together decide when Tracking mode
 * is released and when the indicators may hide.
 */
#include "platform/ui/ScrollView.h"

#include "platform/base/Clock.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/ui/Control.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Transaction.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace ui {

namespace {

// Motions measure elapsed time on this clock. It is monotonic, so setting the wall clock cannot
// make a running motion jump.
double clockNow() {
    return base::Clock::currentMonotonic();
}

// Scroll views that drag or decelerate now; the main loop is in Tracking mode while there is one. By address, so
// that a view left over from before a reset lets go of nothing it no longer holds.
std::set<const ScrollView*>& trackingHolders() {
    static base::NoDestructor<std::set<const ScrollView*>> holders;
    // Registered once, on the first call. The reset empties the set but leaves each view's own
    // holdsTrackingMode_ as it was; holdTrackingMode copes with that mismatch.
    static const base::ResetRegistry::Registration reset("ui::ScrollView tracking holders", [] { holders->clear(); });
    return *holders;
}

} // namespace

std::shared_ptr<ScrollView> ScrollView::create(const gfx::Rect& frame) {
    return std::make_shared<ScrollView>(frame);
}

ScrollView::ScrollView(const gfx::Rect& frame) : View(frame) {
    setMultipleTouchEnabled(true);
    // Content scrolled out of the frame is out of sight, as it is out of reach of touches.
    setClipsToBounds(true);
}

// ===== Content

void ScrollView::setContentOffset(gfx::Point offset) {
    base::assertMainThread();
    // An unchanged offset tells nobody. Callers that changed something else, such as applyZoom
    // with a new content size, must refresh the indicators themselves.
    if (offset == contentOffset()) {
        return;
    }
    // The hook or the delegate may drop the last outside reference to this view, so it holds
    // itself until the call returns. lock() gives null instead of throwing if no shared_ptr owns
    // the view.
    auto keepAlive = weak_from_this().lock();
    setBounds({offset, bounds().size});
    updateIndicators();
    contentOffsetDidChange();
    if (auto d = delegate()) {
        d->scrollViewDidScroll(*this);
    }
}

// Neither form clamps or stops a running motion when it sets the offset directly. A plain
// deceleration goes on from the new offset at its next frame, while an animated scroll overwrites
// it.
void ScrollView::setContentOffset(gfx::Point offset, bool animated) {
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    const gfx::Point current = contentOffset();
    if (offset == current) {
        return;
    }
    startMotion(MotionKind::ScrollAnimation, ScrollPhysics::Motion::ease(current.x, offset.x, kScrollAnimationDuration),
                ScrollPhysics::Motion::ease(current.y, offset.y, kScrollAnimationDuration));
}

// The offset stays put even if it now lies past the new end. A running deceleration sees the
// changed limits in step() and is planned again.
void ScrollView::setContentSize(gfx::Size size) {
    if (size == contentSize_) {
        return;
    }
    contentSize_ = size;
    updateIndicators();
}

void ScrollView::setContentInset(const gfx::EdgeInsets& inset) {
    if (inset == contentInset_) {
        return;
    }
    contentInset_ = inset;
    updateIndicators();
}

gfx::Point ScrollView::minimumContentOffset() const {
    return {-contentInset_.left, -contentInset_.top};
}

// With content height 1000, bounds height 400 and insets of 20 at the top and 50 at the bottom, y
// runs from -20 to 1000 + 50 - 400 = 650. With content height 100 the sum is -250, so the maximum
// becomes -20 too and there is a single resting offset. Keeping high at or above low is also what
// std::clamp requires.
gfx::Point ScrollView::maximumContentOffset() const {
    const gfx::Point low = minimumContentOffset();
    const gfx::Size b = bounds().size;
    return {std::max(low.x, contentSize_.width + contentInset_.right - b.width),
            std::max(low.y, contentSize_.height + contentInset_.bottom - b.height)};
}

gfx::Point ScrollView::clampedOffset(gfx::Point offset) const {
    return clampedOffset(offset, contentSize_);
}

// Takes the content size as a parameter so that a zoom can clamp against the size the content will
// have at the target scale, before contentSize_ changes.
gfx::Point ScrollView::clampedOffset(gfx::Point offset, gfx::Size content) const {
    const gfx::Point low = minimumContentOffset();
    const gfx::Size b = bounds().size;
    const gfx::Point high{std::max(low.x, content.width + contentInset_.right - b.width),
                          std::max(low.y, content.height + contentInset_.bottom - b.height)};
    return {std::clamp(offset.x, low.x, high.x), std::clamp(offset.y, low.y, high.y)};
}

void ScrollView::scrollRectToVisible(const gfx::Rect& rect, bool animated) {
    const gfx::Rect visible = bounds();
    gfx::Point target = visible.origin;
    // One axis at a time: a rectangle that starts before the visible part, or is at least as long
    // as it, is aligned at its start; one that ends beyond it is aligned at its end; otherwise
    // nothing moves. With 100 to 300 visible, a rectangle from 280 to 330 gives 330 - 200 = 130.
    const auto axis = [](double start, double length, double lo, double size) {
        if (size >= length || lo < start) {
            return lo;
        }
        if (lo + size > start + length) {
            return lo + size - length;
        }
        return start;
    };
    const gfx::Rect r = rect.standardized();
    target.x = axis(visible.x(), visible.width(), r.x(), r.width());
    target.y = axis(visible.y(), visible.height(), r.y(), r.height());
    setContentOffset(clampedOffset(target), animated);
}

void ScrollView::flashScrollIndicators() {
    showIndicators();
    scheduleIndicatorHide();
}

void ScrollView::setScrollEnabled(bool enabled) {
    // Stored before the drag is cancelled, so that both canScroll functions already answer false
    // and the release plans rest on both axes instead of a deceleration.
    scrollEnabled_ = enabled;
    if (!enabled && dragging_) {
        cancelDrag();
    }
}

bool ScrollView::canScrollHorizontally() const {
    if (!scrollEnabled_) {
        return false;
    }
    // The comparison is strict: content that fits exactly cannot scroll unless it always bounces.
    return contentSize_.width + contentInset_.left + contentInset_.right > bounds().width() ||
           (bounces_ && alwaysBounceHorizontal_);
}

bool ScrollView::canScrollVertically() const {
    if (!scrollEnabled_) {
        return false;
    }
    return contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().height() ||
           (bounces_ && alwaysBounceVertical_);
}

// ===== Indicators

void ScrollView::setShowsHorizontalScrollIndicator(bool shows) {
    showsHorizontalIndicator_ = shows;
    updateIndicators();
}

void ScrollView::setShowsVerticalScrollIndicator(bool shows) {
    showsVerticalIndicator_ = shows;
    updateIndicators();
}

void ScrollView::setScrollIndicatorInsets(const gfx::EdgeInsets& insets) {
    indicatorInsets_ = insets;
    updateIndicators();
}

void ScrollView::setIndicatorStyle(ScrollViewIndicatorStyle style) {
    indicatorStyle_ = style;
    updateIndicators();
}

bool ScrollView::isShowingVerticalScrollIndicator() const {
    return verticalIndicator_ && !verticalIndicator_->isHidden();
}

bool ScrollView::isShowingHorizontalScrollIndicator() const {
    return horizontalIndicator_ && !horizontalIndicator_->isHidden();
}

void ScrollView::showIndicators() {
    indicatorHide_.cancel();
    indicatorsVisible_ = true;
    updateIndicators();
}

void ScrollView::scheduleIndicatorHide() {
    // Each call restarts the delay. The block holds the view weakly, so a pending hide does not
    // keep it alive, and it runs in the common modes so that another scroll view in Tracking mode
    // does not hold it up.
    indicatorHide_.cancel();
    std::weak_ptr<View> weak = std::static_pointer_cast<View>(shared_from_this());
    indicatorHide_ = base::RunLoop::main().performAfterDelay(
        kIndicatorHideDelay,
        [weak] {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            // A finger or a motion may be active again by now. Then the indicators stay, and the
            // end of that activity schedules the next hide.
            if (self && !self->dragging_ && self->motion_ == MotionKind::None && !self->zooming_) {
                self->indicatorsVisible_ = false;
                self->updateIndicators();
            }
        },
        base::RunLoopMode::Common);
}

void ScrollView::updateIndicators() {
    const gfx::Rect b = bounds();
    const gfx::Point low = minimumContentOffset();
    const gfx::Point high = maximumContentOffset();
    const bool showV = indicatorsVisible_ && showsVerticalIndicator_ && canScrollVertically();
    const bool showH = indicatorsVisible_ && showsHorizontalIndicator_ && canScrollHorizontally();
    // Layers are made on first need, so a view that has never shown an indicator pays nothing
    // here. Once made, a layer is kept and placed even while hidden.
    if (!showV && !showH && !verticalIndicator_ && !horizontalIndicator_) {
        return;
    }
    gfx::Color color = gfx::Color::rgba(0, 0, 0, 0.5);
    if (indicatorStyle_ == ScrollViewIndicatorStyle::Black) {
        color = gfx::Color::rgba(0, 0, 0, 0.7);
    } else if (indicatorStyle_ == ScrollViewIndicatorStyle::White) {
        color = gfx::Color::rgba(1, 1, 1, 0.7);
    }
    const auto makeLayer = [&](LayerPtr& layer) {
        if (!layer) {
            layer = Layer::create();
            layer->setZPosition(kOverlayZPosition);
            layer->setCornerRadius(kIndicatorThickness / 2);
            this->layer()->addSublayer(layer);
        }
        layer->setBackgroundColor(color);
    };
    // Length in proportion to the visible part, shortened by how far the content is pulled past an edge.
    const auto place = [](double offset, double lo, double hi, double visible, double content, double track) {
        // With 400 of 1600 points visible and a track of 380, the length is 95; pulled 30 points
        // past an edge it shrinks to 65. Halfway between the limits, the unshortened indicator
        // starts at 0.5 * (380 - 95) = 142.5.
        double length = content > 0 ? track * std::min(1.0, visible / content) : track;
        const double over = offset < lo ? lo - offset : (offset > hi ? offset - hi : 0);
        length = std::max(kIndicatorMinimumLength, length - over);
        // Applied after the minimum length, so a track shorter than the minimum wins and the
        // indicator never sticks out of it.
        length = std::min(length, track);
        // When both limits are equal there is nothing to divide by, and the indicator sits at the
        // start of its track.
        const double fraction = hi > lo ? std::clamp((offset - lo) / (hi - lo), 0.0, 1.0) : 0.0;
        return std::pair{fraction * (track - length), length};
    };
    // Thickness plus inset, 5 points. It sets the indicator's distance from the far edge, and
    // shortens both tracks when both indicators show, so that they do not cross in the corner.
    const double corner = kIndicatorThickness + kIndicatorInset;
    // The indicators follow the content exactly: no implicit animation.
    Transaction::begin();
    Transaction::setDisableActions(true);
    if (showV || verticalIndicator_) {
        makeLayer(verticalIndicator_);
        verticalIndicator_->setHidden(!showV);
        const double track =
            b.height() - indicatorInsets_.top - indicatorInsets_.bottom - 2 * kIndicatorInset - (showH ? corner : 0);
        const double content = contentSize_.height + contentInset_.top + contentInset_.bottom;
        const auto [pos, length] = place(b.y(), low.y, high.y, b.height(), content, std::max(track, 0.0));
        // Frames are in content coordinates, because the layer's parent scrolls with the bounds
        // origin. They are measured from b, and so must be set again after each offset change for
        // the indicator to stay still on screen.
        verticalIndicator_->setFrame({b.maxX() - indicatorInsets_.right - corner,
                                      b.y() + indicatorInsets_.top + kIndicatorInset + pos, kIndicatorThickness,
                                      length});
    }
    if (showH || horizontalIndicator_) {
        makeLayer(horizontalIndicator_);
        horizontalIndicator_->setHidden(!showH);
        const double track =
            b.width() - indicatorInsets_.left - indicatorInsets_.right - 2 * kIndicatorInset - (showV ? corner : 0);
        const double content = contentSize_.width + contentInset_.left + contentInset_.right;
        const auto [pos, length] = place(b.x(), low.x, high.x, b.width(), content, std::max(track, 0.0));
        horizontalIndicator_->setFrame({b.x() + indicatorInsets_.left + kIndicatorInset + pos,
                                        b.maxY() - indicatorInsets_.bottom - corner, length, kIndicatorThickness});
    }
    Transaction::commit();
}

void ScrollView::layoutSubviews() {
    View::layoutSubviews();
    updateIndicators();
}

// ===== Tracking mode

void ScrollView::holdTrackingMode(bool hold) {
    // The flag makes repeated calls harmless, and the shared set lets several scroll views
    // overlap: the first holder switches the run loop to Tracking, and only the last one to let go
    // switches it back. If a reset has emptied the set meanwhile, erase finds nothing and the mode
    // is left alone.
    if (hold == holdsTrackingMode_) {
        return;
    }
    holdsTrackingMode_ = hold;
    auto& holders = trackingHolders();
    if (hold) {
        if (holders.empty()) {
            base::RunLoop::main().setMode(base::RunLoopMode::Tracking);
        }
        holders.insert(this);
    } else if (holders.erase(this) != 0 && holders.empty()) {
        base::RunLoop::main().setMode(base::RunLoopMode::Default);
    }
}

// ===== Drags

void ScrollView::beginTracking() {
    stopScrolling();
    tracking_ = true;
}

void ScrollView::endTracking() {
    tracking_ = false;
}

void ScrollView::beginDrag() {
    if (dragging_) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    // Comes before the new state is set. Ending a running motion releases Tracking mode and
    // schedules the indicators to hide; the calls to holdTrackingMode and showIndicators below
    // undo both.
    stopScrolling();
    tracking_ = true;
    dragging_ = true;
    dragStartOffset_ = contentOffset();
    dragRaw_ = dragStartOffset_;
    dragSetOffset_ = dragStartOffset_;
    dragTranslation_ = {};
    holdTrackingMode(true);
    showIndicators();
    willBeginDraggingInternal();
    if (auto d = delegate()) {
        d->scrollViewWillBeginDragging(*this);
    }
}

// With an upper limit of 600, a raw offset of 700 shows as 650 with bounces and as 600 without.
gfx::Point ScrollView::rubberBanded(gfx::Point raw) const {
    const gfx::Point low = minimumContentOffset();
    const gfx::Point high = maximumContentOffset();
    const auto band = [this](double value, double lo, double hi) {
        if (value < lo) {
            return bounces_ ? lo - (lo - value) * kRubberBandFactor : lo;
        }
        if (value > hi) {
            return bounces_ ? hi + (value - hi) * kRubberBandFactor : hi;
        }
        return value;
    };
    // An axis that cannot scroll keeps its present offset, however far the finger moves along it.
    const gfx::Point current = contentOffset();
    return {canScrollHorizontally() ? band(raw.x, low.x, high.x) : current.x,
            canScrollVertically() ? band(raw.y, low.y, high.y) : current.y};
}

void ScrollView::dragTo(gfx::Point translation) {
    if (!dragging_) {
        return;
    }
    const gfx::Point current = contentOffset();
    if (current != dragSetOffset_) {
        dragRaw_ = current; // moved by someone else: their offset is the new base
    }
    // Only the movement since the last call is applied, so a new base works in the middle of a
    // drag. If the translation was -30, someone sets the offset to 100 and the finger goes on to
    // -50, the raw offset becomes 100 + 20 = 120. Keeping the raw value apart from the banded one
    // lets a finger that turns back retrace its path.
    dragRaw_ = dragRaw_ - (translation - dragTranslation_);
    dragTranslation_ = translation;
    const gfx::Point banded = rubberBanded(dragRaw_);
    dragSetOffset_ = banded;
    setContentOffset(banded);
}

void ScrollView::endDrag(gfx::Point velocity) {
    if (!dragging_) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    dragging_ = false;
    tracking_ = false;
    // The content moves against the finger.
    const bool moves = startReleaseMotion({-velocity.x, -velocity.y});
    // When something moves, Tracking mode passes from the drag to the deceleration without a gap,
    // and finishMotion releases it later.
    if (!moves) {
        holdTrackingMode(false);
        scheduleIndicatorHide();
    }
    if (auto d = delegate()) {
        d->scrollViewDidEndDragging(*this, moves);
        // The delegate may have stopped or replaced the motion during the call above, so the flag
        // is read again.
        if (moves && decelerating_) {
            d->scrollViewWillBeginDecelerating(*this);
        }
    }
}

void ScrollView::cancelDrag() {
    // Zero velocity does not mean no motion: content may still snap to a page, and the delegate
    // hears the end of the drag as usual.
    endDrag({0, 0});
}

double ScrollView::pageTarget(double offset, double velocity, double pageSize, double startOffset, double low,
                              double high) const {
    // Guards the divisions below when the bounds are empty.
    if (pageSize <= 0) {
        return std::clamp(offset, low, high);
    }
    const double current = offset / pageSize;
    const double startPage = std::round(startOffset / pageSize);
    double page = std::round(current);
    // With pages of 320 and an offset of 400, current is 1.25. A slow release rounds to page 1, at
    // 320; a fast forward one gives floor + 1 = 2, at 640; a fast backward one gives ceil - 1 = 1.
    // Rounding before adding would skip a page from 1.6 on.
    if (velocity > kPagingFlickVelocity) {
        page = std::floor(current) + 1;
    } else if (velocity < -kPagingFlickVelocity) {
        page = std::ceil(current) - 1;
    }
    page = std::clamp(page, startPage - 1, startPage + 1);
    // The limits have the last word, so a short last page rests at the content's end: with 800
    // points of content in pages of 320 and no insets, page 2 lands on 480, not 640.
    return std::clamp(page * pageSize, low, high);
}

bool ScrollView::startReleaseMotion(gfx::Point velocity) {
    const gfx::Point offset = contentOffset();
    const gfx::Point low = minimumContentOffset();
    const gfx::Point high = maximumContentOffset();
    const gfx::Size page = bounds().size;
    const auto plan = [&](bool scrolls, double position, double v, double lo, double hi, double pageSize,
                          double start) {
        if (!scrolls) {
            return ScrollPhysics::Motion::rest(position);
        }
        if (pagingEnabled_) {
            const double target = pageTarget(position, v, pageSize, start, lo, hi);
            return target == position ? ScrollPhysics::Motion::rest(position)
                                      : ScrollPhysics::Motion::ease(position, target, kPagingSnapDuration);
        }
        return ScrollPhysics::Motion::decelerate(position, v, decelerationRate_, lo, hi, bounces_);
    };
    const auto mx = plan(canScrollHorizontally(), offset.x, velocity.x, low.x, high.x, page.width, dragStartOffset_.x);
    const auto my = plan(canScrollVertically(), offset.y, velocity.y, low.y, high.y, page.height, dragStartOffset_.y);
    // Nothing is left to animate on either axis. Answering false makes endDrag release Tracking
    // mode itself.
    if (mx.isRest() && my.isRest()) {
        setContentOffset({mx.endPosition(), my.endPosition()});
        return false;
    }
    startMotion(MotionKind::Deceleration, mx, my);
    // Must follow startMotion, which clears the flag. It keeps step() from turning a page snap
    // into a plain deceleration when the offset or the limits change.
    pagingMotion_ = pagingEnabled_;
    return true;
}

// ===== Motion

void ScrollView::ensureLink() {
    if (!link_) {
        // The view owns the link, so a strong reference in the link's block would form a cycle and
        // neither would be freed. shared_from_this needs a shared_ptr to own the view already, as
        // create() arranges.
        std::weak_ptr<View> weak = std::static_pointer_cast<View>(shared_from_this());
        link_ = DisplayLink::create([weak](DisplayLink&) {
            if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
                self->step();
            }
        });
        // Common modes are needed because a deceleration puts the main run loop in Tracking mode,
        // where a link for the Default mode alone would get no frames.
        link_->addToRunLoop(base::RunLoop::main(), base::RunLoopMode::Common);
    }
    // Frames count from the start of this motion.
    link_->setPaused(true);
    link_->setPaused(false);
}

void ScrollView::startMotion(MotionKind kind, ScrollPhysics::Motion x, ScrollPhysics::Motion y) {
    finishMotion(false); // a new motion replaces the running one without a word
    motion_ = kind;
    motionX_ = x;
    motionY_ = y;
    motionStart_ = clockNow();
    motionOffset_ = contentOffset();
    motionLow_ = minimumContentOffset();
    motionHigh_ = maximumContentOffset();
    motionFrameTime_ = 0;
    pagingMotion_ = false;
    // Only a deceleration takes Tracking mode here. It must do so after finishMotion above, which
    // may just have released it.
    if (kind == MotionKind::Deceleration) {
        decelerating_ = true;
        holdTrackingMode(true);
    }
    showIndicators();
    ensureLink();
}

void ScrollView::startZoomAnimation(double scale, gfx::Point offset, bool bounce) {
    // The scale travels separately from the offset: step() interpolates between these two values
    // while the motion's x and y ease the offset over the same duration.
    zoomFrom_ = zoomScale_;
    zoomTo_ = scale;
    zoomBouncing_ = bounce;
    const gfx::Point current = contentOffset();
    startMotion(MotionKind::ZoomAnimation, ScrollPhysics::Motion::ease(current.x, offset.x, kZoomAnimationDuration),
                ScrollPhysics::Motion::ease(current.y, offset.y, kZoomAnimationDuration));
}

void ScrollView::step() {
    if (motion_ == MotionKind::None) {
        if (link_) {
            link_->setPaused(true);
        }
        return;
    }
    auto keepAlive = weak_from_this().lock();
    double t = clockNow() - motionStart_;
    const gfx::Point low = minimumContentOffset();
    const gfx::Point high = maximumContentOffset();
    if (motion_ == MotionKind::Deceleration && !pagingMotion_ &&
        (contentOffset() != motionOffset_ || low != motionLow_ || high != motionHigh_)) {
        // Someone set the offset, the insets or the content size during the motion (a pull-to-refresh header
        // that keeps its room, rows loaded at the end): go on from where the last frame left the content, with
        // the velocity it had then.
        const auto sx = motionX_.at(motionFrameTime_);
        const auto sy = motionY_.at(motionFrameTime_);
        const gfx::Point o = contentOffset();
        const auto replan = [this](bool scrolls, double position, const ScrollPhysics::Sample& sample, double lo,
                                   double hi) {
            return scrolls ? ScrollPhysics::Motion::decelerate(position, sample.finished ? 0 : sample.velocity,
                                                               decelerationRate_, lo, hi, bounces_)
                           : ScrollPhysics::Motion::rest(position);
        };
        motionX_ = replan(canScrollHorizontally(), o.x, sx, low.x, high.x);
        motionY_ = replan(canScrollVertically(), o.y, sy, low.y, high.y);
        motionLow_ = low;
        motionHigh_ = high;
        // Moves the time origin to the last frame, where the new plans begin. With a start at
        // 10.0, a last frame at 0.2 and t at 0.216, the start becomes 10.2 and t becomes 0.016, so
        // no time is lost or counted twice.
        motionStart_ += motionFrameTime_;
        t -= motionFrameTime_;
    }
    motionFrameTime_ = t;
    const auto sx = motionX_.at(t);
    const auto sy = motionY_.at(t);
    const gfx::Point offset{sx.position, sy.position};
    if (motion_ == MotionKind::ZoomAnimation) {
        const double u = ScrollPhysics::easeOut(t / kZoomAnimationDuration);
        // Halfway along the curve from 1 to 3 the scale is 2. At the end the target itself is
        // used, so rounding cannot leave the scale slightly off.
        applyZoom(u >= 1 ? zoomTo_ : zoomFrom_ + (zoomTo_ - zoomFrom_) * u, offset);
        motionOffset_ = contentOffset();
        // Judged by time and not by the scale reached, so the animation also ends if the delegate
        // no longer names a zoom view.
        if (t >= kZoomAnimationDuration) {
            finishMotion(true);
        }
        return;
    }
    setContentOffset(offset);
    motionOffset_ = contentOffset();
    if (sx.finished && sy.finished && motion_ != MotionKind::None) {
        finishMotion(true);
    }
}

void ScrollView::finishMotion(bool notify) {
    const MotionKind kind = motion_;
    if (kind == MotionKind::None) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    // The state is cleared before the delegate is called, so the delegate sees the view at rest
    // and can start a new motion from its callback; kind remembers which call to make.
    motion_ = MotionKind::None;
    if (link_) {
        link_->setPaused(true);
    }
    const bool wasDecelerating = decelerating_;
    decelerating_ = false;
    zoomBouncing_ = false;
    // While fingers still drag or pinch, they need Tracking mode and the indicators, and their own
    // end releases both.
    if (!dragging_ && !zooming_) {
        holdTrackingMode(false);
        scheduleIndicatorHide();
    }
    if (!notify) {
        return;
    }
    const auto d = delegate();
    if (!d) {
        return;
    }
    switch (kind) {
    case MotionKind::Deceleration:
        if (wasDecelerating) {
            d->scrollViewDidEndDecelerating(*this);
        }
        break;
    case MotionKind::ScrollAnimation:
        d->scrollViewDidEndScrollingAnimation(*this);
        break;
    case MotionKind::ScrollToTop:
        d->scrollViewDidScrollToTop(*this);
        break;
    case MotionKind::ZoomAnimation: {
        auto view = zoomView();
        d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
        break;
    }
    case MotionKind::None:
        break;
    }
}

void ScrollView::stopScrolling() {
    finishMotion(false);
}

// ===== Status bar

bool ScrollView::isScrollToTopCandidate() const {
    return scrollsToTop_;
}

void ScrollView::scrollToTopFromStatusBar() {
    auto keepAlive = weak_from_this().lock();
    // The delegate is asked first, even when the content is already at the top. In that case no
    // motion starts and scrollViewDidScrollToTop is not called.
    if (auto d = delegate(); d && !d->scrollViewShouldScrollToTop(*this)) {
        return;
    }
    const gfx::Point current = contentOffset();
    const double top = -contentInset_.top;
    if (current.y == top) {
        return;
    }
    // Only y moves; x rests where it is. With a top inset of 64 the target is -64.
    startMotion(MotionKind::ScrollToTop, ScrollPhysics::Motion::rest(current.x),
                ScrollPhysics::Motion::ease(current.y, top, kScrollAnimationDuration));
}

// ===== Zoom

void ScrollView::setMinimumZoomScale(double scale) {
    // Neither limit setter touches the current scale; the limits take effect at the next zoom. A
    // maximum below the minimum is allowed, since users of the limits raise it to the minimum
    // before clamping.
    minimumZoomScale_ = scale;
}

void ScrollView::setMaximumZoomScale(double scale) {
    maximumZoomScale_ = scale;
}

std::shared_ptr<View> ScrollView::zoomView() {
    const auto d = delegate();
    if (!d) {
        return nullptr;
    }
    auto view = d->viewForZoomingInScrollView(*this);
    // The answer must be a view inside this one. Anything else counts as no zoom view, and the
    // callers must handle null.
    if (!view || view.get() == this || !view->isDescendantOfView(this)) {
        return nullptr;
    }
    return view;
}

// Finds the unscaled point under the anchor and places it there again at the new scale. With
// offset 0, origin 0 and anchor 100, going from scale 1 to 2 gives 100 * 2 - 100 = 100. The result
// counts on the zoom view's frame being at the content's origin afterwards, which applyZoom sees
// to.
gfx::Point ScrollView::offsetKeeping(gfx::Point anchor, gfx::Point origin, double fromScale, double toScale) const {
    const gfx::Point offset = contentOffset();
    const double from = fromScale > 0 ? fromScale : 1;
    const gfx::Point unscaled{(offset.x + anchor.x - origin.x) / from, (offset.y + anchor.y - origin.y) / from};
    return {unscaled.x * toScale - anchor.x, unscaled.y * toScale - anchor.y};
}

void ScrollView::applyZoom(double scale, gfx::Point offset) {
    auto view = zoomView();
    if (!view) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    zoomScale_ = scale;
    view->setTransform(gfx::AffineTransform::makeScale(scale, scale));
    // Read after the transform is set, so it is the scaled frame. A 100-point square centred at
    // (50, 50) and scaled by 2 has its frame at (-50, -50); moving the centre to (100, 100) brings
    // that corner to the origin. The move leaves the size as it was, so it can serve as the
    // content size.
    const gfx::Rect frame = view->frame();
    const gfx::Point center = view->center();
    view->setCenter({center.x - frame.x(), center.y - frame.y()});
    contentSize_ = frame.size;
    // setContentOffset below returns early for an equal offset, yet the content size has changed
    // and the indicators depend on it.
    if (offset == contentOffset()) {
        updateIndicators();
    }
    setContentOffset(offset);
    if (auto d = delegate()) {
        d->scrollViewDidZoom(*this);
    }
}

void ScrollView::setZoomScale(double scale, bool animated) {
    auto view = zoomView();
    if (!view) {
        return;
    }
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    const gfx::Size b = bounds().size;
    // The view's bounds do not include its transform, so this is the full content size at the new
    // scale whatever the current one is.
    const gfx::Size target = view->bounds().size.scaled(scale);
    const gfx::Point offset =
        clampedOffset(offsetKeeping({b.width / 2, b.height / 2}, view->frame().origin, zoomScale_, scale), target);
    if (animated) {
        startZoomAnimation(scale, offset, false);
    } else {
        // A motion left running would overwrite the new offset at its next frame. This path does
        // not call scrollViewDidEndZooming.
        stopScrolling();
        applyZoom(scale, offset);
    }
}

void ScrollView::zoomToRect(const gfx::Rect& rect, bool animated) {
    auto view = zoomView();
    if (!view) {
        return;
    }
    const gfx::Rect r = rect.standardized();
    const gfx::Size b = bounds().size;
    const double maxScale = std::max(minimumZoomScale_, maximumZoomScale_);
    // An empty rectangle has no size to fit, so it zooms in as far as allowed. Otherwise the
    // tighter axis decides: 100 by 50 in bounds of 400 by 400 gives min(4, 8) = 4.
    double scale = maxScale;
    if (r.width() > 0 && r.height() > 0) {
        scale = std::min(b.width / r.width(), b.height / r.height());
    }
    scale = std::clamp(scale, minimumZoomScale_, maxScale);
    const gfx::Size content = view->bounds().size.scaled(scale);
    const gfx::Point offset = clampedOffset({r.midX() * scale - b.width / 2, r.midY() * scale - b.height / 2}, content);
    if (animated) {
        startZoomAnimation(scale, offset, false);
    } else {
        stopScrolling();
        applyZoom(scale, offset);
    }
}

void ScrollView::beginPinch(gfx::Point anchor) {
    auto view = zoomView();
    if (!view || zooming_) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    // A drag gives way to the pinch, and its delegate calls are completed first. The release may
    // start a bounce or a snap, so stopScrolling has to come after it.
    if (dragging_) {
        cancelDrag();
    }
    stopScrolling();
    zooming_ = true;
    pinchStartScale_ = zoomScale_;
    // The anchor comes in the superview's space; less the frame's origin, it is a point relative
    // to the visible area.
    const gfx::Point a = anchor - frame().origin;
    const gfx::Point offset = contentOffset();
    const gfx::Point origin = view->frame().origin;
    pinchContentPoint_ = {(offset.x + a.x - origin.x) / zoomScale_, (offset.y + a.y - origin.y) / zoomScale_};
    holdTrackingMode(true);
    showIndicators();
    if (auto d = delegate()) {
        d->scrollViewWillBeginZooming(*this, view.get());
    }
}

void ScrollView::pinchTo(double scale, gfx::Point anchor) {
    if (!zooming_) {
        return;
    }
    const double raw = pinchStartScale_ * scale;
    const double maxScale = std::max(minimumZoomScale_, maximumZoomScale_);
    double s = raw;
    if (raw > maxScale) {
        // Past a limit, the scale follows the square root of the excess: with a maximum of 2, a
        // raw scale of 4.5 gives 2 * sqrt(2.25) = 3.
        s = bouncesZoom_ ? maxScale * std::sqrt(raw / maxScale) : maxScale;
    } else if (raw < minimumZoomScale_) {
        s = bouncesZoom_ && raw > 0 ? minimumZoomScale_ * std::sqrt(raw / minimumZoomScale_) : minimumZoomScale_;
    }
    const gfx::Point a = anchor - frame().origin;
    // Keeps the content point from beginPinch under the moving midpoint. Point 75 at scale 3 with
    // the anchor at 50 gives offset 175. The offset may pass the limits here; endPinch brings it
    // back.
    applyZoom(s, {pinchContentPoint_.x * s - a.x, pinchContentPoint_.y * s - a.y});
}

void ScrollView::endPinch() {
    if (!zooming_) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    zooming_ = false;
    auto view = zoomView();
    const double maxScale = std::max(minimumZoomScale_, maximumZoomScale_);
    const double target = std::clamp(zoomScale_, minimumZoomScale_, maxScale);
    gfx::Point offset = contentOffset();
    if (view) {
        const gfx::Size b = bounds().size;
        // If the scale has to spring back, the middle of the visible area stays in place as far as
        // the limits allow; otherwise only the offset is brought within them.
        if (target != zoomScale_) {
            offset = offsetKeeping({b.width / 2, b.height / 2}, view->frame().origin, zoomScale_, target);
        }
        offset = clampedOffset(offset, view->bounds().size.scaled(target));
    }
    if (view && (target != zoomScale_ || offset != contentOffset())) {
        // The spring-back inherits Tracking mode from the pinch. finishMotion releases it and
        // reports the end of the zoom, so this path must not do either.
        startZoomAnimation(target, offset, true);
        return;
    }
    holdTrackingMode(false);
    scheduleIndicatorHide();
    if (auto d = delegate()) {
        d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
    }
}

} // namespace ui
