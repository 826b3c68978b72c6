/*
 * Keeps a row of segments, each a button with a width and an enabled flag, plus the index of the
 * selected segment and of the one being pressed. Inserting, removing, selecting and tracking
 * change this state and then call updateButtons, which pushes it into the buttons. Segment widths
 * are worked out afresh from the bounds on each request, so layout, drawing and hit testing agree
 * on where a segment lies. A touch arrives as begin and then end or cancel; begin records the
 * pressed segment, which end compares with the point where the finger lifts.
 */
#include "platform/ui/SegmentedControl.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double kSegmentPadding = 12;
constexpr double kCornerRadius = 5;

gfx::Font segmentFont() {
    return gfx::Font::boldSystemFont(13);
}

} // namespace

std::shared_ptr<SegmentedControl> SegmentedControl::create(const gfx::Rect& frame) {
    return std::make_shared<SegmentedControl>(frame);
}

std::shared_ptr<SegmentedControl> SegmentedControl::create(const std::vector<std::string>& titles) {
    auto control = std::make_shared<SegmentedControl>();
    for (const std::string& title : titles) {
        control->insertSegmentWithTitle(title, control->numberOfSegments());
    }
    // Sized last, because the fitting size is measured from the segments already inserted.
    control->sizeToFit();
    return control;
}

SegmentedControl::SegmentedControl(const gfx::Rect& frame) : Control(frame) {
    setContentMode(ContentMode::Redraw);
}

SegmentedControl::~SegmentedControl() = default;

// Without a tint of its own the control falls back on a colour chosen by style, so setting the
// tint to nullopt brings that colour back.
gfx::Color SegmentedControl::tint() const {
    if (tint_) {
        return *tint_;
    }
    return style_ == SegmentedControlStyle::Bar ? gfx::Color::rgb255(120, 130, 145) : gfx::Color::rgb255(40, 110, 220);
}

// Runs for a new button and again for existing ones when the style changes; the second run sets
// the font and these three title colours anew, over what a screen had given them.
void SegmentedControl::styleButton(Button& button) const {
    button.titleLabel()->setFont(segmentFont());
    const bool bar = style_ == SegmentedControlStyle::Bar;
    button.setTitleColor(bar ? gfx::Color::whiteColor() : gfx::Color::white(0.3), ControlStateNormal);
    button.setTitleColor(gfx::Color::whiteColor(), ControlStateSelected);
    button.setTitleColor(gfx::Color::whiteColor(), ControlStateSelected | ControlStateHighlighted);
}

ButtonPtr SegmentedControl::makeButton() const {
    auto button = Button::create();
    button->setUserInteractionEnabled(false);
    styleButton(*button);
    return button;
}

