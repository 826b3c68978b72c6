/*
 * Decides which gesture recognisers follow a finger, which of them wins, and what the views still
 * hear. A window's event enters through routeTouchEvent into the shared GestureRouter, which
 * records new fingers, feeds the recognisers, and then delivers to the views what is not held back
 * or cancelled. Subclasses answer touches with setState, which leads to GestureRouter::transition,
 * where the rules between recognisers are applied. A recogniser that has finished goes back to
 * Possible once its fingers are gone. Timers may also call setState between events, so the same
 * rules must work outside route.
 */
#include "platform/ui/GestureRecognizer.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/WeakCallback.h"

#include "platform/base/Clock.h"
#include "platform/base/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

using State = GestureRecognizerState;

// transition offers no way out of these states; resetRecognizer brings the recogniser back to
// Possible.
bool isFinal(State s) {
    return s == State::Ended || s == State::Cancelled || s == State::Failed;
}

// Began, changed, or recognised and not yet reset: it holds its fingers against the others.
bool hasWon(State s) {
    return s == State::Began || s == State::Changed || s == State::Ended;
}

bool isLifted(const Touch& touch) {
    return touch.phase() == TouchPhase::Ended || touch.phase() == TouchPhase::Cancelled;
}

bool holds(const View& view, const GestureRecognizer* recognizer) {
    const auto& list = view.gestureRecognizers();
    return std::any_of(list.begin(), list.end(), [&](const auto& r) { return r.get() == recognizer; });
}

// Searches depth first, the root before its subviews. The root must not be null.
std::shared_ptr<View> findHolder(const std::shared_ptr<View>& root, const GestureRecognizer* recognizer) {
    if (holds(*root, recognizer)) {
        return root;
    }
    for (const auto& sub : root->subviews()) {
        if (auto found = findHolder(sub, recognizer)) {
            return found;
        }
    }
    return nullptr;
}

// Recognisers that may take a new finger, nearest first: those of the touch's view and its ancestors, and,
// where a scroll view routes the finger (it answers the hit test for all of its content), those of the
// content views below it, which see the finger as they would outside a scroll view.
struct Candidates {
    // The view the finger really lands on, where take begins its search for the recogniser's
    // holder.
    std::shared_ptr<View> deepest;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
};

Candidates candidatesFor(const Touch& touch, const Event& event) {
    Candidates out{touch.view(), {}};
    while (auto* scroll = dynamic_cast<ScrollView*>(out.deepest.get())) {
        if (!scroll->routesTouches()) {
            break;
        }
        // The qualified call uses View's own hit test, because the scroll view's answers with
        // itself. The loop repeats for a scroll view inside another and ends when the test finds
        // nothing deeper.
        auto inner = scroll->View::hitTest(touch.locationInView(scroll), &event);
        if (!inner || inner == out.deepest) {
            break;
        }
        out.deepest = std::move(inner);
    }
    // Stops before the touch's own view, whose recognisers are among the carried ones. For a
    // button in a scroll view this adds those of the button, then of the views between.
    for (auto v = out.deepest; v && v != touch.view(); v = v->superview()) {
        const auto& own = v->gestureRecognizers();
        out.recognizers.insert(out.recognizers.end(), own.begin(), own.end());
    }
    const auto& carried = touch.gestureRecognizers();
    out.recognizers.insert(out.recognizers.end(), carried.begin(), carried.end());
    return out;
}

// A null view asks for window coordinates, which the window then maps to the screen. This gives
// fingers in different windows a common space.
gfx::Point screenLocation(const Touch& touch) {
    const gfx::Point p = touch.locationInView(static_cast<const View*>(nullptr));
    const auto window = touch.window();
    return window ? window->transformToScreen().apply(p) : p;
}

} // namespace

// The touch path of every window: which recogniser follows which finger, what each view has heard of each
// finger, and the rules between recognisers. One for the process, on the main thread.
class GestureRouter {
public:
    static GestureRouter& sharedInstance() {
        static base::NoDestructor<GestureRouter> router;
        // When the registry runs this, the router is replaced by a fresh one, with no records, no
        // active recognisers and a depth of zero.
        static const base::ResetRegistry::Registration reset("ui::GestureRouter", [] { *router = GestureRouter(); });
        return *router;
    }

