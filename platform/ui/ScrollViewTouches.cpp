// How a scroll view routes touches: the outermost scroll view under a finger routes it, delivering it to the
// content at once or after a short delay, cancelling it there when a drag starts, and passing it up the chain of
// nested scroll views; two fingers on a zoomable view pinch.

#include "platform/ui/ScrollView.h"

#include "platform/base/Clock.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/ui/Control.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <utility>

namespace ui {

namespace {

// Touches being routed, by the scroll view that routes them (the outermost under the finger).
std::map<const Touch*, std::weak_ptr<ScrollView>>& routedTouches() {
    // A NoDestructor map is never destroyed, so a scroll view torn down during exit can still
    // erase its touches from it.
    static base::NoDestructor<std::map<const Touch*, std::weak_ptr<ScrollView>>> touches;
    static const base::ResetRegistry::Registration reset("ui::ScrollView routed touches", [] { touches->clear(); });
    return *touches;
}

// While set, scroll views answer the ordinary hit view (the router looks for the content view).
bool& bypassRouting() {
    // The flag is shared by all scroll views, so setting it lets a hit test pass through nested
    // ones as well as the one that starts it.
    static base::NoDestructor<bool> bypass{false};
    static const base::ResetRegistry::Registration reset("ui::ScrollView bypass", [] { *bypass = false; });
    return *bypass;
}

double distance(gfx::Point a, gfx::Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

gfx::Point midpoint(gfx::Point a, gfx::Point b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

} // namespace

// One finger routed by this scroll view.
struct ScrollView::Finger {
    // A finger starts as Waiting. From there it becomes Delivered, Refused by the innermost scroll
    // view, or Skipped when the content never hears of it. Delivered ends as Cancelled or Ended.
    // Moved, ended and cancelled phases go to the content only from Delivered, so it never gets
    // one without a began.
    enum class Content { Waiting, Delivered, Refused, Skipped, Cancelled, Ended };

    TouchPtr touch;
    // The view the ordinary hit test found, and the scroll views from it up to the router, innermost first.
    std::weak_ptr<View> content;
    std::vector<std::weak_ptr<ScrollView>> chain;
    Content state = Content::Waiting;
    base::DelayedCall delay;
    gfx::Point start; // window coordinates
    // The drag decision is made (a drag started, or none can start for this finger).
    bool decided = false;
    // True only while deliver() is calling the content. isPassedUp() reads it to tell a touch
    // coming back up the responder chain from a new one for the router.
    bool delivering = false;
    // The scroll view in the chain that this finger moves; empty while no drag runs.
    std::weak_ptr<ScrollView> dragger;
    gfx::Point dragOrigin; // in the dragger's superview
    // Timestamp and position pairs, oldest first, from which routeEnded() works out the release
    // velocity.
    std::deque<std::pair<double, gfx::Point>> samples;
};

ScrollView::~ScrollView() {
    // The routing table is keyed by raw touch pointers, so entries must go with their router, and
    // a pending delayed began must not fire afterwards.
    for (const auto& finger : fingers_) {
        finger->delay.cancel();
        routedTouches().erase(finger->touch.get());
    }
    indicatorHide_.cancel();
    holdTrackingMode(false);
}

// ===== Content touches

bool ScrollView::touchesShouldBegin(const TouchSet& touches, const Event& event, View* contentView) {
    (void)touches;
    (void)event;
    (void)contentView;
    // deliverBegan() asks the innermost scroll view of the chain. An answer of false leaves the
    // finger Refused, and the content then gets nothing of that touch.
    return true;
}

// Controls keep a touch they have already received, so a drag can't take it from them. Any other
// view, and null, gives true and loses the touch to the drag.
bool ScrollView::touchesShouldCancelInContentView(View* view) {
    return dynamic_cast<Control*>(view) == nullptr;
}

void ScrollView::ownTouchesBegan(const TouchSet& touches, const Event& event) {
    // Names the Responder version explicitly, because this class's own touchesBegan() would send
    // the touch through route() again.
    Responder::touchesBegan(touches, event);
}

void ScrollView::ownTouchesMoved(const TouchSet& touches, const Event& event) {
    Responder::touchesMoved(touches, event);
}

void ScrollView::ownTouchesEnded(const TouchSet& touches, const Event& event) {
    Responder::touchesEnded(touches, event);
}

void ScrollView::ownTouchesCancelled(const TouchSet& touches, const Event& event) {
    Responder::touchesCancelled(touches, event);
}

// ===== Routing

ViewPtr ScrollView::hitTest(gfx::Point point, const Event* event) {
    // The normal search still runs first, so a point that hits nothing stays a miss. On a hit the
    // scroll view answers with itself. As each ancestor does the same on the way out, the
    // outermost routing scroll view wins.
    ViewPtr hit = View::hitTest(point, event);
    if (!hit || !routesTouches_ || !scrollEnabled_ || bypassRouting()) {
        return hit;
    }
    return std::static_pointer_cast<View>(shared_from_this());
}

ScrollView::Finger* ScrollView::fingerFor(const Touch& touch) const {
    for (const auto& finger : fingers_) {
        if (finger->touch.get() == &touch) {
            return finger.get();
        }
    }
    return nullptr;
}

// Tells whether a touch reached this view by bubbling up from content, in which case it goes to
// ownTouches(), or is one this view has to route itself.
bool ScrollView::isPassedUp(const Touch& touch) const {
    auto& routed = routedTouches();
    const auto it = routed.find(&touch);
    if (it != routed.end()) {
        const auto router = it->second.lock();
        if (!router) {
            // The router is gone, so its entry is stale. Drop it and decide by the view the touch
            // landed on.
            routed.erase(it);
        } else if (router.get() != this) {
            return true;
        } else {
            const Finger* finger = fingerFor(touch);
            // This view is the router. The touch is a passed-up one only if it arrives while
            // deliver() is still handing it to the content; otherwise it is fresh input.
            return finger && finger->delivering;
        }
    }
    // A touch that did not land on this view itself came up from a view below.
    return touch.view().get() != this;
}

void ScrollView::touchesBegan(const TouchSet& touches, const Event& event) {
    route(TouchPhase::Began, touches, event);
}

void ScrollView::touchesMoved(const TouchSet& touches, const Event& event) {
    route(TouchPhase::Moved, touches, event);
}

void ScrollView::touchesEnded(const TouchSet& touches, const Event& event) {
    route(TouchPhase::Ended, touches, event);
}

void ScrollView::touchesCancelled(const TouchSet& touches, const Event& event) {
    route(TouchPhase::Cancelled, touches, event);
}

void ScrollView::ownTouches(TouchPhase phase, const TouchSet& touches, const Event& event) {
    switch (phase) {
    case TouchPhase::Began:
        ownTouchesBegan(touches, event);
        break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
        ownTouchesMoved(touches, event);
        break;
    case TouchPhase::Ended:
        ownTouchesEnded(touches, event);
        break;
    case TouchPhase::Cancelled:
        ownTouchesCancelled(touches, event);
        break;
    }
}

// Splits the touches into those passed up from content and those this view routes. Without
// routing, everything goes straight to the view's own handling.
void ScrollView::route(TouchPhase phase, const TouchSet& touches, const Event& event) {
    if (!routesTouches_) {
        ownTouches(phase, touches, event);
        return;
    }
    // Handlers called below may release the last outside reference to this view, so hold one until
    // the method returns.
    auto keepAlive = weak_from_this().lock();
    TouchSet passed;
    TouchSet mine;
    for (const auto& touch : touches) {
        if (isPassedUp(*touch)) {
            passed.push_back(touch);
        } else if (phase == TouchPhase::Began || fingerFor(*touch)) {
            // Only a began may introduce a new finger. Later phases of a touch with no finger
            // record are dropped.
            mine.push_back(touch);
        }
    }
    if (!passed.empty()) {
        ownTouches(phase, passed, event);
    }
    // A pinch needs both fingers' positions, so one update serves the whole event instead of one
    // per touch.
    if (phase == TouchPhase::Moved && !mine.empty() && pinchView_.lock()) {
        updatePinch();
        return;
    }
    for (const auto& touch : mine) {
        if (phase == TouchPhase::Began) {
            routeBegan(touch, event);
        } else if (Finger* finger = fingerFor(*touch)) {
            if (phase == TouchPhase::Moved) {
                routeMoved(*finger, event);
            } else {
                routeEnded(*finger, event, phase == TouchPhase::Cancelled);
            }
        }
    }
}

// Finds the content under the finger and the scroll views above it, then picks one outcome: start
// a pinch, ignore the finger, catch a decelerating view, or deliver the touch now or after the
// delay.
void ScrollView::routeBegan(const TouchPtr& touch, const Event& event) {
    auto finger = std::make_shared<Finger>();
    finger->touch = touch;
    finger->start = touch->locationInView(nullptr);
    ViewPtr content;
    {
        // With the bypass on, this view and nested scroll views return the real hit view. The
        // earlier value is restored, not simply cleared, so an enclosing search keeps its setting.
        const bool saved = std::exchange(bypassRouting(), true);
        content = View::hitTest(touch->locationInView(this), &event);
        bypassRouting() = saved;
    }
    if (!content) {
        content = std::static_pointer_cast<View>(shared_from_this());
    }
    finger->content = content;
    std::shared_ptr<ScrollView> caught; // the innermost one that was decelerating
    // Walks from the content up to this view and no further, so the chain is innermost first and
    // ends with the router.
    for (View* v = content.get(); v; v = v->superview().get()) {
        if (auto* sv = dynamic_cast<ScrollView*>(v)) {
            auto shared = std::static_pointer_cast<ScrollView>(sv->shared_from_this());
            finger->chain.push_back(shared);
            if (!caught && sv->decelerating_) {
                caught = shared;
            }
        }
        if (v == this) {
            break;
        }
    }
    // Registered before anything is delivered, so that nested scroll views receiving this touch
    // through the responder chain see that another view routes it.
    routedTouches()[touch.get()] = std::static_pointer_cast<ScrollView>(shared_from_this());
    fingers_.push_back(finger);

    if (fingers_.size() == 2 && startPinchIfZoomable(event)) {
        return;
    }
    const bool chainDrags = std::any_of(finger->chain.begin(), finger->chain.end(), [](const auto& weak) {
        auto sv = weak.lock();
        return sv && sv->dragging_;
    });
    if ((fingers_.size() > 1 && pinchView_.lock()) || chainDrags) {
        // A finger added to a pinch or a drag in progress takes part in neither, nor reaches the content.
        finger->decided = true;
        finger->state = Finger::Content::Skipped;
        return;
    }
    // The caught view is left out here because startDragForFinger() calls beginDrag() on it just
    // below.
    for (const auto& weak : finger->chain) {
        if (auto sv = weak.lock()) {
            if (sv != caught) {
                sv->beginTracking();
            }
        }
    }
    if (caught) {
        // A touch on moving content stops it; that touch is a drag, never a tap on the content.
        finger->state = Finger::Content::Skipped;
        startDragForFinger(*finger, caught);
        return;
    }
    bool delays = false;
    // One delaying scroll view anywhere in the chain is enough to hold the touch back.
    for (const auto& weak : finger->chain) {
        if (auto sv = weak.lock(); sv && sv->delaysContentTouches_) {
            delays = true;
        }
    }
    if (!delays) {
        deliverBegan(*finger, &event);
        return;
    }
    // The delayed call holds only weak references, so it keeps neither the view nor the finger
    // alive. It also checks for Waiting, since a drag or a lift may have settled the finger first.
    std::weak_ptr<View> weakSelf = std::static_pointer_cast<View>(shared_from_this());
    std::weak_ptr<Finger> weakFinger = finger;
    finger->delay = base::RunLoop::main().performAfterDelay(
        kContentTouchDelay,
        [weakSelf, weakFinger] {
            auto self = std::static_pointer_cast<ScrollView>(weakSelf.lock());
            auto f = weakFinger.lock();
            if (self && f && f->state == Finger::Content::Waiting) {
                self->deliverBegan(*f, nullptr);
            }
        },
        base::RunLoopMode::Common);
}

// Offers the touch to the content, from the timer with a null event, or early from a move or a
// lift. The delay is cancelled first so began can't be sent twice.
void ScrollView::deliverBegan(Finger& finger, const Event* event) {
    finger.delay.cancel();
    auto content = finger.content.lock();
    std::shared_ptr<ScrollView> innermost = finger.chain.empty() ? nullptr : finger.chain.front().lock();
    if (!content || !innermost) {
        finger.state = Finger::Content::Refused;
        return;
    }
    // The timer has no event to pass on, so one is made for this touch at the current time.
    const Event made(EventType::Touches, EventSubtype::None, base::Clock::currentMonotonic(), {finger.touch});
    const Event& e = event ? *event : made;
    if (!innermost->touchesShouldBegin({finger.touch}, e, content.get())) {
        finger.state = Finger::Content::Refused;
        return;
    }
    // Set before the call, so code run by the content's handler already sees the touch as
    // delivered.
    finger.state = Finger::Content::Delivered;
    deliver(finger, TouchPhase::Began, event);
}

void ScrollView::deliver(Finger& finger, TouchPhase phase, const Event* event) {
    auto content = finger.content.lock();
    if (!content) {
        return;
    }
    const Event made(EventType::Touches, EventSubtype::None, base::Clock::currentMonotonic(), {finger.touch});
    const Event& e = event ? *event : made;
    const TouchSet touches{finger.touch};
    finger.delivering = true;
    if (auto* scroll = dynamic_cast<ScrollView*>(content.get())) {
        scroll->ownTouches(phase, touches, e);
    } else if (phase == TouchPhase::Began) {
        content->touchesBegan(touches, e);
    } else if (phase == TouchPhase::Ended) {
        content->touchesEnded(touches, e);
    } else if (phase == TouchPhase::Cancelled) {
        content->touchesCancelled(touches, e);
    } else {
        content->touchesMoved(touches, e);
    }
    finger.delivering = false;
}

// Content that already has the touch is told it was cancelled. Content still waiting is skipped
// silently, as it never saw a began.
void ScrollView::cancelContent(Finger& finger, const Event* event) {
    finger.delay.cancel();
    if (finger.state == Finger::Content::Delivered) {
        finger.state = Finger::Content::Cancelled;
        deliver(finger, TouchPhase::Cancelled, event);
    } else if (finger.state == Finger::Content::Waiting) {
        finger.state = Finger::Content::Skipped;
    }
}

void ScrollView::startDragForFinger(Finger& finger, const std::shared_ptr<ScrollView>& dragger) {
    finger.decided = true;
    finger.dragger = dragger;
    const auto super = dragger->superview();
    // The origin is where the finger is now, not where it landed, so the content doesn't jump by
    // the distance already covered. Landing at y 100 and starting the drag at 110, a move to 114
    // drags by 4. Superview coordinates don't shift as the dragger scrolls.
    finger.dragOrigin = finger.touch->locationInView(super.get());
    finger.samples.clear();
    finger.samples.emplace_back(finger.touch->timestamp(), finger.dragOrigin);
    dragger->beginDrag();
}

void ScrollView::routeMoved(Finger& finger, const Event& event) {
    if (auto dragger = finger.dragger.lock()) {
        const auto super = dragger->superview();
        const gfx::Point p = finger.touch->locationInView(super.get());
        finger.samples.emplace_back(finger.touch->timestamp(), p);
        // Keeps about the last second of samples, but never fewer than two. At time 5.0, samples
        // before 4.0 are dropped.
        while (finger.samples.size() > 2 && finger.samples.front().first < finger.touch->timestamp() - 1.0) {
            finger.samples.pop_front();
        }
        dragger->dragTo(p - finger.dragOrigin);
        return;
    }
    if (!finger.decided) {
        const gfx::Point d = finger.touch->locationInView(nullptr) - finger.start;
        // The distance is measured from the landing point in any direction. Crossing the threshold
        // decides the finger once and for all, so content that keeps the touch here keeps it until
        // it ends.
        if (std::hypot(d.x, d.y) >= kDragThreshold) {
            finger.decided = true;
            // The larger component picks the axis and a tie counts as vertical: (-9, 4) is
            // horizontal, (8, 8) is vertical.
            const bool horizontal = std::abs(d.x) > std::abs(d.y);
            std::shared_ptr<ScrollView> candidate;
            // The innermost scroll view able to scroll along that axis takes the drag, so a
            // vertical drag inside a horizontal-only view goes to an outer vertical one.
            for (const auto& weak : finger.chain) {
                auto sv = weak.lock();
                if (sv && (horizontal ? sv->canScrollHorizontally() : sv->canScrollVertically())) {
                    candidate = sv;
                    break;
                }
            }
            // Only content that already has the touch can hold on to it; waiting content has no
            // say.
            if (candidate && finger.state == Finger::Content::Delivered) {
                auto content = finger.content.lock();
                if (!candidate->canCancelContentTouches_ ||
                    !candidate->touchesShouldCancelInContentView(content.get())) {
                    candidate.reset(); // the content keeps the touch
                }
            }
            if (candidate) {
                // The content gets its cancel before the drag begins.
                cancelContent(finger, &event);
                startDragForFinger(finger, candidate);
                return;
            }
            if (finger.state == Finger::Content::Waiting) {
                deliverBegan(finger, &event); // no drag can start: the content gets the touch now
            }
        }
    }
    // Also reached right after deliverBegan() above, so the content can get began and moved from
    // the same event.
    if (finger.state == Finger::Content::Delivered) {
        deliver(finger, TouchPhase::Moved, &event);
    }
}

// Finishes the finger as part of a pinch, as a drag, as a cancelled touch or as a plain lift, then
// forgets it.
void ScrollView::routeEnded(Finger& finger, const Event& event, bool cancelled) {
    std::shared_ptr<Finger> hold; // forgetFinger drops the list's reference
    for (const auto& f : fingers_) {
        if (f.get() == &finger) {
            hold = f;
        }
    }
    if (auto pinch = pinchView_.lock()) {
        // Any finger lifting ends the pinch. The fingers left are marked decided, so they can't
        // turn into a drag.
        endPinchGesture();
    } else if (auto dragger = finger.dragger.lock()) {
        gfx::Point velocity;
        if (!cancelled) {
            const auto super = dragger->superview();
            const double t = finger.touch->timestamp();
            // The lift counts as a sample too. If the finger rested longer than the window, this
            // is the only sample inside it, and no velocity is computed.
            finger.samples.emplace_back(t, finger.touch->locationInView(super.get()));
            // Movement over the last moments of the drag.
            const auto first = std::find_if(finger.samples.begin(), finger.samples.end(),
                                            [&](const auto& s) { return s.first >= t - kVelocityWindow - 1e-9; });
            const auto& last = finger.samples.back();
            // Needs two samples at different times, which also rules out dividing by zero. Moving
            // from y 100 to 160 in 0.05 seconds gives 1200 per second.
            if (first != finger.samples.end() && last.first > first->first) {
                const double dt = last.first - first->first;
                velocity = {(last.second.x - first->second.x) / dt, (last.second.y - first->second.y) / dt};
            }
        }
        dragger->endDrag(velocity);
    } else if (cancelled) {
        finger.delay.cancel();
        // If the delay was still running, the content never saw the touch and gets no cancel.
        if (finger.state == Finger::Content::Delivered) {
            finger.state = Finger::Content::Cancelled;
            deliver(finger, TouchPhase::Cancelled, &event);
        }
    } else {
        if (finger.state == Finger::Content::Waiting) {
            deliverBegan(finger, &event); // a quick tap: the content gets began and ended now
        }
        if (finger.state == Finger::Content::Delivered) {
            finger.state = Finger::Content::Ended;
            deliver(finger, TouchPhase::Ended, &event);
        }
    }
    if (fingers_.size() == 1) { // the last finger lifts
        for (const auto& weak : finger.chain) {
            if (auto sv = weak.lock()) {
                sv->endTracking();
            }
        }
    }
    forgetFinger(*finger.touch);
}

void ScrollView::forgetFinger(const Touch& touch) {
    routedTouches().erase(&touch);
    std::erase_if(fingers_, [&](const auto& f) {
        if (f->touch.get() == &touch) {
            f->delay.cancel();
            return true;
        }
        return false;
    });
}

// Runs when the second finger lands, and looks for the innermost zoomable scroll view in the first
// finger's chain. Equal minimum and maximum scales mean a view can't zoom.
bool ScrollView::startPinchIfZoomable(const Event& event) {
    std::shared_ptr<ScrollView> zoomer;
    for (const auto& weak : fingers_.front()->chain) {
        auto sv = weak.lock();
        if (sv && sv->zoomView() && sv->maximumZoomScale_ > sv->minimumZoomScale_) {
            zoomer = sv;
            break;
        }
    }
    if (!zoomer) {
        return false;
    }
    // Both fingers leave their content and any drag. Clearing the dragger matters, since
    // routeMoved() and routeEnded() would otherwise go on treating the finger as dragging.
    for (const auto& finger : fingers_) {
        finger->decided = true;
        cancelContent(*finger, &event);
        if (auto dragger = finger->dragger.lock()) {
            dragger->cancelDrag();
            finger->dragger.reset();
        }
    }
    const auto super = zoomer->superview();
    const gfx::Point a = fingers_[0]->touch->locationInView(super.get());
    const gfx::Point b = fingers_[1]->touch->locationInView(super.get());
    pinchStartDistance_ = distance(a, b);
    pinchView_ = zoomer;
    zoomer->beginPinch(midpoint(a, b));
    return true;
}

void ScrollView::updatePinch() {
    auto zoomer = pinchView_.lock();
    if (!zoomer || fingers_.size() < 2) {
        return;
    }
    const auto super = zoomer->superview();
    const gfx::Point a = fingers_[0]->touch->locationInView(super.get());
    const gfx::Point b = fingers_[1]->touch->locationInView(super.get());
    // The scale is relative to the start of the pinch, not to the last move: fingers 100 apart at
    // first and 150 now give 1.5. If they started on the same point, the scale stays 1.
    const double scale = pinchStartDistance_ > 0 ? distance(a, b) / pinchStartDistance_ : 1;
    zoomer->pinchTo(scale, midpoint(a, b));
}

void ScrollView::endPinchGesture() {
    auto zoomer = pinchView_.lock();
    // Cleared before endPinch() runs, so this router no longer counts as pinching during that
    // call.
    pinchView_.reset();
    for (const auto& finger : fingers_) {
        finger->decided = true;
    }
    if (zoomer) {
        zoomer->endPinch();
    }
}

} // namespace ui
