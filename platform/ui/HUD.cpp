/*
 * Builds a panel from an indicator and two labels over a view, and runs its cycle of showing,
 * hiding and reporting. Changes to content or looks request layout or drawing; layoutSubviews then
 * places the parts and leaves the panel's size in panelSize_, which panelRect and drawRect read,
 * so layout has to come before drawing. The phase settles how overlapping calls to show and hide
 * combine, and a hide that runs to its end passes through finishHiding, where removal and the
 * callbacks happen.
 */
#include "platform/ui/HUD.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

// The pie or ring of the determinate modes.
class ProgressView : public View {
public:
    ProgressView(bool annular, double progress)
        : View({0, 0, HUD::kIndicatorSide, HUD::kIndicatorSide}), annular_(annular), progress_(progress) {
        setOpaque(false);
    }

    bool isAnnular() const { return annular_; }
    // Takes the value as given: the end angle relies on the 0 to 1 range that HUD::setProgress has
    // already enforced.
    void setProgress(double progress) {
        progress_ = progress;
        setNeedsDisplay();
    }

    void drawRect(gfx::Context& context, const gfx::Rect& rect) override {
        (void)rect;
        const gfx::Rect b = bounds();
        const gfx::Point center = b.center();
        // The sweep starts a quarter turn before angle 0, the top of the circle with y pointing
        // down. Progress 0.25 therefore ends at angle 0 and progress 1 makes a full turn.
        const double start = -std::numbers::pi / 2;
        const double end = start + 2 * std::numbers::pi * progress_;
        gfx::Context::StateGuard guard(context);
        if (annular_) {
            const double lineWidth = 5;
            // A stroke straddles its path, so half the line width has to stay inside: a side of 37
            // gives radius 16, and the outer edge at 18.5 just touches the bounds.
            const double radius = (std::min(b.width(), b.height()) - lineWidth) / 2;
            context.setLineWidth(lineWidth);
            // Butt ends stop exactly at the angle; round or square caps would reach past it and
            // overstate the progress.
            context.setLineCap(gfx::LineCap::Butt);
            context.setStrokeColor(gfx::Color::white(1, 0.1));
            context.beginPath();
            context.addArc(center, radius, start, start + 2 * std::numbers::pi, false);
            context.strokePath();
            if (progress_ > 0) {
                context.setStrokeColor(gfx::Color::whiteColor());
                context.beginPath();
                context.addArc(center, radius, start, end, false);
                context.strokePath();
            }
            return;
        }
        const gfx::Rect circle = b.insetBy(2, 2);
        context.setFillColor(gfx::Color::white(1, 0.1));
        context.fillEllipseInRect(circle);
        context.setStrokeColor(gfx::Color::whiteColor());
        context.setLineWidth(2);
        context.strokeEllipseInRect(circle);
        if (progress_ > 0) {
            // The outline is 2 wide and reaches 1 inwards from the circle, so a pie 2 smaller in
            // radius leaves a ring of 1 between them.
            const double radius = circle.width() / 2 - 2;
            context.setFillColor(gfx::Color::whiteColor());
            context.beginPath();
            // Starting at the centre makes the filled shape a wedge; the arc alone would close
            // along its chord.
            context.moveTo(center);
            context.addArc(center, radius, start, end, false);
            context.closePath();
            context.fillPath();
        }
    }

private:
    bool annular_;
    double progress_;
};

std::shared_ptr<Label> makeLabel(const gfx::Font& font) {
    auto label = Label::create();
    label->setFont(font);
    // The labels carry no background of their own, so the panel painted by HUD::drawRect shows
    // behind the text.
    label->setBackgroundColor(std::nullopt);
    label->setOpaque(false);
    label->setTextColor(gfx::Color::whiteColor());
    label->setTextAlignment(gfx::TextAlignment::Center);
    return label;
}

} // namespace

std::shared_ptr<HUD> HUD::create(const gfx::Rect& frame) {
    return std::make_shared<HUD>(frame);
}

std::shared_ptr<HUD> HUD::create(const View& view) {
    return std::make_shared<HUD>(view.bounds());
}