    void route(const Event& event, Window& window);
    void transition(GestureRecognizer& r, State to);
    // Back to Possible without actions, letting go of the fingers (disabled, or no longer attached).
    void forget(GestureRecognizer& r);
    void ignore(GestureRecognizer& r, const Touch& touch);

private:
    // A recogniser's claim on a finger. The generation is the one it had when it took the finger;
    // a reset raises it, so old claims stop counting without being searched for and removed.
    struct Taker {
        std::weak_ptr<GestureRecognizer> recognizer;
        uint64_t generation = 0;
    };
    // One finger and what its view has heard of it.
    struct Record {
        // A strong reference, while the recognisers hold their touches weakly.
        TouchPtr touch;
        std::vector<Taker> takers;
        // The begin has arrived but a recogniser may still be holding it back.
        bool beganPending = false;
        bool beganDelivered = false;
        // The end or cancel that the view has yet to hear.
        std::optional<TouchPhase> endPending;
        bool endDelivered = false;
        // Once set, the view hears nothing more of this finger.
        bool cancelledInView = false;
    };
    using RecordPtr = std::shared_ptr<Record>;
    // Deliveries are gathered first and sent afterwards, so no view code runs while the records
    // are being worked through.
    struct Delivery {
        std::shared_ptr<View> view;
        TouchPhase phase;
        TouchPtr touch;
    };

    RecordPtr find(const Touch* touch) const;
    void take(GestureRecognizer& r, Record& record, const std::shared_ptr<View>& deepest);
    void feed(GestureRecognizer& r, const TouchSet& changed, const Event& event);
    std::vector<std::shared_ptr<GestureRecognizer>> active() const;
    static std::shared_ptr<GestureRecognizer> takerOf(const Taker& taker);
    bool blocks(const Record& record, bool began) const;
    void pump(Record& record, std::optional<TouchPhase> phase, std::vector<Delivery>& out) const;
    void flushHeld();
    static void deliver(const std::vector<Delivery>& out, const Event* event);
    void cancelInViews(GestureRecognizer& r);
    bool conflicts(const GestureRecognizer& a, const GestureRecognizer& b) const;
    static bool simultaneous(GestureRecognizer& a, GestureRecognizer& b);
    static bool waitsFor(const GestureRecognizer& r, const GestureRecognizer& other);
    static bool requirementPending(const GestureRecognizer& r);
    static bool requirementSucceeded(const GestureRecognizer& r);
    static bool isAttached(const GestureRecognizer& r);
    void fail(GestureRecognizer& r);
    void releaseDependents();
    void finishIfDone(GestureRecognizer& r);
    void resetRecognizer(GestureRecognizer& r);
    void prune();

    // In the order the fingers went down.
    std::vector<RecordPtr> records_;
    // Recognisers that have taken a finger since their last reset. Weak, so that routing does not
    // keep them alive.
    std::vector<std::weak_ptr<GestureRecognizer>> active_;
    // Above zero while an event is being routed. prune then does nothing, and finishIfDone leaves
    // recognisers that still have touches to feed.
    int depth_ = 0;
};

// ===== Routing

void GestureRouter::route(const Event& event, Window& window) {
    ++depth_;
    flushHeld(); // a recogniser that went away may have held a finger
    TouchSet changed;
    for (const auto& t : event.allTouches()) {
        // Fingers of other windows and fingers that did not move cause no work here.
        if (t->window().get() == &window && t->phase() != TouchPhase::Stationary) {
            changed.push_back(t);
        }
    }
    // New fingers meet the recognisers of their views.
    for (const auto& t : changed) {
        // A finger that already has a record is not entered twice.
        if (t->phase() != TouchPhase::Began || find(t.get())) {
            continue;
        }
        auto record = std::make_shared<Record>();
        record->touch = t;
        records_.push_back(record);
        const Candidates candidates = candidatesFor(*t, event);
        for (const auto& r : candidates.recognizers) {
            take(*r, *record, candidates.deepest);
        }
    }
    // Recognisers first.
    for (const auto& r : active()) {
        feed(*r, changed, event);
    }
    // Then the views, with what the recognisers leave them.
    std::vector<Delivery> out;
    for (const auto& t : changed) {
        if (auto record = find(t.get())) {
            // A changed finger without a record goes straight to its view, with no recogniser
            // involved.
            pump(*record, t->phase(), out);
        } else if (auto view = t->view()) {
            out.push_back({view, t->phase(), t});
        }
    }
    deliver(out, &event);
    // The depth must drop first, or prune would return without doing anything.
    --depth_;
    prune();
}

