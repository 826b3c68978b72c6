/*
 * Shows columns of rows that spin like wheels and settle with one row in the middle. Each wheel is
 * a view whose bounds origin is its scroll offset, and it makes views just for the rows on screen.
 * Data is loaded late, at the next layout or the first getter that needs it. The picker takes the
 * touches itself: a drag sets a wheel's offset directly, and a lift, a cancel or an animated
 * selectRow() hands over to settle(). From there a display link calls step() until the wheel
 * arrives, and the delegate hears of a changed row if a touch caused the motion.
 */
#include "platform/ui/PickerView.h"

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Context.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Label.h"
#include "platform/ui/TimingFunction.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace ui {

namespace {

// One clock for both the settling motion and the drag samples, so their times can be compared with
// wheelNow() anywhere here.
double wheelNow() {
    return base::Clock::currentMonotonic();
}

// Beyond the first and last rows the wheel moves half as far as the finger.
constexpr double kRubberBand = 0.5;

} // namespace

// One component: a clipping view whose bounds origin is the offset, so row r sits in the middle band when the
// offset is r row heights.
class PickerView::Wheel : public View {
public:
    Wheel(PickerView& owner, int component) : owner_(owner), component_(component) {
        setClipsToBounds(true);
        setBackgroundColor(gfx::Color::whiteColor());
        setUserInteractionEnabled(false);
    }

    int component() const { return component_; }
    int rows = 0;
    double rowHeight = kDefaultRowHeight;
    // -1 while the component has no rows. settle() sets it to the goal row at once, before the
    // wheel gets there.
    int selected = -1;
    // Runs from 0 to maxOffset() at rest; a drag can take it past either end.
    double offset = 0;

    // Motion toward `target`.
    bool moving = false;
    // The offsets at the two ends of the motion; `start` is in wheelNow() seconds.
    double from = 0;
    double to = 0;
    double start = 0;
    double duration = 0;
    int target = 0;
    // Whether arriving may be reported to the delegate: true for motion a touch caused, false for
    // selectRow().
    bool notify = false;
    // The selected row before the user's gesture, to tell whether it changed.
    int before = -1;

    // The offset that puts the last row in the middle: 5 rows of 40 points give 160. No rows give
    // 0.
    double maxOffset() const { return std::max(0, rows - 1) * rowHeight; }
    // Top of the middle band at offset 0, which is also where row 0 lies in the content: 80 for a
    // height of 200 and rows of 40.
    double centerTop() const { return (bounds().height() - rowHeight) / 2; }
    gfx::Rect rowRect(int row) const { return {0, centerTop() + row * rowHeight, bounds().width(), rowHeight}; }
    // Points above the first row or below the last count as those rows. Without rows the answer is
    // still 0, so callers must check `rows` themselves.
    int rowAtContentY(double y) const {
        return std::clamp(int(std::floor((y - centerTop()) / rowHeight)), 0, std::max(0, rows - 1));
    }

    // The offset, the bounds origin and the set of row views must change together, so the wheel is
    // moved through here. Calling it with the same offset is useful after a resize, as it brings
    // the row views up to date.
    void setOffset(double value) {
        offset = value;
        setBounds({0, offset, bounds().width(), bounds().height()});
        realizeRows();
    }

    std::shared_ptr<View> shownView(int row) const {
        auto it = shown_.find(row);
        return it == shown_.end() ? nullptr : it->second.view;
    }

    // Puts every row view back in the pools (a reload asks for them again).
    void clearRows() {
        for (auto& [row, entry] : shown_) {
            retire(entry);
        }
        shown_.clear();
    }

    // Rows on screen have views; the others go back to the pools.
    void realizeRows() {
        const double h = bounds().height();
        int first = 0;
        int last = -1;
        if (rows > 0 && rowHeight > 0) {
            // With height 200, rows of 40 and offset 0, the first row works out as -2, raised to
            // 0, and the last as (200 - 80) / 40 = 3. Without rows the range stays 0 to -1, which
            // retires every view and makes none.
            first = std::max(0, int(std::floor((offset - centerTop()) / rowHeight)));
            last = std::min(rows - 1, int(std::floor((offset + h - centerTop()) / rowHeight)));
        }
        // Retiring comes before making, so views that just left the screen can serve the rows
        // coming in.
        for (auto it = shown_.begin(); it != shown_.end();) {
            if (it->first < first || it->first > last) {
                retire(it->second);
                it = shown_.erase(it);
            } else {
                ++it;
            }
        }
        for (int row = first; row <= last; ++row) {
            if (!shown_.contains(row)) {
                shown_[row] = make(row);
            }
        }
    }

private:
    struct Entry {
        std::shared_ptr<View> view;
        bool own = false; // a title label of the picker's, not a view of the delegate's
    };

