#pragma once
// A view that shows a part of a larger content and moves it under the finger: content size, offset (the
// bounds origin) and insets; dragging with rubber-banding at the edges, deceleration, bouncing and paging
// after the finger lifts; animated scrolls; zooming of one content view; scroll indicators; and the rules
// for touches that land on the content (delays and cancels). The delegate hears all of it.
//
// Time: every motion after a release (deceleration, bounce, paging snap) and every animated scroll or zoom
// is stepped by a DisplayLink on the main run loop in the common modes, with the closed formulas of
// ScrollPhysics evaluated at the frame's time, so the offset at a frame depends only on the clock. While a
// scroll view drags or decelerates, the main run loop runs in Tracking mode (timers and tasks of the Default
// mode wait), and in Default mode again once every scroll view has come to rest.
//
// Touches. Until gesture recognisers drive it, a scroll view follows raw touches itself: hitTest answers the
// outermost scroll view for every touch in it, which then routes the touch:
// - The view that the ordinary hit test finds (the content view) gets the touch after kContentTouchDelay
//   seconds when delaysContentTouches is on (at once when the finger lifts or stays put while the drag cannot
//   start), and not at all when touchesShouldBegin answers false.
// - Once the finger has moved kDragThreshold points, the innermost scroll view (of those between the
//   content view and the router) that can scroll in the direction of the movement starts dragging: a content
//   view that already has the touch gets touchesCancelled when canCancelContentTouches is on and
//   touchesShouldCancelInContentView answers true; otherwise it keeps the touch and nothing scrolls.
// - A touch on a scroll view that is decelerating stops it and starts a drag at once; the content never
//   sees that touch.
// - Two fingers on a zooming scroll view pinch: the scale follows the distance between them, around their
//   midpoint.
// A pan recogniser takes over by calling beginDrag/dragTo/endDrag/cancelDrag (and the pinch functions for a
// pinch recogniser) after turning routing off with setRoutesTouches(false); the physics, delegate calls and
// run-loop modes are the same either way.
//
// Touches for the scroll view itself (those that land on it outside any subview, and those its content
// passes up the responder chain) arrive at ownTouchesBegan and the rest; the four touch functions of
// Responder are the router and cannot be overridden.
//
// Main thread only.

#include "platform/base/RunLoop.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/ScrollPhysics.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class DisplayLink;
class ScrollView;

// What a scroll view tells. Every function is optional; the defaults do nothing or answer as noted.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;

    // After every change of the content offset (drags, motion frames, setContentOffset).
    virtual void scrollViewDidScroll(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewWillBeginDragging(ScrollView& scrollView) { (void)scrollView; }
    // The finger lifted; `decelerate`: the content goes on moving (deceleration, bounce or paging snap), and
    // isDecelerating() is already true.
    virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool decelerate) {
        (void)scrollView;
        (void)decelerate;
    }
    virtual void scrollViewWillBeginDecelerating(ScrollView& scrollView) { (void)scrollView; }
    // The motion after a drag came to rest (isDecelerating() is false by now).
    virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) { (void)scrollView; }
    // An animated setContentOffset or scrollRectToVisible reached its end.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) { (void)scrollView; }

    // The view that zooms; nullptr (the default) means the scroll view does not zoom.
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView& scrollView) {
        (void)scrollView;
        return nullptr;
    }
    virtual void scrollViewWillBeginZooming(ScrollView& scrollView, View* view) {
        (void)scrollView;
        (void)view;
    }
    // After every change of the zoom scale.
    virtual void scrollViewDidZoom(ScrollView& scrollView) { (void)scrollView; }
    // A pinch or an animated zoom ended, at `scale`.
    virtual void scrollViewDidEndZooming(ScrollView& scrollView, View* view, double scale) {
        (void)scrollView;
        (void)view;
        (void)scale;
    }

    // A tap on the status bar; the default lets it scroll to the top.
    virtual bool scrollViewShouldScrollToTop(ScrollView& scrollView) {
        (void)scrollView;
        return true;
    }
    virtual void scrollViewDidScrollToTop(ScrollView& scrollView) { (void)scrollView; }
};

// Looks of the scroll indicators, numbered as the platform numbers them.
enum class ScrollViewIndicatorStyle : int { Default = 0, Black = 1, White = 2 };