void GestureRouter::take(GestureRecognizer& r, Record& record, const std::shared_ptr<View>& deepest) {
    if (!r.enabled_ || isFinal(r.state_) || r.pending_) {
        return; // decided: no new fingers until it resets
    }
    std::shared_ptr<View> holder;
    // Walks upwards to the nearest view that lists the recogniser. Starting from the deepest view
    // also finds holders inside a scroll view's content.
    for (auto v = deepest; v && !holder; v = v->superview()) {
        if (holds(*v, &r)) {
            holder = v;
        }
    }
    auto self = r.weak_from_this().lock();
    if (!holder || !self) {
        return;
    }
    // Set before the delegate is asked, so that the delegate can already use the recogniser's
    // view.
    r.view_ = holder;
    // A refusal leaves no claim on the finger, so this recogniser neither delays nor cancels it
    // for the view.
    if (auto d = r.delegate(); d && !d->shouldReceiveTouch(r, *record.touch)) {
        return;
    }
    r.touches_.push_back(record.touch);
    r.engaged_ = true;
    record.takers.push_back({self, r.generation_});
    const bool known = std::any_of(active_.begin(), active_.end(), [&](const auto& w) { return w.lock() == self; });
    if (!known) {
        active_.push_back(self);
    }
}

// Hands a recogniser the changed fingers that it follows, grouped by phase, and then lets go of
// the lifted ones. One that has lost its view is reset instead.
void GestureRouter::feed(GestureRecognizer& r, const TouchSet& changed, const Event& event) {
    if (!isAttached(r)) {
        forget(r);
        return;
    }
    // Taken before the callbacks, which may make the recogniser ignore some of its fingers.
    const auto mine = r.trackedTouches();
    TouchSet began, moved, ended, cancelled;
    for (const auto& t : changed) {
        if (std::find(mine.begin(), mine.end(), t) == mine.end()) {
            continue;
        }
        switch (t->phase()) {
        case TouchPhase::Began:
            began.push_back(t);
            break;
        case TouchPhase::Moved:
            moved.push_back(t);
            break;
        case TouchPhase::Ended:
            ended.push_back(t);
            break;
        case TouchPhase::Cancelled:
            cancelled.push_back(t);
            break;
        case TouchPhase::Stationary:
            break;
        }
    }
    // A finished recogniser hears nothing more of its fingers; it only waits for them to lift.
    const auto stillListening = [&] { return !isFinal(r.state_) && r.engaged_; };
    // The check is repeated before each phase, because the callback before it may have finished or
    // reset the recogniser.
    if (!began.empty() && stillListening()) {
        r.touchesBegan(began, event);
    }
    if (!moved.empty() && stillListening()) {
        r.touchesMoved(moved, event);
    }
    if (!ended.empty() && stillListening()) {
        r.touchesEnded(ended, event);
    }
    if (!cancelled.empty() && stillListening()) {
        r.touchesCancelled(cancelled, event);
    }
    // Lifted fingers leave it, after it has had its look at them.
    const auto live = r.trackedTouches();
    // The centre is saved while lifted fingers still count, so that locationInView can answer
    // after the last one has gone. Fingers at (10, 20) and (30, 40) give (20, 30).
    if (!live.empty()) {
        gfx::Point sum;
        for (const auto& t : live) {
            sum = sum + screenLocation(*t);
        }
        r.lastScreenLocation_ = {sum.x / double(live.size()), sum.y / double(live.size())};
        r.lastWindow_ = live.front()->window();
    }
    std::erase_if(r.touches_, [](const std::weak_ptr<Touch>& w) {
        const auto t = w.lock();
        return !t || isLifted(*t);
    });
    // A recogniser that is still Possible without fingers stays active, for example while it waits
    // for a second tap.
    finishIfDone(r);
}

// Strong copies, so callers may loop over them while actions change active_ or drop owners.
std::vector<std::shared_ptr<GestureRecognizer>> GestureRouter::active() const {
    std::vector<std::shared_ptr<GestureRecognizer>> out;
    for (const auto& w : active_) {
        if (auto r = w.lock()) {
            out.push_back(std::move(r));
        }
    }
    return out;
}

GestureRouter::RecordPtr GestureRouter::find(const Touch* touch) const {
    for (const auto& r : records_) {
        if (r->touch.get() == touch) {
            return r;
        }
    }
    return nullptr;
}