    // Labels and delegate views go to separate pools: make() casts what it takes from labels_ to
    // Label, and the delegate must be offered just views it supplied.
    void retire(Entry& entry) {
        entry.view->removeFromSuperview();
        (entry.own ? labels_ : pool_).push_back(entry.view);
    }

    Entry make(int row) {
        Entry entry;
        const gfx::Rect slot = rowRect(row);
        if (auto d = owner_.delegate()) {
            // The view is offered while still in the pool and is taken out only if the delegate
            // hands it back. If the delegate returns another view, the offer stays for a later
            // row.
            std::shared_ptr<View> reusing = pool_.empty() ? nullptr : pool_.back();
            entry.view = d->viewForRow(owner_, row, component_, reusing);
            if (entry.view && entry.view == reusing) {
                pool_.pop_back();
            }
        }
        if (entry.view) {
            // A view without a size fills the row; one with a size keeps it and is centred. A 60
            // by 20 view in a 100 by 40 row lands 20 from the left and 10 from the top.
            const gfx::Size size = entry.view->frame().size;
            entry.view->setFrame(size.isEmpty() ? slot
                                                : gfx::Rect{slot.x() + (slot.width() - size.width) / 2,
                                                            slot.y() + (slot.height() - size.height) / 2, size.width,
                                                            size.height});
        } else {
            entry.own = true;
            std::shared_ptr<Label> label;
            if (!labels_.empty()) {
                label = std::static_pointer_cast<Label>(labels_.back());
                labels_.pop_back();
            } else {
                label = Label::create();
                label->setBackgroundColor(std::nullopt);
                label->setFont(gfx::Font::boldSystemFont(20));
                label->setTextAlignment(gfx::TextAlignment::Center);
            }
            // Without a delegate or a title the row still gets a label, with empty text, so each
            // shown entry has a view.
            std::optional<std::string> title;
            if (auto d = owner_.delegate()) {
                title = d->titleForRow(owner_, row, component_);
            }
            label->setText(title.value_or(""));
            label->setFrame(slot.insetBy(6, 0));
            entry.view = label;
        }
        addSubview(entry.view);
        return entry;
    }

    PickerView& owner_;
    int component_;
    std::map<int, Entry> shown_;
    std::vector<std::shared_ptr<View>> pool_;
    std::vector<std::shared_ptr<View>> labels_;
};

// Above the wheels: the shading at their top and bottom and the selection band.
class PickerView::Overlay : public View {
public:
    explicit Overlay(PickerView& owner) : owner_(owner) {
        setUserInteractionEnabled(false);
        setContentMode(ContentMode::Redraw);
    }

    void drawRect(gfx::Context& context, const gfx::Rect&) override {
        const gfx::Rect b = bounds();
        // A third of the height, but at most 60 points: 150 gives 50, 240 gives 60.
        const double shade = std::min(b.height() / 3, 60.0);
        for (const auto& wheel : owner_.wheels_) {
            const gfx::Rect w = wheel->frame();
            context.saveGState();
            // Keeps the shading to this wheel's column, leaving the gaps between wheels unshaded;
            // restoring the state lifts the clip for the next wheel.
            context.clipToRect(w);
            context.drawLinearGradient({{gfx::Color::white(0, 0.45), gfx::Color::white(0, 0)}, {}}, {0, w.minY()},
                                       {0, w.minY() + shade});
            context.drawLinearGradient({{gfx::Color::white(0, 0), gfx::Color::white(0, 0.45)}, {}},
                                       {0, w.maxY() - shade}, {0, w.maxY()});
            context.restoreGState();
        }
        if (owner_.showsSelectionIndicator_ && !owner_.wheels_.empty()) {
            // One band crosses all wheels, and its height comes from the first wheel's rows.
            const double h = owner_.wheels_.front()->rowHeight;
            const gfx::Rect band{0, (b.height() - h) / 2, b.width(), h};
            context.setFillColor(gfx::Color::rgba(0.55, 0.6, 0.8, 0.3));
            context.fillRect(band);
            context.setFillColor(gfx::Color::rgba(0.35, 0.4, 0.55, 0.6));
            context.fillRect({band.x(), band.minY(), band.width(), 1});
            context.fillRect({band.x(), band.maxY() - 1, band.width(), 1});
        }
    }

private:
    PickerView& owner_;
};

