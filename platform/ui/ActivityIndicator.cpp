#include "platform/ui/ActivityIndicator.h"

#include "platform/base/Clock.h"
#include "platform/gfx/Context.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <numbers>

namespace ui {

namespace {

constexpr double kLargeSide = 37;
constexpr double kSmallSide = 20;
// The faintest spoke's opacity relative to the leading one.
constexpr double kTrailAlpha = 0.2;

// Whether some of the view can be seen: in a window, neither it nor an ancestor hidden or fully transparent, and
// not clipped away by an ancestor that clips (a row scrolled out of its list) or by the window's edges.
bool showsOnScreen(const View& shown) {
    const auto window = shown.window();
    if (!window) {
        return false;
    }
    // The part still visible, in the coordinates of the view reached so far.
    gfx::Rect visible = shown.bounds();
    ViewPtr up;
    for (const View* view = &shown; view; view = up.get()) {
        if (view->isHidden() || view->alpha() <= 0) {
            return false;
        }
        if (view->clipsToBounds() || view == window.get()) {
            visible = visible.intersection(view->bounds());
            if (visible.isEmpty()) {
                return false;
            }
        }
        if ((up = view->superview())) {
            visible = view->convertRectTo(visible, up.get());
        }
    }
    return true;
}

} // namespace

std::shared_ptr<ActivityIndicator> ActivityIndicator::create(Style style) {
    return std::make_shared<ActivityIndicator>(style);
}

ActivityIndicator::ActivityIndicator(Style style) : View(gfx::Rect{{}, sizeForStyle(style)}), style_(style) {
    setHidden(true);
}

ActivityIndicator::~ActivityIndicator() = default;

gfx::Size ActivityIndicator::sizeForStyle(Style style) {
    return style == Style::WhiteLarge ? gfx::Size{kLargeSide, kLargeSide} : gfx::Size{kSmallSide, kSmallSide};
}

gfx::Size ActivityIndicator::sizeThatFits(gfx::Size size) const {
    (void)size;
    return sizeForStyle(style_);
}

void ActivityIndicator::setStyle(Style style) {
    style_ = style;
    gfx::Rect frame = this->frame();
    gfx::Point center = frame.center();
    gfx::Size size = sizeForStyle(style);
    setBounds({bounds().origin, size});
    setCenter(center);
    setNeedsDisplay();
}

void ActivityIndicator::setColor(std::optional<gfx::Color> color) {
    color_ = std::move(color);
    setNeedsDisplay();
}

void ActivityIndicator::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    if (!animating_) {
        setHidden(hides);
    }
}

void ActivityIndicator::startAnimating() {
    if (animating_) {
        return;
    }
    animating_ = true;
    start_ = base::Clock::currentMonotonic();
    setHidden(false);
    turn();
    setNeedsDisplay();
}

void ActivityIndicator::turn() {
    if (timer_.isValid()) {
        return;
    }
    // The timer belongs to this view and stops with it. Out of sight (hidden with its screen, scrolled out of its
    // list) the spinner lets it go, so that nothing wakes for it; whatever brings it back into sight draws it, and
    // drawing starts the timer again.
    timer_.start(
        kPeriod / kSpokes, true,
        [this] {
            if (showsOnScreen(*this)) {
                setNeedsDisplay();
            } else {
                timer_.stop();
            }
        },
        base::RunLoopMode::Common);
}

void ActivityIndicator::stopAnimating() {
    if (!animating_) {
        return;
    }
    animating_ = false;
    timer_.stop();
    if (hidesWhenStopped_) {
        setHidden(true);
    }
    setNeedsDisplay();
}

int ActivityIndicator::leadingSpoke() const {
    if (!animating_) {
        return 0;
    }
    double steps = std::floor((base::Clock::currentMonotonic() - start_) * kSpokes / kPeriod + 1e-6);
    return int(std::fmod(std::max(steps, 0.0), double(kSpokes)));
}

void ActivityIndicator::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    (void)rect;
    gfx::Rect b = bounds();
    double side = std::min(b.width(), b.height());
    if (side <= 0) {
        return;
    }
    gfx::Color base = color_ ? *color_ : (style_ == Style::Gray ? gfx::Color::grayColor() : gfx::Color::whiteColor());
    double outer = side / 2;
    double inner = outer * 0.45;
    double width = std::max(1.0, side * (style_ == Style::WhiteLarge ? 0.09 : 0.1));
    if (animating_) {
        turn();
    }
    int lead = leadingSpoke();
    gfx::Context::StateGuard guard(context);
    context.translate(b.midX(), b.midY());
    context.setLineCap(gfx::LineCap::Round);
    context.setLineWidth(width);
    for (int i = 0; i < kSpokes; ++i) {
        // Spokes behind the leading one fade out evenly.
        int behind = (lead - i + kSpokes) % kSpokes;
        double alpha = 1.0 - (1.0 - kTrailAlpha) * behind / (kSpokes - 1);
        double angle = 2 * std::numbers::pi * i / kSpokes;
        double dx = std::sin(angle), dy = -std::cos(angle);
        double inset = width / 2;
        context.setStrokeColor(base.withAlpha(base.a() * alpha));
        context.strokeLineSegments({{dx * inner, dy * inner}, {dx * (outer - inset), dy * (outer - inset)}});
    }
}

} // namespace ui