// Null when the recogniser is gone or has been reset since: a claim of generation 4 no longer
// matches after the reset to 5.
std::shared_ptr<GestureRecognizer> GestureRouter::takerOf(const Taker& taker) {
    auto r = taker.recognizer.lock();
    return r && r->generation_ == taker.generation ? r : nullptr;
}

// Removes both sides of the link, the recogniser's touch and the record's claim. The flush then
// delivers whatever this recogniser alone was holding back.
void GestureRouter::ignore(GestureRecognizer& r, const Touch& touch) {
    std::erase_if(r.touches_, [&](const std::weak_ptr<Touch>& w) { return w.lock().get() == &touch; });
    if (auto record = find(&touch)) {
        std::erase_if(record->takers, [&](const Taker& t) { return takerOf(t).get() == &r; });
    }
    flushHeld();
}

// ===== What the views get

// A recogniser that may still recognise holds the finger's begin (delaysTouchesBegan) or end
// (delaysTouchesEnded) from the view.
bool GestureRouter::blocks(const Record& record, bool began) const {
    // One undecided recogniser is enough to hold the finger. Winning, failing or resetting ends
    // its hold, since each of them leaves Possible or clears engaged_.
    return std::any_of(record.takers.begin(), record.takers.end(), [&](const Taker& taker) {
        const auto r = takerOf(taker);
        return r && r->state_ == State::Possible && r->engaged_ &&
               (began ? r->delaysTouchesBegan_ : r->delaysTouchesEnded_);
    });
}

// Notes the new phase, if there is one, and then adds to out whatever may go to the view now. With
// no phase it only tries the pending begin and end again.
void GestureRouter::pump(Record& record, std::optional<TouchPhase> phase, std::vector<Delivery>& out) const {
    if (record.cancelledInView) {
        return;
    }
    const auto view = record.touch->view();
    if (!view) {
        return;
    }
    if (phase) {
        switch (*phase) {
        case TouchPhase::Began:
            record.beganPending = true;
            break;
        case TouchPhase::Moved:
            // Moves of a held finger are not replayed: its view hears of it where it is when released.
            if (record.beganDelivered && !record.endPending) {
                out.push_back({view, TouchPhase::Moved, record.touch});
            }
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            record.endPending = *phase;
            break;
        case TouchPhase::Stationary:
            break;
        }
    }
    if (record.beganPending) {
        // Returning here keeps a pending end back as well, so the view does not hear an end before
        // its begin. A quick tap held by delaysTouchesBegan gets both together when the recogniser
        // fails.
        if (blocks(record, true)) {
            return;
        }
        out.push_back({view, TouchPhase::Began, record.touch});
        record.beganPending = false;
        record.beganDelivered = true;
    }
    if (record.endPending && record.beganDelivered) {
        // A cancel is not held back by delaysTouchesEnded.
        if (*record.endPending == TouchPhase::Ended && blocks(record, false)) {
            return;
        }
        out.push_back({view, *record.endPending, record.touch});
        record.endPending.reset();
        record.endDelivered = true;
    }
}

// Must run after a change that can end a recogniser's hold, or the view would keep waiting for its
// held touches.
void GestureRouter::flushHeld() {
    std::vector<Delivery> out;
    const auto records = records_;
    for (const auto& record : records) {
        if (record->beganPending || record->endPending) {
            pump(*record, std::nullopt, out);
        }
    }
    deliver(out, nullptr);
}