HUD::HUD(const gfx::Rect& frame)
    : View(frame), labelFont_(gfx::Font::boldSystemFont(kLabelFontSize)),
      detailsFont_(gfx::Font::boldSystemFont(kDetailsLabelFontSize)) {
    setOpaque(false);
    setBackgroundColor(std::nullopt);
    // A new display stays invisible until show raises its alpha, even if it is already in a view.
    setAlpha(0);
    setAutoresizingMask(AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin |
                        AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin);
    label_ = makeLabel(labelFont_);
    label_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    detailsLabel_ = makeLabel(detailsFont_);
    detailsLabel_->setNumberOfLines(0);
    detailsLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    addSubview(label_);
    addSubview(detailsLabel_);
    // The default mode is Indeterminate, so this creates a spinner and leaves it animating before
    // the display is first shown.
    updateIndicator();
}

HUD::~HUD() = default;

// --- Class helpers

std::vector<std::shared_ptr<HUD>> HUD::allHUDsForView(const View& view) {
    std::vector<std::shared_ptr<HUD>> huds;
    for (const auto& subview : view.subviews()) {
        if (auto hud = std::dynamic_pointer_cast<HUD>(subview)) {
            huds.push_back(std::move(hud));
        }
    }
    return huds;
}

std::shared_ptr<HUD> HUD::HUDForView(const View& view) {
    const auto& subviews = view.subviews();
    // Later subviews lie above earlier ones, so the search runs backwards and stops at the first
    // display it meets.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto hud = std::dynamic_pointer_cast<HUD>(*it)) {
            return hud;
        }
    }
    return nullptr;
}

std::shared_ptr<HUD> HUD::showHUDAddedTo(const ViewPtr& view, bool animated) {
    if (!view) {
        return nullptr;
    }
    // The frame is the view's bounds, since a subview is placed in its parent's coordinates.
    // Removal on hiding is left off here: a caller who hides the result directly must ask for it
    // or the hidden display stays in the view.
    auto hud = create(*view);
    view->addSubview(hud);
    hud->show(animated);
    return hud;
}

bool HUD::hideHUDForView(const View& view, bool animated) {
    auto hud = HUDForView(view);
    if (!hud) {
        return false;
    }
    // Set before hiding, because an unanimated hide reads the flag at once. A display already
    // fading picks it up too, as finishHiding reads it at the end.
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(animated);
    return true;
}

size_t HUD::hideAllHUDsForView(const View& view, bool animated) {
    // Works on a separate list: an unanimated hide takes the display out of the view's subviews,
    // which would disturb a loop running over them directly.
    auto huds = allHUDsForView(view);
    for (const auto& hud : huds) {
        hud->setRemoveFromSuperViewOnHide(true);
        hud->hide(animated);
    }
    return huds.size();
}

// --- Showing and hiding

void HUD::show(bool animated) {
    // Leaving the Hiding phase is what tells the end of a fade still in progress to keep the
    // display.
    phase_ = Phase::Shown;
    setNeedsDisplay();
    if (animated) {
        View::animate(kAnimationDuration, [this] { setAlpha(1); });
    } else {
        setAlpha(1);
    }
}

void HUD::hide(bool animated) {
    // Stopped before the phase is looked at, so a delayed hide that is still waiting is dropped
    // even when there is nothing left to hide.
    hideTimer_.stop();
    // A second hide neither restarts the fade nor repeats the callbacks. A display that was never
    // shown is in phase New and does go through, callbacks included.
    if (phase_ == Phase::Hiding || phase_ == Phase::Hidden) {
        return;
    }
    phase_ = Phase::Hiding;
    if (!animated) {
        finishHiding();
        return;
    }
    // The fade's completion holds only a weak reference, so it does not prolong the display's
    // life; if the display is gone by then, nothing more happens.
    std::weak_ptr<Responder> weak = weak_from_this();
    View::animate(
        kAnimationDuration, [this] { setAlpha(0); },
        [weak](bool) {
            auto self = std::static_pointer_cast<HUD>(weak.lock());
            // Shown again during the fade: it stays.
            if (self && self->phase_ == Phase::Hiding) {
                self->finishHiding();
            }
        });
}

void HUD::hide(bool animated, double delay) {
    // The timer belongs to this display and stops with it.
    hideTimer_.start(std::max(delay, 0.0), false, [this, animated] {
        // Hiding can drop the last outside reference when it removes the display, and this
        // callback is held by the display's own timer; the extra reference keeps both until the
        // call is over.
        auto keepAlive = weak_from_this().lock();
        hide(animated);
    });
}