// The one finger being followed. drag_ holds it from touch down until the lift, the cancel or a
// selectRow() on the same component, and is null otherwise.
struct PickerView::Drag {
    std::weak_ptr<Touch> touch;
    int component = -1;
    double startY = 0;
    double startOffset = 0;
    // Set once the finger passes kTapSlop and not cleared again, so coming back to the start does
    // not turn a drag into a tap.
    bool moved = false;
    struct Sample {
        double time;
        double y;
    };
    // Finger positions in the picker's coordinates, cut down to the last kVelocityWindow seconds,
    // for the speed at the lift.
    std::vector<Sample> samples;
};

std::shared_ptr<PickerView> PickerView::create(const gfx::Rect& frame) {
    return std::make_shared<PickerView>(frame);
}

PickerView::PickerView(const gfx::Rect& frame)
    : View({frame.origin, {frame.width(), frame.height() > 0 ? frame.height() : kDefaultHeight}}) {
    setContentMode(ContentMode::Redraw);
    overlay_ = std::make_shared<Overlay>(*this);
    addSubview(overlay_);
}

// Defined here because destroying the std::unique_ptr to Drag needs the complete type.
PickerView::~PickerView() = default;

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // Only marks the data as stale. Setting data source and delegate one after the other thus
    // costs one load, at the next layout or getter.
    loaded_ = false;
    setNeedsLayout();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> delegate) {
    delegate_ = std::move(delegate);
    loaded_ = false;
    setNeedsLayout();
}

void PickerView::setShowsSelectionIndicator(bool shows) {
    showsSelectionIndicator_ = shows;
    overlay_->setNeedsDisplay();
}

// --- Loading

void PickerView::ensureLoaded() const {
    if (!loaded_) {
        // Getters are const but may be the first to need the data, hence the cast.
        const_cast<PickerView*>(this)->load();
    }
}

void PickerView::load() {
    // Set before the data source is asked, so a data source that calls one of the picker's getters
    // does not start a second load.
    loaded_ = true;
    const auto source = dataSource();
    const int count = source ? std::max(0, source->numberOfComponentsInPickerView(*this)) : 0;
    // Wheels that stay keep their selection; new ones start on their first row.
    while (int(wheels_.size()) > count) {
        wheels_.back()->removeFromSuperview();
        wheels_.pop_back();
    }
    while (int(wheels_.size()) < count) {
        auto wheel = std::make_shared<Wheel>(*this, int(wheels_.size()));
        insertSubviewBelow(wheel, overlay_);
        wheels_.push_back(wheel);
    }
    for (int c = 0; c < count; ++c) {
        loadComponent(c);
    }
    overlay_->setNeedsDisplay();
}

void PickerView::loadComponent(int component) {
    Wheel& w = *wheels_[size_t(component)];
    const auto source = dataSource();
    const auto d = delegate();
    w.rows = source ? std::max(0, source->numberOfRowsInComponent(*this, component)) : 0;
    w.rowHeight = kDefaultRowHeight;
    if (d) {
        if (auto h = d->rowHeightForComponent(*this, component); h && *h > 0) {
            w.rowHeight = *h;
        }
    }
    // A reload stops the wheel without a report to the delegate; the selection is already the row
    // it was heading for.
    w.moving = false;
    // A selection beyond the new end moves to the last row: row 7 of 10 becomes 4 when 5 rows
    // remain. A new wheel's -1 becomes 0.
    w.selected = w.rows == 0 ? -1 : std::clamp(w.selected, 0, w.rows - 1);
    // Must come before layoutWheels(), which calls setOffset(): row views still shown would be
    // kept with their old content and height.
    w.clearRows();
    layoutWheels();
    w.setOffset(std::max(0, w.selected) * w.rowHeight);
    updateLink();
}

void PickerView::reloadAllComponents() {
    load();
}

void PickerView::reloadComponent(int component) {
    // Nothing is loaded yet, so a single component cannot be refreshed alone; the full load covers
    // it.
    if (!loaded_) {
        load();
        return;
    }
    if (component >= 0 && component < int(wheels_.size())) {
        loadComponent(component);
    }
}