// Each view gets its touches of one phase in one call, in the order the fingers went down. Outside the
// routing of an event (a held finger released by a timer), the event is made of the delivered touches.
void GestureRouter::deliver(const std::vector<Delivery>& out, const Event* event) {
    if (out.empty()) {
        return;
    }
    std::optional<Event> made;
    if (!event) {
        TouchSet all;
        for (const auto& d : out) {
            // A finger released with both begin and end appears twice in out but once in the
            // event.
            if (std::find(all.begin(), all.end(), d.touch) == all.end()) {
                all.push_back(d.touch);
            }
        }
        made.emplace(EventType::Touches, EventSubtype::None, GestureRecognizer::now(), std::move(all));
        // Points into made, which therefore has to live until the end of this function.
        event = &*made;
    }
    struct PerView {
        std::shared_ptr<View> view;
        // Indexed as began, moved, ended and cancelled, the order in which the view is called.
        TouchSet phases[4];
    };
    std::vector<PerView> views;
    for (const auto& d : out) {
        auto it = std::find_if(views.begin(), views.end(), [&](const PerView& p) { return p.view == d.view; });
        if (it == views.end()) {
            views.push_back({d.view, {}});
            it = views.end() - 1;
        }
        // The phase comes from the delivery and not from the touch, because a released begin can
        // belong to a finger that has already lifted.
        switch (d.phase) {
        case TouchPhase::Began:
            it->phases[0].push_back(d.touch);
            break;
        case TouchPhase::Moved:
            it->phases[1].push_back(d.touch);
            break;
        case TouchPhase::Ended:
            it->phases[2].push_back(d.touch);
            break;
        case TouchPhase::Cancelled:
            it->phases[3].push_back(d.touch);
            break;
        case TouchPhase::Stationary:
            break;
        }
    }
    for (const PerView& p : views) {
        if (!p.phases[0].empty()) {
            p.view->touchesBegan(p.phases[0], *event);
        }
        if (!p.phases[1].empty()) {
            p.view->touchesMoved(p.phases[1], *event);
        }
        if (!p.phases[2].empty()) {
            p.view->touchesEnded(p.phases[2], *event);
        }
        if (!p.phases[3].empty()) {
            p.view->touchesCancelled(p.phases[3], *event);
        }
    }
}

// The recogniser's fingers leave their views: cancelled where the view has heard of them, dropped where it
// has not.
void GestureRouter::cancelInViews(GestureRecognizer& r) {
    std::vector<Delivery> out;
    const auto records = records_;
    for (const auto& record : records) {
        // A view that has heard the end of a finger gets no cancel after it.
        if (record->cancelledInView || record->endDelivered) {
            continue;
        }
        const bool taken = std::any_of(record->takers.begin(), record->takers.end(),
                                       [&](const Taker& t) { return takerOf(t).get() == &r; });
        if (!taken) {
            continue;
        }
        // Marked before the delivery, so that calls made from within the view find the finger
        // already closed.
        record->cancelledInView = true;
        record->beganPending = false;
        record->endPending.reset();
        if (record->beganDelivered) {
            if (auto view = record->touch->view()) {
                out.push_back({view, TouchPhase::Cancelled, record->touch});
            }
        }
    }
    deliver(out, nullptr);
}

void GestureRouter::prune() {
    if (depth_ > 0) {
        return; // the event being routed still looks its fingers up
    }
    std::erase_if(records_, [](const RecordPtr& r) {
        // With its view gone there is nobody left to deliver to.
        if (!r->touch->view()) {
            return true;
        }
        // A lifted finger keeps its record while the view is still owed a begin or an end.
        return isLifted(*r->touch) && !r->beganPending && !r->endPending;
    });
    std::erase_if(active_, [](const auto& w) { return w.expired(); });
}

// ===== Between recognisers

bool GestureRouter::conflicts(const GestureRecognizer& a, const GestureRecognizer& b) const {
    // Two recognisers compete only when both have a current claim on the same finger; those on
    // separate fingers do not disturb each other.
    return std::any_of(records_.begin(), records_.end(), [&](const RecordPtr& record) {
        bool hasA = false, hasB = false;
        for (const Taker& t : record->takers) {
            const auto r = takerOf(t);
            hasA = hasA || r.get() == &a;
            hasB = hasB || r.get() == &b;
        }
        return hasA && hasB;
    });
}

bool GestureRouter::simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
    // A yes from either delegate is enough, and the second is asked only when the first does not
    // agree.
    if (auto d = a.delegate(); d && d->shouldRecognizeSimultaneously(a, b)) {
        return true;
    }
    auto d = b.delegate();
    return d && d->shouldRecognizeSimultaneously(b, a);
}

bool GestureRouter::waitsFor(const GestureRecognizer& r, const GestureRecognizer& other) {
    return std::any_of(r.requiredToFail_.begin(), r.requiredToFail_.end(),
                       [&](const auto& w) { return w.lock().get() == &other; });
}

// A recogniser it waits for is still deciding.
bool GestureRouter::requirementPending(const GestureRecognizer& r) {
    // A required recogniser that has taken no finger does not hold this one up.
    return std::any_of(r.requiredToFail_.begin(), r.requiredToFail_.end(), [](const auto& w) {
        const auto other = w.lock();
        return other && other->state_ == State::Possible && other->engaged_;
    });
}