class ScrollView : public View {
public:
    // --- Published constants (see also ScrollPhysics)
    static constexpr double kDecelerationRateNormal = ScrollPhysics::kDecelerationRateNormal;
    static constexpr double kDecelerationRateFast = ScrollPhysics::kDecelerationRateFast;
    // Points a finger moves before a drag starts; the content follows the finger from there on.
    static constexpr double kDragThreshold = 10;
    // Seconds a content view waits for its touch while delaysContentTouches is on.
    static constexpr double kContentTouchDelay = 0.15;
    // Beyond an edge (with bounces) the content moves this fraction of the finger's movement.
    static constexpr double kRubberBandFactor = 0.5;
    // The release velocity is the finger's movement over the last kVelocityWindow seconds of the drag (0 when
    // it did not move in that time).
    static constexpr double kVelocityWindow = 0.1;
    // Paging: a release faster than this (points per second) turns to the next page in its direction;
    // slower ones go to the nearest page. Never more than one page from the page where the drag began.
    static constexpr double kPagingFlickVelocity = 200;
    // Seconds of the ease curve of a paging snap, an animated scroll and an animated zoom.
    static constexpr double kPagingSnapDuration = 0.3;
    static constexpr double kScrollAnimationDuration = 0.3;
    static constexpr double kZoomAnimationDuration = 0.3;
    // Beyond the zoom limits (with bouncesZoom) a pinch scales by the square root of the excess.
    // Indicators: thickness and inset from the edges (points), shortest length, and seconds they stay after
    // the content stops.
    static constexpr double kIndicatorThickness = 3;
    static constexpr double kIndicatorInset = 2;
    static constexpr double kIndicatorMinimumLength = 9;
    static constexpr double kIndicatorHideDelay = 0.5;
    // A layer at this z position stays above the content.
    static constexpr double kOverlayZPosition = 1000;

    static std::shared_ptr<ScrollView> create(const gfx::Rect& frame = {});
    explicit ScrollView(const gfx::Rect& frame = {});
    ~ScrollView() override;