// --- Geometry

void PickerView::layoutWheels() {
    const gfx::Rect b = bounds();
    const auto d = delegate();
    const size_t n = wheels_.size();
    if (n == 0) {
        return;
    }
    // Wheels whose delegate names a width get it; the rest share what is left equally. With 300
    // points of room and one of three wheels asking for 100, the other two get 100 each.
    std::vector<std::optional<double>> asked(n);
    double fixed = 0;
    size_t shared = 0;
    for (size_t c = 0; c < n; ++c) {
        if (d) {
            asked[c] = d->widthForComponent(*this, int(c));
        }
        if (asked[c] && *asked[c] > 0) {
            fixed += *asked[c];
        } else {
            // A width of zero or less counts as not asked for, so value_or() below gives this
            // wheel the share.
            asked[c].reset();
            ++shared;
        }
    }
    const double room = b.width() - 2 * kSideInset - double(n - 1) * kComponentGap;
    // Fixed widths that use up the room leave the sharing wheels at 0 rather than a negative
    // width.
    const double share = shared > 0 ? std::max(0.0, room - fixed) / double(shared) : 0;
    double total = double(n - 1) * kComponentGap;
    for (size_t c = 0; c < n; ++c) {
        total += asked[c].value_or(share);
    }
    // Centres the whole group. When sharing wheels fill the room, this comes to kSideInset on each
    // side.
    double x = b.x() + (b.width() - total) / 2;
    for (size_t c = 0; c < n; ++c) {
        Wheel& w = *wheels_[c];
        const double width = asked[c].value_or(share);
        w.setFrame({x, b.y(), width, b.height()});
        w.setOffset(w.offset);
        x += width + kComponentGap;
    }
}

void PickerView::layoutSubviews() {
    // Loading comes first, since it creates the wheels that are laid out next.
    ensureLoaded();
    layoutWheels();
    overlay_->setFrame(bounds());
    bringSubviewToFront(overlay_);
}

gfx::Size PickerView::sizeThatFits(gfx::Size size) const {
    return {size.width > 0 ? size.width : bounds().width(), kDefaultHeight};
}

void PickerView::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    (void)rect;
    const gfx::Rect b = bounds();
    context.drawLinearGradient({{gfx::Color::rgb255(92, 96, 110), gfx::Color::rgb255(36, 38, 48)}, {}}, {0, b.minY()},
                               {0, b.maxY()});
}

// Loads if needed and gives null for an index out of range, including the -1 of
// componentAtPoint(), so callers can pass that on and check once.
PickerView::Wheel* PickerView::wheel(int component) const {
    ensureLoaded();
    if (component < 0 || component >= int(wheels_.size())) {
        return nullptr;
    }
    return wheels_[size_t(component)].get();
}

int PickerView::numberOfComponents() const {
    ensureLoaded();
    return int(wheels_.size());
}

int PickerView::numberOfRowsInComponent(int component) const {
    const Wheel* w = wheel(component);
    return w ? w->rows : 0;
}

gfx::Size PickerView::rowSizeForComponent(int component) const {
    const Wheel* w = wheel(component);
    if (!w) {
        return {};
    }
    // The width is known only from layout, which may not have run since the last change of bounds.
    const_cast<PickerView*>(this)->layoutWheels();
    return {w->frame().width(), w->rowHeight};
}

int PickerView::selectedRowInComponent(int component) const {
    const Wheel* w = wheel(component);
    return w ? w->selected : -1;
}

std::shared_ptr<View> PickerView::viewForRow(int row, int component) const {
    const Wheel* w = wheel(component);
    return w ? w->shownView(row) : nullptr;
}

gfx::Rect PickerView::rectForComponent(int component) const {
    const Wheel* w = wheel(component);
    return w ? w->frame() : gfx::Rect{};
}

bool PickerView::isMoving(int component) const {
    const Wheel* w = wheel(component);
    // A finger resting on a wheel does not count as motion until it has passed the tap distance.
    return w && (w->moving || (drag_ && drag_->component == component && drag_->moved));
}

int PickerView::componentAtPoint(gfx::Point point) const {
    for (const auto& w : wheels_) {
        const gfx::Rect f = w->frame();
        // Only x matters. The gaps between wheels and the side margins belong to no component and
        // give -1.
        if (point.x >= f.minX() && point.x < f.maxX()) {
            return w->component();
        }
    }
    return -1;
}