bool GestureRouter::requirementSucceeded(const GestureRecognizer& r) {
    return std::any_of(r.requiredToFail_.begin(), r.requiredToFail_.end(), [](const auto& w) {
        const auto other = w.lock();
        // Failed and Cancelled do not count as success, so they leave the waiting recogniser free.
        return other && other->engaged_ && hasWon(other->state_);
    });
}

// The remembered view must still exist and still list the recogniser; it may have been removed in
// the middle of a gesture.
bool GestureRouter::isAttached(const GestureRecognizer& r) {
    const auto view = r.view_.lock();
    return view && holds(*view, &r);
}

void GestureRouter::transition(GestureRecognizer& r, State to) {
    const auto keep = r.weak_from_this().lock(); // actions may drop the last owner
    // From Possible, a recognition passes its checks in order: required recognisers, the delegate,
    // then rivals that have already won. A recogniser that is under way just changes state and
    // fires.
    const State from = r.state_;
    if (from == State::Possible) {
        if (to == State::Failed) {
            if (r.engaged_) {
                fail(r);
            }
            return;
        }
        // The first step is to Began for a continuous gesture or directly to Ended for a single
        // one; other requests are ignored.
        if ((to != State::Began && to != State::Ended) || !r.engaged_ || !isAttached(r)) {
            return;
        }
        // Tested before the pending check: one required recogniser that has won settles the
        // matter, even while others are undecided.
        if (requirementSucceeded(r)) {
            fail(r);
            return;
        }
        if (requirementPending(r)) {
            // The wish is remembered and releaseDependents repeats it. A single tap that waits for
            // a double tap keeps Ended here until the double tap fails, and then fires.
            r.pending_ = to;
            return;
        }
        r.pending_.reset();
        if (auto d = r.delegate(); d && !d->shouldBegin(r)) {
            fail(r);
            return;
        }
        for (const auto& other : active()) {
            // A rival prevents this recogniser only if they share a finger, neither delegate
            // allows both, and both of their prevention methods agree.
            if (other.get() != &r && other->engaged_ && hasWon(other->state_) && conflicts(r, *other) &&
                !simultaneous(r, *other) && other->canPreventGestureRecognizer(r) &&
                r.canBePreventedByGestureRecognizer(*other)) {
                fail(r);
                return;
            }
        }
        // The state is set before the views and rivals are told, so code that runs from there
        // already sees this recogniser as the winner.
        r.state_ = to;
        if (r.cancelsTouchesInView_) {
            cancelInViews(r);
        }
        // Those it beats, and those that waited for it to fail.
        for (const auto& other : active()) {
            // Rivals that have already begun are left alone; only undecided ones can be made to
            // fail.
            if (other.get() == &r || other->state_ != State::Possible || !other->engaged_) {
                continue;
            }
            const bool beaten = conflicts(r, *other) && !simultaneous(r, *other) &&
                                r.canPreventGestureRecognizer(*other) && other->canBePreventedByGestureRecognizer(r);
            if (beaten || waitsFor(*other, r)) {
                fail(*other);
            }
        }
        // Failing the others runs their reset code and view callbacks, which may have moved this
        // recogniser on; its actions for the old state are then skipped.
        if (r.state_ == to) {
            r.fireActions();
        }
        finishIfDone(r);
        return;
    }
    // Each Changed fires again, even when the state was Changed before. Requests such as Began or
    // Failed have no effect once the gesture has begun.
    if ((from == State::Began || from == State::Changed) &&
        (to == State::Changed || to == State::Ended || to == State::Cancelled)) {
        r.state_ = to;
        r.fireActions();
        finishIfDone(r);
    }
}

// Failed must be stored first: only then do requirementPending and blocks stop counting this
// recogniser, which lets dependents go ahead and held touches through.
void GestureRouter::fail(GestureRecognizer& r) {
    r.state_ = State::Failed;
    r.pending_.reset();
    releaseDependents();
    flushHeld();
    finishIfDone(r);
}

// Recognisers whose pending recognition waited for others that have now all failed go ahead.
void GestureRouter::releaseDependents() {
    for (const auto& p : active()) {
        // One that still waits for another recogniser keeps its wish for a later call.
        if (p->state_ != State::Possible || !p->pending_ || requirementPending(*p)) {
            continue;
        }
        const State to = *p->pending_;
        // Cleared before the retry, since transition may store a new wish.
        p->pending_.reset();
        transition(*p, to);
    }
}