    // --- Content
    // The bounds origin. Any value is taken as it is (no clamping); the delegate hears didScroll.
    gfx::Point contentOffset() const { return bounds().origin; }
    void setContentOffset(gfx::Point offset);
    // Animated: over kScrollAnimationDuration, then scrollViewDidEndScrollingAnimation. An offset equal to
    // the current one does nothing.
    void setContentOffset(gfx::Point offset, bool animated);
    gfx::Size contentSize() const { return contentSize_; }
    void setContentSize(gfx::Size size);
    // Extra room around the content; the offset does not move.
    gfx::EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const gfx::EdgeInsets& inset);
    // The offsets at rest: from (-inset.left, -inset.top) to the content's far edges plus the insets less
    // the bounds size, never below the first.
    gfx::Point minimumContentOffset() const;
    gfx::Point maximumContentOffset() const;
    // Scrolls as little as possible (within the offsets at rest) to show the rectangle (content coordinates).
    void scrollRectToVisible(const gfx::Rect& rect, bool animated);
    // Shows the indicators for a moment.
    void flashScrollIndicators();

    // --- Behaviour
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    // Rubber-banding on an axis even when the content does not exceed the bounds on it (needs bounces).
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounce) { alwaysBounceHorizontal_ = bounce; }
    // Releases settle on multiples of the bounds size.
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    // A candidate for the status-bar tap (the application scrolls the single visible candidate).
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }
    // Velocity kept per millisecond after a release. Stored as given (screens compute with it); the motion
    // uses ScrollPhysics::effectiveRate of it, so 3.0 decelerates at the normal rate and 0 stops at once.
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double rate) { decelerationRate_ = rate; }
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool delays) { delaysContentTouches_ = delays; }
    bool canCancelContentTouches() const { return canCancelContentTouches_; }
    void setCanCancelContentTouches(bool cancels) { canCancelContentTouches_ = cancels; }

    // --- Indicators (layers above the content, shown while the content moves)
    bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
    void setShowsHorizontalScrollIndicator(bool shows);
    bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows);
    gfx::EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(const gfx::EdgeInsets& insets);
    ScrollViewIndicatorStyle indicatorStyle() const { return indicatorStyle_; }
    void setIndicatorStyle(ScrollViewIndicatorStyle style);
    // Whether an indicator shows now (visible and not faded out).
    bool isShowingVerticalScrollIndicator() const;
    bool isShowingHorizontalScrollIndicator() const;

    // --- State
    // A finger is down that may drag this scroll view.
    bool isTracking() const { return tracking_; }
    // The content follows a finger.
    bool isDragging() const { return dragging_; }
    // The content moves on after a release (deceleration, bounce or paging snap).
    bool isDecelerating() const { return decelerating_; }
    // A pinch is in progress.
    bool isZooming() const { return zooming_; }
    // The scale springs back into its limits after a pinch.
    bool isZoomBouncing() const { return zoomBouncing_; }

    // --- Zoom (needs the delegate's viewForZoomingInScrollView)
    double minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(double scale);
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double scale);
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool bounces) { bouncesZoom_ = bounces; }
    double zoomScale() const { return zoomScale_; }
    // Clamped to the limits. The zoom view gets a scale transform with its frame at the content's origin and
    // the content size becomes its frame size; the point at the middle of the visible area stays there.
    // Animated: over kZoomAnimationDuration, then scrollViewDidEndZooming. Nothing without a zoom view.
    void setZoomScale(double scale, bool animated = false);
    // Zooms so that `rect` (in the zoom view's own coordinates) fills the bounds as far as the limits allow,
    // centred where the offsets at rest allow.
    void zoomToRect(const gfx::Rect& rect, bool animated);

    // --- Delegate (not retained)
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // --- Content touches; subclasses override.
    // Whether `contentView` gets the touches that began on it; the default answers true.
    virtual bool touchesShouldBegin(const TouchSet& touches, const Event& event, View* contentView);
    // Whether a drag may take the touch away from `view` (touchesCancelled); the default answers true except
    // for controls.
    virtual bool touchesShouldCancelInContentView(View* view);

    // --- Driving from outside (gesture recognisers)
    // Off: hitTest answers the ordinary hit view and the touch functions act as for a plain view; drags come
    // only through the functions below.
    bool routesTouches() const { return routesTouches_; }
    void setRoutesTouches(bool routes) { routesTouches_ = routes; }
    // A finger is down (stops any motion; tracking until endDrag, cancelDrag or endTracking).
    void beginTracking();
    void endTracking();
    // The drag begins: willBeginDragging, Tracking mode. `translation` (points, the superview's space) is the
    // finger's movement since beginDrag, velocity in points per second in the same space.
    void beginDrag();
    void dragTo(gfx::Point translation);
    void endDrag(gfx::Point velocity);
    // As a release without velocity.
    void cancelDrag();
    // A pinch: `anchor` is the midpoint of the fingers in the superview's space; `scale` is relative to the
    // scale when the pinch began.
    void beginPinch(gfx::Point anchor);
    void pinchTo(double scale, gfx::Point anchor);
    void endPinch();
    // Whether the content can move along an axis: scrolling on and the content (with insets) larger than the
    // bounds, or alwaysBounce with bounces.
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    // Stops any motion where the content is now (no delegate call).
    void stopScrolling();

    // --- View
    ViewPtr hitTest(gfx::Point point, const Event* event) override;
    void touchesBegan(const TouchSet& touches, const Event& event) final;
    void touchesMoved(const TouchSet& touches, const Event& event) final;
    void touchesEnded(const TouchSet& touches, const Event& event) final;
    void touchesCancelled(const TouchSet& touches, const Event& event) final;
    bool isScrollToTopCandidate() const override;
    void scrollToTopFromStatusBar() override;
    void layoutSubviews() override;

protected:
    // Touches for the scroll view itself; the defaults pass them to the next responder.
    virtual void ownTouchesBegan(const TouchSet& touches, const Event& event);
    virtual void ownTouchesMoved(const TouchSet& touches, const Event& event);
    virtual void ownTouchesEnded(const TouchSet& touches, const Event& event);
    virtual void ownTouchesCancelled(const TouchSet& touches, const Event& event);
    // Called after every change of the content offset, before the delegate's didScroll (tables lay out here).
    virtual void contentOffsetDidChange() {}
    // Called when a drag starts, before willBeginDragging.
    virtual void willBeginDraggingInternal() {}