// --- Motion

void PickerView::selectRow(int row, int component, bool animated) {
    Wheel* w = wheel(component);
    if (!w || w->rows == 0) {
        return;
    }
    // Drops the finger's hold on this wheel; its later moves find no drag_ and cannot pull the
    // wheel off the chosen row.
    if (drag_ && drag_->component == component) {
        drag_.reset();
    }
    row = std::clamp(row, 0, w->rows - 1);
    w->moving = false;
    if (animated) {
        // Passes false for notify: the delegate is not told of rows chosen by code.
        settle(*w, row, kSnapDuration, false);
    } else {
        w->selected = row;
        w->setOffset(row * w->rowHeight);
        updateLink();
    }
}

void PickerView::settle(Wheel& w, int row, double duration, bool notify) {
    if (!w.moving || !w.notify) {
        w.before = w.selected;
    }
    w.selected = row;
    w.target = row;
    w.from = w.offset;
    w.to = row * w.rowHeight;
    w.start = wheelNow();
    w.duration = duration;
    w.notify = notify;
    w.moving = true;
    updateLink();
    if (w.from == w.to) {
        step();
    }
}

void PickerView::step() {
    // A delegate may let go of the last reference to the picker in didSelectRow; this one holds it
    // until the method returns.
    auto keepAlive = weak_from_this().lock();
    const double t = wheelNow();
    // Reports are collected here and sent after the loop, since a delegate may reload the picker
    // and so change wheels_.
    std::vector<std::pair<int, int>> selections;
    for (const auto& w : wheels_) {
        if (!w->moving) {
            continue;
        }
        // A duration of 0 counts as finished, which also avoids dividing by it.
        const double progress = w->duration > 0 ? (t - w->start) / w->duration : 1;
        if (progress >= 1) {
            w->moving = false;
            // Lands on the exact goal, whatever the time of the last frame.
            w->setOffset(w->to);
            if (w->notify && w->target != w->before) {
                selections.emplace_back(w->target, w->component());
            }
            w->notify = false;
        } else {
            // The eased progress is a share of the way: at 0.75 between 0 and 80 the offset is 60.
            w->setOffset(w->from + (w->to - w->from) * TimingFunction::easeOut().evaluate(progress));
        }
    }
    // Runs before the delegate is called, so a motion that the delegate starts is not paused again
    // here.
    updateLink();
    for (const auto& [row, component] : selections) {
        // Fetched anew for each report, as an earlier one may have ended the delegate's life.
        if (auto d = delegate()) {
            d->didSelectRow(*this, row, component);
        }
    }
}

void PickerView::updateLink() {
    // One link serves all wheels and runs while at least one moves. Call this after each change to
    // a `moving` flag; without it a new motion would get no frames.
    const bool moving = std::any_of(wheels_.begin(), wheels_.end(), [](const auto& w) { return w->moving; });
    if (!moving) {
        if (link_) {
            link_->setPaused(true);
        }
        return;
    }
    if (!link_) {
        // The picker owns the link, so a strong reference in the callback would keep both alive
        // for good.
        std::weak_ptr<Responder> weak = weak_from_this();
        link_ = DisplayLink::create([weak](DisplayLink&) {
            if (auto self = std::static_pointer_cast<PickerView>(weak.lock())) {
                self->step();
            }
        });
        link_->addToRunLoop(base::RunLoop::main(), base::RunLoopMode::Common);
    }
    link_->setPaused(false);
}

// --- Touches

ViewPtr PickerView::hitTest(gfx::Point point, const Event* event) {
    if (!acceptsTouches() || !pointInside(point, event)) {
        return nullptr;
    }
    // The picker answers for its whole area, so touches reach its own handlers and not the row
    // views.
    return std::static_pointer_cast<View>(shared_from_this());
}

void PickerView::touchesBegan(const TouchSet& touches, const Event& event) {
    (void)event;
    // One finger at a time: others that come down during a drag are ignored.
    if (drag_ || touches.empty()) {
        return;
    }
    const TouchPtr& touch = touches.front();
    const gfx::Point p = touch->locationInView(this);
    const int component = componentAtPoint(p);
    Wheel* w = wheel(component);
    // Covers both a touch outside the wheels and a wheel without rows.
    if (!w || w->rows == 0) {
        return;
    }
    // A finger on a moving wheel stops it where it is.
    if (!w->moving || !w->notify) {
        w->before = w->selected;
    }
    w->moving = false;
    w->notify = false;
    updateLink();
    drag_ = std::make_unique<Drag>();
    drag_->touch = touch;
    drag_->component = component;
    drag_->startY = p.y;
    // The offset where the wheel stands now, which may lie between two rows, so the drag goes on
    // from there without a jump.
    drag_->startOffset = w->offset;
    drag_->samples.push_back({wheelNow(), p.y});
}