void HUD::finishHiding() {
    // removeFromSuperview may release the last owner, yet the completion and the delegate are
    // still to be read from this object.
    auto keepAlive = weak_from_this().lock();
    // The phase changes before the callbacks, so they see the display as hidden and may call show
    // again.
    phase_ = Phase::Hidden;
    setAlpha(0);
    if (removeOnHide_) {
        removeFromSuperview();
    }
    // The completion is moved out and the member cleared before the call, so it runs once per
    // setting, and a completion that installs a successor does not have it wiped afterwards.
    if (auto completion = std::move(completion_)) {
        completion_ = nullptr;
        completion();
    }
    // The delegate is held weakly; one that has been destroyed is simply skipped.
    if (auto delegate = delegate_.lock()) {
        delegate->hudWasHidden(*this);
    }
}

// --- Content

void HUD::updateIndicator() {
    // Chooses the view for the current mode, then swaps only if it differs from the one in place.
    // It stays null in text mode, or in custom mode with no view set, and the labels then stand
    // alone.
    ViewPtr wanted;
    switch (mode_) {
    case Mode::Indeterminate: {
        // A spinner already in place is kept, so setting the same mode again does not restart its
        // animation.
        if (auto spinner = std::dynamic_pointer_cast<ActivityIndicator>(indicator_)) {
            wanted = spinner;
        } else {
            auto made = ActivityIndicator::create(ActivityIndicator::Style::WhiteLarge);
            made->startAnimating();
            wanted = made;
        }
        break;
    }
    case Mode::Determinate:
    case Mode::AnnularDeterminate: {
        bool annular = mode_ == Mode::AnnularDeterminate;
        auto current = std::dynamic_pointer_cast<ProgressView>(indicator_);
        // Pie and ring share a class, so the shape has to match as well as the type. A new view
        // starts from the stored progress; a kept one has been updated by setProgress.
        wanted =
            current && current->isAnnular() == annular ? current : std::make_shared<ProgressView>(annular, progress_);
        break;
    }
    case Mode::CustomView:
        wanted = customView_;
        break;
    case Mode::Text:
        break;
    }
    if (wanted != indicator_) {
        if (indicator_) {
            indicator_->removeFromSuperview();
        }
        indicator_ = wanted;
        if (indicator_) {
            addSubview(indicator_);
        }
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void HUD::setMode(Mode mode) {
    mode_ = mode;
    updateIndicator();
}

void HUD::setCustomView(ViewPtr view) {
    // Passing the view that is already showing leaves it attached.
    if (mode_ == Mode::CustomView && indicator_ && indicator_ != view) {
        indicator_->removeFromSuperview();
        indicator_ = nullptr;
    }
    customView_ = std::move(view);
    updateIndicator();
}

void HUD::setLabelText(std::string text) {
    labelText_ = std::move(text);
    label_->setText(labelText_);
    setNeedsLayout();
    setNeedsDisplay();
}

void HUD::setDetailsLabelText(std::string text) {
    // layoutSubviews measures this stored text, not the label's, so the two have to change
    // together. The panel's size follows from it, hence the redraw as well as the layout.
    detailsText_ = std::move(text);
    detailsLabel_->setText(detailsText_);
    setNeedsLayout();
    setNeedsDisplay();
}

void HUD::setLabelFont(const gfx::Font& font) {
    labelFont_ = font;
    label_->setFont(font);
    setNeedsLayout();
}

void HUD::setDetailsLabelFont(const gfx::Font& font) {
    // The stored font is the one used to measure the details; if it differed from the label's, the
    // computed frame would not suit the drawn text.
    detailsFont_ = font;
    detailsLabel_->setFont(font);
    setNeedsLayout();
}

void HUD::setProgress(double progress) {
    // Infinities and NaN count as 0 and the rest is clamped, so 1.7 becomes 1. The value is kept
    // in modes without a progress view, ready for one made later.
    progress_ = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    if (auto view = std::dynamic_pointer_cast<ProgressView>(indicator_)) {
        view->setProgress(progress_);
    }
}

void HUD::setOpacity(double opacity) {
    // Affects drawing alone, and shows only while no colour is set.
    opacity_ = opacity;
    setNeedsDisplay();
}

void HUD::setColor(std::optional<gfx::Color> color) {
    color_ = std::move(color);
    setNeedsDisplay();
}

// --- Geometry

void HUD::layoutSubviews() {
    const gfx::Rect b = bounds();
    // Two margins lie outside the panel and two inside it: a view 320 wide with margin 20 leaves
    // 240 for content.
    const double maxWidth = b.width() - 4 * margin_;
    gfx::Size total;

    gfx::Rect indicatorFrame = indicator_ ? gfx::Rect{{}, indicator_->bounds().size} : gfx::Rect{};
    indicatorFrame.size.width = std::min(indicatorFrame.width(), maxWidth);
    total.width = std::max(total.width, indicatorFrame.width());
    total.height += indicatorFrame.height();

    gfx::Size labelSize = label_->sizeThatFits({});
    labelSize.width = std::min(labelSize.width, maxWidth);
    total.width = std::max(total.width, labelSize.width);
    total.height += labelSize.height;
    // A gap is counted only between two parts that both have height. The placement below repeats
    // these conditions, and the two must agree or the stack drifts from the panel.
    if (labelSize.height > 0 && indicatorFrame.height() > 0) {
        total.height += kPadding;
    }

    // The gap above the details is taken off in advance. With a view 480 high, margin 20, a 37
    // indicator and a 20 label, total is 61 and 480 - 61 - 4 - 80 leaves 335.
    const double remainingHeight = b.height() - total.height - kPadding - 4 * margin_;
    gfx::Size detailsSize;
    if (!detailsText_.empty() && maxWidth > 0 && remainingHeight > 0) {
        detailsSize = gfx::TextMeasure::size(detailsText_, detailsFont_, {maxWidth, remainingHeight},
                                             gfx::LineBreakMode::WordWrap);
    }
    total.width = std::max(total.width, detailsSize.width);
    total.height += detailsSize.height;
    if (detailsSize.height > 0 && (indicatorFrame.height() > 0 || labelSize.height > 0)) {
        total.height += kPadding;
    }
    total.width += 2 * margin_;
    total.height += 2 * margin_;

    // The stack is centred on the view's centre moved by the offsets.
    double y = std::round((b.height() - total.height) / 2) + margin_ + yOffset_ + b.y();
    // Offsets are added after rounding, so whole offsets move every part by the same amount.
    auto centredX = [&](double width) { return std::round((b.width() - width) / 2) + xOffset_ + b.x(); };
    if (indicator_) {
        indicatorFrame.origin = {centredX(indicatorFrame.width()), y};
        indicator_->setFrame(indicatorFrame);
    }
    y += indicatorFrame.height();
    if (labelSize.height > 0 && indicatorFrame.height() > 0) {
        y += kPadding;
    }
    label_->setFrame({centredX(labelSize.width), y, labelSize.width, labelSize.height});
    y += labelSize.height;
    if (detailsSize.height > 0 && (indicatorFrame.height() > 0 || labelSize.height > 0)) {
        y += kPadding;
    }
    detailsLabel_->setFrame({centredX(detailsSize.width), y, detailsSize.width, detailsSize.height});

    // Growth comes after the parts are placed; the panel widens around the same centre, so they
    // need no second pass. Each dimension is tested alone: at 200 by 300 in a view 320 wide with
    // margin 20, the width stays 200 because 300 exceeds 280.
    if (square_) {
        const double side = std::max(total.width, total.height);
        if (side <= b.width() - 2 * margin_) {
            total.width = side;
        }
        if (side <= b.height() - 2 * margin_) {
            total.height = side;
        }
    }
    total.width = std::max(total.width, minSize_.width);
    total.height = std::max(total.height, minSize_.height);
    panelSize_ = total;
}

gfx::Rect HUD::panelRect() const {
    // Centres with the same rounding and offsets as the layout, using the size stored there, so
    // the result is current only after layoutSubviews has run.
    const gfx::Rect b = bounds();
    return {std::round((b.width() - panelSize_.width) / 2) + xOffset_ + b.x(),
            std::round((b.height() - panelSize_.height) / 2) + yOffset_ + b.y(), panelSize_.width, panelSize_.height};
}

void HUD::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    (void)rect;
    gfx::Context::StateGuard guard(context);
    // A set colour replaces the black entirely, and opacity_ is then not applied to it.
    context.setFillColor(color_ ? *color_ : gfx::Color::white(0, opacity_));
    context.beginPath();
    context.addRoundedRect(panelRect(), kCornerRadius);
    context.fillPath();
}

} // namespace ui