private:
    struct Finger;

    // Motion
    enum class MotionKind { None, Deceleration, ScrollAnimation, ScrollToTop, ZoomAnimation };
    void startMotion(MotionKind kind, ScrollPhysics::Motion x, ScrollPhysics::Motion y);
    void startZoomAnimation(double scale, gfx::Point offset, bool bounce);
    void step();
    void finishMotion(bool notify);
    void ensureLink();
    // Offset with rubber-banding for a drag that wants `raw`.
    gfx::Point rubberBanded(gfx::Point raw) const;
    // Deceleration, bounce or paging snap after a release; true when something moves.
    bool startReleaseMotion(gfx::Point velocity);
    double pageTarget(double offset, double velocity, double pageSize, double startOffset, double low,
                      double high) const;

    // Zoom
    std::shared_ptr<View> zoomView();
    // Scales the zoom view to `scale`, puts its frame at the origin, sets the content size, then the offset.
    void applyZoom(double scale, gfx::Point offset);
    // The offset that keeps `anchor` (a point of the view relative to its visible area) over the same point
    // of the zoom view (whose frame is at `viewOrigin` now) when the scale changes.
    gfx::Point offsetKeeping(gfx::Point anchor, gfx::Point viewOrigin, double fromScale, double toScale) const;
    gfx::Point clampedOffset(gfx::Point offset) const;
    gfx::Point clampedOffset(gfx::Point offset, gfx::Size content) const;

    // Tracking mode of the main run loop, held while dragging or decelerating.
    void holdTrackingMode(bool hold);

    // Indicators
    void updateIndicators();
    void showIndicators();
    void scheduleIndicatorHide();

    // Routing (this scroll view is the outermost one under the fingers it routes)
    bool isPassedUp(const Touch& touch) const;
    void route(TouchPhase phase, const TouchSet& touches, const Event& event);
    void ownTouches(TouchPhase phase, const TouchSet& touches, const Event& event);
    Finger* fingerFor(const Touch& touch) const;
    void routeBegan(const TouchPtr& touch, const Event& event);
    void routeMoved(Finger& finger, const Event& event);
    void routeEnded(Finger& finger, const Event& event, bool cancelled);
    void deliverBegan(Finger& finger, const Event* event);
    void deliver(Finger& finger, TouchPhase phase, const Event* event);
    void startDragForFinger(Finger& finger, const std::shared_ptr<ScrollView>& dragger);
    bool startPinchIfZoomable(const Event& event);
    void updatePinch();
    void endPinchGesture();
    void cancelContent(Finger& finger, const Event* event);
    void forgetFinger(const Touch& touch);

    gfx::Size contentSize_;
    gfx::EdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool pagingEnabled_ = false;
    bool scrollsToTop_ = true;
    double decelerationRate_ = kDecelerationRateNormal;
    bool delaysContentTouches_ = true;
    bool canCancelContentTouches_ = true;
    bool showsHorizontalIndicator_ = true;
    bool showsVerticalIndicator_ = true;
    gfx::EdgeInsets indicatorInsets_;
    ScrollViewIndicatorStyle indicatorStyle_ = ScrollViewIndicatorStyle::Default;
    double minimumZoomScale_ = 1;
    double maximumZoomScale_ = 1;
    double zoomScale_ = 1;
    bool bouncesZoom_ = true;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    bool routesTouches_ = true;

    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool zooming_ = false;
    bool zoomBouncing_ = false;
    bool holdsTrackingMode_ = false;

    // Drag: the offset before rubber-banding, the translation last applied and the offset last set, so that
    // an offset set by someone else during the drag becomes the new base.
    gfx::Point dragRaw_;
    gfx::Point dragTranslation_;
    gfx::Point dragSetOffset_;
    gfx::Point dragStartOffset_;
    // Pinch
    double pinchStartScale_ = 1;
    gfx::Point pinchContentPoint_; // zoom-view point under the anchor when the pinch began

    // Motion
    MotionKind motion_ = MotionKind::None;
    ScrollPhysics::Motion motionX_;
    ScrollPhysics::Motion motionY_;
    double motionStart_ = 0;
    double zoomFrom_ = 1;
    double zoomTo_ = 1;
    // The offset the last frame set and the limits the motion was planned with: other values at the next
    // frame mean someone moved the content or changed its size or insets.
    gfx::Point motionOffset_;
    gfx::Point motionLow_;
    gfx::Point motionHigh_;
    double motionFrameTime_ = 0; // of the last frame, since motionStart_
    bool pagingMotion_ = false;
    std::unique_ptr<DisplayLink> link_;

    // Indicators
    LayerPtr verticalIndicator_;
    LayerPtr horizontalIndicator_;
    bool indicatorsVisible_ = false;
    base::DelayedCall indicatorHide_;

    // Routing
    std::vector<std::shared_ptr<Finger>> fingers_;
    std::weak_ptr<ScrollView> pinchView_;
    double pinchStartDistance_ = 0;
};

using ScrollViewPtr = std::shared_ptr<ScrollView>;

} // namespace ui