void GestureRouter::finishIfDone(GestureRecognizer& r) {
    if (depth_ > 0 && !r.touches_.empty()) {
        // Inside the routing, lifted fingers leave after the recogniser's look at them (feed).
        return;
    }
    // Outside the routing, as from a timer, touches that no longer exist are cleared here. While
    // real fingers remain, a finished recogniser stays in its final state.
    std::erase_if(r.touches_, [](const std::weak_ptr<Touch>& w) { return w.expired(); });
    if (isFinal(r.state_) && r.touches_.empty()) {
        resetRecognizer(r);
    }
}

void GestureRouter::resetRecognizer(GestureRecognizer& r) {
    r.state_ = State::Possible;
    r.pending_.reset();
    r.engaged_ = false;
    r.touches_.clear();
    // Makes the claims in the records stale, so fingers still on the screen no longer belong to
    // this recogniser.
    ++r.generation_;
    std::erase_if(active_, [&](const auto& w) { return w.lock().get() == &r; });
    // The subclass clears its own state after the shared fields are back at their starting values.
    r.reset();
    flushHeld();
}

void GestureRouter::forget(GestureRecognizer& r) {
    // The hooks and deliveries below may drop the last owner.
    const auto keep = r.weak_from_this().lock();
    resetRecognizer(r);
    // Recognisers that waited for this one no longer have to, as it is not engaged now.
    releaseDependents();
}

// ===== GestureSamples

void GestureSamples::add(double time, gfx::Point value) {
    samples_.push_back({time, value});
    // Keep one sample older than the window.
    while (samples_.size() > 2 && time - samples_[1].time > window_) {
        samples_.pop_front();
    }
}

// Moving all samples by the same amount leaves the differences, and so the rate, unchanged.
void GestureSamples::shift(gfx::Point by) {
    for (Sample& s : samples_) {
        s.value = s.value + by;
    }
}

gfx::Point GestureSamples::ratePerSecond() const {
    if (samples_.size() < 2) {
        return {};
    }
    const Sample& last = samples_.back();
    // Starts at the last but one sample, used even when it is older than the window, and goes back
    // while samples fit. With a window of 0.1 and x = 0, 10, 20 at 0, 0.25 and 0.3 seconds, it
    // uses the last two: 10 / 0.05 = 200 per second.
    size_t i = samples_.size() - 2;
    while (i > 0 && last.time - samples_[i - 1].time <= window_) {
        --i;
    }
    const double dt = last.time - samples_[i].time;
    // Samples with the same time would otherwise divide by zero.
    if (dt <= 0) {
        return {};
    }
    const gfx::Point d = last.value - samples_[i].value;
    return {d.x / dt, d.y / dt};
}

// ===== GestureRecognizer

GestureRecognizer::GestureRecognizer(Action action) {
    if (action) {
        // Stored with a null owner, so removing the targets of a particular owner leaves this
        // action in place.
        addTarget(nullptr, std::move(action));
    }
}

GestureRecognizer::~GestureRecognizer() = default;

double GestureRecognizer::now() {
    return base::Clock::currentMonotonic();
}

void GestureRecognizer::setStateAfter(base::Timer& timer, double seconds, GestureRecognizerState state) {
    sequence_.check();
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    // The weak binding avoids the timer keeping its recogniser alive. Common mode lets it fire
    // while a scroll is tracking too.
    timer.start(seconds, false, base::bindWeak(weak, [state](GestureRecognizer& self) { self.setState(state); }),
                base::RunLoopMode::Common);
}

// Measures the straight distance from each start in window coordinates. A move of (6, 8) is 10
// long and still passes a limit of 10; fingers without a start are skipped.
bool GestureRecognizer::strayed(const TouchSet& touches, const StartPoints& starts, double limit) {
    for (const auto& t : touches) {
        const auto start = starts.find(t.get());
        if (start != starts.end()) {
            const gfx::Point d = t->locationInView(static_cast<const View*>(nullptr)) - start->second;
            if (std::hypot(d.x, d.y) > limit) {
                return true;
            }
        }
    }
    return false;
}

void GestureRecognizer::routeTouchEvent(const Event& event, Window& window) {
    base::assertMainThread();
    GestureRouter::sharedInstance().route(event, window);
}