void SegmentedControl::insertSegment(ButtonPtr button, size_t index) {
    sequence_.check();
    // An index past the end becomes an append: with 2 segments, index 9 turns into 2. This has to
    // precede the iterator arithmetic, which must stay within the vector.
    index = std::min(index, segments_.size());
    segments_.insert(segments_.begin() + std::ptrdiff_t(index), Segment{button, 0, true});
    addSubview(button);
    // The selection follows its segment, not its position: with segment 1 selected, inserting at 0
    // or 1 makes it 2, while inserting at 2 leaves it. kNoSegment is ruled out first, since -1
    // cast to size_t is a huge number that would pass the comparison.
    if (selected_ != kNoSegment && size_t(selected_) >= index) {
        ++selected_;
    }
    updateButtons();
    setNeedsLayout();
    setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithTitle(const std::string& title, size_t index, bool animated) {
    sequence_.check();
    (void)animated;
    auto button = makeButton();
    button->setTitle(title);
    insertSegment(std::move(button), index);
}

void SegmentedControl::insertSegmentWithImage(gfx::ImagePtr image, size_t index, bool animated) {
    sequence_.check();
    (void)animated;
    auto button = makeButton();
    button->setImage(std::move(image));
    insertSegment(std::move(button), index);
}

void SegmentedControl::removeSegmentAtIndex(size_t index, bool animated) {
    sequence_.check();
    (void)animated;
    if (index >= segments_.size()) {
        return;
    }
    // Detached before the erase, while the entry still holds this button; afterwards the same
    // index names the next segment.
    segments_[index].button->removeFromSuperview();
    segments_.erase(segments_.begin() + std::ptrdiff_t(index));
    // With segment 2 selected, removing 0 moves the selection to 1, removing 2 leaves nothing
    // selected, and removing 3 changes nothing.
    if (selected_ == int(index)) {
        selected_ = kNoSegment;
    } else if (selected_ > int(index)) {
        --selected_;
    }
    updateButtons();
    setNeedsLayout();
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
    sequence_.check();
    while (!segments_.empty()) {
        // Working from the back means no remaining entry has to shift.
        removeSegmentAtIndex(segments_.size() - 1);
    }
}

void SegmentedControl::setTitle(const std::string& title, size_t segment) {
    sequence_.check();
    if (segment < segments_.size()) {
        segments_[segment].button->setTitle(title);
    }
}

std::string SegmentedControl::titleForSegmentAtIndex(size_t segment) const {
    if (segment >= segments_.size()) {
        return {};
    }
    // A segment without a title gives the same empty string as an index past the end.
    return segments_[segment].button->titleForState(ControlStateNormal).value_or("");
}

void SegmentedControl::setImage(gfx::ImagePtr image, size_t segment) {
    sequence_.check();
    if (segment < segments_.size()) {
        segments_[segment].button->setImage(std::move(image));
    }
}

gfx::ImagePtr SegmentedControl::imageForSegmentAtIndex(size_t segment) const {
    return segment < segments_.size() ? segments_[segment].button->imageForState(ControlStateNormal) : nullptr;
}

void SegmentedControl::setWidth(double width, size_t segment) {
    sequence_.check();
    if (segment < segments_.size()) {
        // A negative width is stored as 0, which segmentWidths reads as having no width of its
        // own.
        segments_[segment].width = std::max(0.0, width);
        setNeedsLayout();
        setNeedsDisplay();
    }
}

double SegmentedControl::widthForSegmentAtIndex(size_t segment) const {
    return segment < segments_.size() ? segments_[segment].width : 0;
}

void SegmentedControl::setEnabled(bool enabled, size_t segment) {
    sequence_.check();
    if (segment < segments_.size()) {
        segments_[segment].enabled = enabled;
        updateButtons();
    }
}

bool SegmentedControl::isEnabledForSegmentAtIndex(size_t segment) const {
    // Reports the segment's own flag alone. updateButtons combines it with the control's
    // isEnabled, so this can be true while the button is disabled.
    return segment < segments_.size() && segments_[segment].enabled;
}

ButtonPtr SegmentedControl::segmentButton(size_t segment) const {
    return segment < segments_.size() ? segments_[segment].button : nullptr;
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    sequence_.check();
    // An index out of range keeps the current selection instead of clearing it.
    if (index != kNoSegment && (index < 0 || size_t(index) >= segments_.size())) {
        return;
    }
    selected_ = index;
    updateButtons();
}

void SegmentedControl::setMomentary(bool momentary) {
    sequence_.check();
    momentary_ = momentary;
    updateButtons();
}

void SegmentedControl::setSegmentedControlStyle(SegmentedControlStyle style) {
    sequence_.check();
    style_ = style;
    for (const Segment& segment : segments_) {
        styleButton(*segment.button);
    }
    setNeedsDisplay();
}

void SegmentedControl::setTintColor(std::optional<gfx::Color> color) {
    sequence_.check();
    tint_ = std::move(color);
    setNeedsDisplay();
}

void SegmentedControl::updateButtons() {
    sequence_.check();
    for (size_t i = 0; i < segments_.size(); ++i) {
        Button& button = *segments_[i].button;
        const bool pressed = pressed_ == int(i);
        // A momentary control shows just the pressed segment, even though selected_ may still hold
        // an index.
        button.setSelected(momentary_ ? pressed : selected_ == int(i));
        button.setHighlighted(pressed);
        button.setEnabled(segments_[i].enabled && isEnabled());
    }
    setNeedsDisplay();
}

// The first pass adds up the fixed widths and counts the segments without one; the second hands
// out the rest. In a control 300 wide with widths 100, 0 and 0, fixed is 100 and shared is 2, so
// both sharing segments get 100. If the fixed widths exceed the bounds, the share is 0 rather than
// negative.
std::vector<double> SegmentedControl::segmentWidths() const {
    std::vector<double> widths;
    double fixed = 0;
    size_t shared = 0;
    for (const Segment& segment : segments_) {
        fixed += segment.width;
        shared += segment.width > 0 ? 0 : 1;
    }
    const double share = shared > 0 ? std::max(0.0, bounds().width() - fixed) / double(shared) : 0;
    for (const Segment& segment : segments_) {
        widths.push_back(segment.width > 0 ? segment.width : share);
    }
    return widths;
}

gfx::Rect SegmentedControl::rectForSegmentAtIndex(size_t segment) const {
    const auto widths = segmentWidths();
    if (segment >= widths.size()) {
        return {};
    }
    // The left edge is the sum of the widths before it: widths 100, 50 and 150 put segment 2 at x
    // 150.
    double x = 0;
    for (size_t i = 0; i < segment; ++i) {
        x += widths[i];
    }
    return {x, 0, widths[segment], bounds().height()};
}

int SegmentedControl::segmentAtPoint(gfx::Point point) const {
    if (point.y < 0 || point.y >= bounds().height()) {
        return kNoSegment;
    }
    for (size_t i = 0; i < segments_.size(); ++i) {
        const gfx::Rect r = rectForSegmentAtIndex(i);
        // The right edge is excluded, so a point on a border belongs to the segment on its right:
        // with widths of 100, x 100 hits segment 1. A segment of width 0 can't be hit.
        if (point.x >= r.minX() && point.x < r.maxX()) {
            return int(i);
        }
    }
    return kNoSegment;
}

// The proposed size is ignored. A segment's natural width is its title, rounded up, plus its image
// and 12 points on each side. Contents of 40 and 61 give 64 and 85, so two segments without a set
// width ask for 170 together. A segment with its own width still counts towards the widest, but
// adds only its own width to the total.
gfx::Size SegmentedControl::sizeThatFits(gfx::Size size) const {
    (void)size;
    double width = 0;
    double widest = 0;
    for (const Segment& segment : segments_) {
        double natural = 0;
        if (auto title = segment.button->titleForState(ControlStateNormal)) {
            natural = std::ceil(gfx::TextMeasure::width(*title, segment.button->titleLabel()->font()));
        }
        if (auto image = segment.button->imageForState(ControlStateNormal)) {
            natural += image->size().width;
        }
        widest = std::max(widest, natural + 2 * kSegmentPadding);
        width += segment.width;
    }
    // Segments without their own width all get the width of the widest.
    for (const Segment& segment : segments_) {
        width += segment.width > 0 ? 0 : widest;
    }
    return {width, style_ == SegmentedControlStyle::Bar ? kBarHeight : kDefaultHeight};
}

void SegmentedControl::layoutSubviews() {
    sequence_.check();
    for (size_t i = 0; i < segments_.size(); ++i) {
        segments_[i].button->setFrame(rectForSegmentAtIndex(i));
    }
}

void SegmentedControl::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    sequence_.check();
    (void)rect;
    const gfx::Rect outline = bounds().insetBy(0.5, 0.5);
    gfx::Context::StateGuard guard(context);
    context.beginPath();
    context.addRoundedRect(outline, kCornerRadius);
    context.clip();
    bool drewAny = false;
    for (size_t i = 0; i < segments_.size(); ++i) {
        const Button& button = *segments_[i].button;
        if (button.backgroundImageForState(ControlStateNormal)) {
            continue; // the screen's own pictures show instead
        }
        drewAny = true;
        const gfx::Rect r = rectForSegmentAtIndex(i);
        const bool selected = button.isSelected();
        const gfx::Color top = selected ? tint() : gfx::Color::white(style_ == SegmentedControlStyle::Bar ? 0.6 : 1);
        const gfx::Color bottom = selected ? tint().withAlpha(0.85) : gfx::Color::white(0.88);
        // Clips intersect, so each segment's clip is undone before the next one; otherwise segment
        // 1 would be cut down to what it shares with segment 0.
        context.saveGState();
        context.clipToRect(r);
        context.drawLinearGradient({{top, bottom}, {}}, {0, r.minY()}, {0, r.maxY()});
        context.restoreGState();
        // The divider lies on a segment's left edge, over its gradient, so the first segment has
        // none.
        if (i > 0) {
            context.setFillColor(gfx::Color::white(0.6));
            context.fillRect({r.x(), r.y(), 1, r.height()});
        }
    }
    // No outline is drawn when every segment has its own background picture, or when there are no
    // segments.
    if (drewAny) {
        context.setStrokeColor(gfx::Color::white(0.55));
        context.setLineWidth(1);
        context.beginPath();
        context.addRoundedRect(outline, kCornerRadius);
        context.strokePath();
    }
}