void PickerView::touchesMoved(const TouchSet& touches, const Event& event) {
    (void)event;
    if (!drag_) {
        return;
    }
    const auto own = drag_->touch.lock();
    // Events of other fingers, or a touch that no longer exists, leave the drag as it is.
    if (!own || std::find(touches.begin(), touches.end(), own) == touches.end()) {
        return;
    }
    Wheel* w = wheel(drag_->component);
    const double y = own->locationInView(this).y;
    const double dy = y - drag_->startY;
    if (!drag_->moved && std::abs(dy) < kTapSlop) {
        return;
    }
    drag_->moved = true;
    // Measured from the start of the drag, not from the last event. A finger going up shows later
    // rows: from offset 100, moving up 30 gives 130.
    double offset = drag_->startOffset - dy;
    // The part beyond an end is halved: -40 becomes -20, and 200 with a maximum of 160 becomes
    // 180.
    if (offset < 0) {
        offset *= kRubberBand;
    } else if (offset > w->maxOffset()) {
        offset = w->maxOffset() + (offset - w->maxOffset()) * kRubberBand;
    }
    w->setOffset(offset);
    const double t = wheelNow();
    drag_->samples.push_back({t, y});
    std::erase_if(drag_->samples, [t](const Drag::Sample& s) { return t - s.time > kVelocityWindow; });
}

void PickerView::touchesEnded(const TouchSet& touches, const Event& event) {
    (void)event;
    if (!drag_) {
        return;
    }
    const auto own = drag_->touch.lock();
    if (!own || std::find(touches.begin(), touches.end(), own) == touches.end()) {
        return;
    }
    // Taken out of drag_ first, so the picker no longer counts as dragged when settle() runs.
    const std::unique_ptr<Drag> drag = std::move(drag_);
    Wheel& w = *wheel(drag->component);
    const gfx::Point p = own->locationInView(this);
    if (!drag->moved) {
        // A tap brings the row under the finger to the middle.
        const int row = w.rowAtContentY(w.offset + (p.y - w.frame().y()));
        settle(w, row, kSnapDuration, true);
        return;
    }
    double velocity = 0; // of the finger, points per second
    const double t = wheelNow();
    // Trimmed again at the lift: a finger that held still before lifting has fewer than two recent
    // samples left, so the velocity stays 0 and the wheel goes to the nearest row.
    std::erase_if(drag->samples, [t](const Drag::Sample& s) { return t - s.time > kVelocityWindow; });
    if (drag->samples.size() >= 2 && drag->samples.back().time > drag->samples.front().time) {
        velocity = (drag->samples.back().y - drag->samples.front().y) /
                   (drag->samples.back().time - drag->samples.front().time);
    }
    // Minus because a finger moving down lowers the offset. The wheel is carried on for kFlickTime
    // at the finger's speed, then rounded to a row: 130 with rows of 40 is 3.25, so row 3.
    const double projected = w.offset - velocity * kFlickTime;
    const int row = std::clamp(int(std::lround(projected / w.rowHeight)), 0, w.rows - 1);
    const double distance = std::abs(row * w.rowHeight - w.offset);
    // About one second per 600 points within the two limits, so a long flick takes more time than
    // a short correction.
    settle(w, row, std::clamp(distance / 600.0, kSnapDuration, kMaxSettleDuration), true);
}

void PickerView::touchesCancelled(const TouchSet& touches, const Event& event) {
    (void)touches;
    (void)event;
    if (!drag_) {
        return;
    }
    const std::unique_ptr<Drag> drag = std::move(drag_);
    Wheel& w = *wheel(drag->component);
    // No flick after a cancel: the wheel goes to the row nearest to where it stands, so offset 95
    // with rows of 40 gives row 2.
    const int row = std::clamp(int(std::lround(w.offset / w.rowHeight)), 0, std::max(0, w.rows - 1));
    settle(w, row, kSnapDuration, true);
}

} // namespace ui