void GestureRecognizer::setEnabled(bool enabled) {
    sequence_.check();
    if (enabled == enabled_) {
        return;
    }
    // Stored first, so that take already refuses new fingers during the calls below.
    enabled_ = enabled;
    if (enabled || !engaged_) {
        return;
    }
    auto& router = GestureRouter::sharedInstance();
    // A gesture under way is cancelled, so its targets hear of it; an undecided one fails without
    // actions.
    if (state_ == State::Began || state_ == State::Changed) {
        router.transition(*this, State::Cancelled);
    } else if (state_ == State::Possible) {
        router.transition(*this, State::Failed);
    }
    // Fingers still down would keep it engaged until they lift, so it lets go of them now.
    if (engaged_) {
        router.forget(*this);
    }
}

std::shared_ptr<View> GestureRecognizer::view() const {
    // The remembered view is used only while it still lists this recogniser. Otherwise the windows
    // are searched and the answer is remembered.
    if (auto v = view_.lock(); v && holds(*v, this)) {
        return v;
    }
    for (const auto& window : Application::sharedInstance().windows()) {
        if (auto found = findHolder(window, this)) {
            view_ = found;
            return found;
        }
    }
    return nullptr;
}

void GestureRecognizer::addTarget(TargetOwner owner, Action action) {
    sequence_.check();
    if (action) {
        targets_.push_back(std::make_shared<Target>(Target{owner, std::move(action)}));
    }
}

void GestureRecognizer::removeTarget(TargetOwner owner) {
    sequence_.check();
    // A null owner removes every target.
    std::erase_if(targets_, [&](const auto& t) { return owner == nullptr || t->owner == owner; });
}

void GestureRecognizer::fireActions() {
    sequence_.check();
    // A copy: an action may add or remove actions, or drop the recogniser.
    const auto keep = weak_from_this().lock();
    const auto targets = targets_;
    for (const auto& t : targets) {
        t->action(*this);
    }
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    sequence_.check();
    // Waiting for itself could not end, so that request is dropped along with null.
    if (other && other.get() != this) {
        requiredToFail_.push_back(other);
    }
}

TouchSet GestureRecognizer::trackedTouches() const {
    TouchSet out;
    for (const auto& w : touches_) {
        if (auto t = w.lock()) {
            out.push_back(std::move(t));
        }
    }
    return out;
}

size_t GestureRecognizer::numberOfTouches() const {
    return trackedTouches().size();
}

gfx::Point GestureRecognizer::locationInView(const View* view) const {
    const auto touches = trackedTouches();
    // Once the fingers have gone, the last centre is converted back from the screen to the view,
    // or to the last window when no view is given.
    if (touches.empty()) {
        if (view) {
            return view->transformToScreen().inverted().apply(lastScreenLocation_);
        }
        const auto window = lastWindow_.lock();
        return window ? window->transformToScreen().inverted().apply(lastScreenLocation_) : lastScreenLocation_;
    }
    gfx::Point sum;
    for (const auto& t : touches) {
        sum = sum + t->locationInView(view);
    }
    return {sum.x / double(touches.size()), sum.y / double(touches.size())};
}

gfx::Point GestureRecognizer::locationOfTouch(size_t index, const View* view) const {
    const auto touches = trackedTouches();
    // An index past the last finger gets the centre of the gesture instead.
    return index < touches.size() ? touches[index]->locationInView(view) : locationInView(view);
}

// feed calls these hooks; subclasses override the ones they need.
void GestureRecognizer::touchesBegan(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesMoved(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {}
void GestureRecognizer::reset() {}

// Both prevention methods default to true, so a recogniser that wins beats those sharing its
// finger unless a subclass or delegate says otherwise.
bool GestureRecognizer::canPreventGestureRecognizer(const GestureRecognizer&) const {
    return true;
}

bool GestureRecognizer::canBePreventedByGestureRecognizer(const GestureRecognizer&) const {
    return true;
}

// A request rather than an assignment: transition may delay it, ignore it or turn it into Failed,
// so read the state afterwards instead of assuming it.
void GestureRecognizer::setState(GestureRecognizerState state) {
    sequence_.check();
    GestureRouter::sharedInstance().transition(*this, state);
}

void GestureRecognizer::ignoreTouch(const TouchPtr& touch) {
    sequence_.check();
    if (touch) {
        GestureRouter::sharedInstance().ignore(*this, *touch);
    }
}

} // namespace ui