bool SegmentedControl::beginTrackingWithTouch(const Touch& touch, const Event& event) {
    sequence_.check();
    Control::beginTrackingWithTouch(touch, event);
    const int segment = segmentAtPoint(touch.locationInView(this));
    // kNoSegment is tested first because -1 can't index segments_.
    if (segment == kNoSegment || !segments_[size_t(segment)].enabled) {
        return false;
    }
    pressed_ = segment;
    updateButtons();
    return true;
}

void SegmentedControl::endTrackingWithTouch(const Touch& touch, const Event& event) {
    sequence_.check();
    Control::endTrackingWithTouch(touch, event);
    // Copied and then cleared, so updateButtons below takes the highlight off whether or not the
    // segment was chosen.
    const int pressed = pressed_;
    pressed_ = kNoSegment;
    // Lifted over the segment it went down on: that segment is chosen.
    const bool chosen = pressed != kNoSegment && segmentAtPoint(touch.locationInView(this)) == pressed;
    const bool changed = chosen && (momentary_ || pressed != selected_);
    if (chosen) {
        selected_ = pressed;
    }
    updateButtons();
    // Sent after selected_ and the buttons are up to date, so a handler reading
    // selectedSegmentIndex gets the new index.
    if (changed) {
        sendActionsForControlEvents(ControlEventValueChanged);
    }
}

void SegmentedControl::cancelTrackingWithEvent(const Event& event) {
    sequence_.check();
    Control::cancelTrackingWithEvent(event);
    // selected_ is left alone, so a cancelled touch keeps the earlier selection.
    pressed_ = kNoSegment;
    updateButtons();
}

} // namespace ui
