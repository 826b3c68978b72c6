/*
 * Shows a page number as a row of image views and turns taps into page changes. A new count
 * rebuilds the dots, while a new page or colour just repaints them, and layoutSubviews centres the
 * row. The page is held twice, as current_ and as displayed_; they part when a deferred tap moves
 * current_ alone, and the setters or updateCurrentPageDisplay bring them together again.
 */
#include "platform/ui/PageControl.h"

#include "platform/gfx/Context.h"
#include "platform/ui/Touch.h"

#include <algorithm>

namespace ui {

namespace {

gfx::ImagePtr dotImage(const gfx::Color& color) {
    auto context = gfx::Context::createImage({PageControl::kDotDiameter, PageControl::kDotDiameter}, false, 0);
    context->setFillColor(color);
    context->fillEllipseInRect({0, 0, PageControl::kDotDiameter, PageControl::kDotDiameter});
    return context->takeImage();
}

} // namespace

std::shared_ptr<PageControl> PageControl::create(const gfx::Rect& frame) {
    return std::make_shared<PageControl>(frame);
}

PageControl::PageControl(const gfx::Rect& frame) : Control(frame) {}

PageControl::~PageControl() = default;

void PageControl::setNumberOfPages(int pages) {
    sequence_.check();
    pages = std::max(0, pages);
    // An unchanged count keeps the dots, along with pictures a screen has set on them.
    if (pages == pages_) {
        return;
    }
    pages_ = pages;
    // Going from 5 pages to 3 while on page 4 lands on page 2. The inner max keeps the upper bound
    // at 0 without pages, as std::clamp needs bounds in order.
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    displayed_ = current_;
    rebuildDots();
}

void PageControl::setCurrentPage(int page) {
    sequence_.check();
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
    displayed_ = current_;
    paintDots();
}

void PageControl::updateCurrentPageDisplay() {
    sequence_.check();
    displayed_ = current_;
    paintDots();
}

void PageControl::setHidesForSinglePage(bool hides) {
    sequence_.check();
    hidesForSinglePage_ = hides;
    paintDots();
}

void PageControl::setPageIndicatorTintColor(std::optional<gfx::Color> color) {
    sequence_.check();
    pageTint_ = std::move(color);
    paintDots();
}

void PageControl::setCurrentPageIndicatorTintColor(std::optional<gfx::Color> color) {
    sequence_.check();
    currentTint_ = std::move(color);
    paintDots();
}

gfx::Size PageControl::sizeForNumberOfPages(int pages) const {
    pages = std::max(0, pages);
    // There is no gap after the last dot: 3 pages take 3 * 16 - 9 = 39. Without pages the formula
    // would give -9, hence the 0.
    const double width = pages > 0 ? pages * (kDotDiameter + kDotSpacing) - kDotSpacing : 0;
    return {width, kHeight};
}

gfx::Size PageControl::sizeThatFits(gfx::Size size) const {
    (void)size;
    return sizeForNumberOfPages(pages_);
}

std::vector<std::shared_ptr<ImageView>> PageControl::dots() const {
    return dots_;
}

void PageControl::rebuildDots() {
    sequence_.check();
    for (const auto& dot : dots_) {
        dot->removeFromSuperview();
    }
    dots_.clear();
    for (int i = 0; i < pages_; ++i) {
        auto dot = ImageView::create(gfx::Rect{0, 0, kDotDiameter, kDotDiameter});
        dot->setContentMode(ContentMode::Center);
        // Lets touches reach the control instead of stopping at a dot.
        dot->setUserInteractionEnabled(false);
        dots_.push_back(dot);
        addSubview(dot);
    }
    paintDots();
    setNeedsLayout();
}

void PageControl::paintDots() {
    sequence_.check();
    const bool hidden = hidesForSinglePage_ && pages_ <= 1;
    const gfx::ImagePtr current = dotImage(currentTint_.value_or(gfx::Color::whiteColor()));
    const gfx::ImagePtr other = dotImage(pageTint_.value_or(gfx::Color::white(1, 0.33)));
    for (size_t i = 0; i < dots_.size(); ++i) {
        // Compares with displayed_, not current_, so a repaint does not reveal a deferred tap.
        dots_[i]->setImage(int(i) == displayed_ ? current : other);
        dots_[i]->setHidden(hidden);
    }
}

void PageControl::layoutSubviews() {
    sequence_.check();
    const gfx::Size row = sizeForNumberOfPages(pages_);
    const gfx::Rect b = bounds();
    // In bounds 100 wide, three dots (39) start at 30.5, 46.5 and 62.5. A row wider than the
    // bounds sticks out equally on both sides.
    double x = b.x() + (b.width() - row.width) / 2;
    const double y = b.y() + (b.height() - kDotDiameter) / 2;
    for (const auto& dot : dots_) {
        dot->setFrame({x, y, kDotDiameter, kDotDiameter});
        x += kDotDiameter + kDotSpacing;
    }
}

void PageControl::endTrackingWithTouch(const Touch& touch, const Event& event) {
    sequence_.check();
    Control::endTrackingWithTouch(touch, event);
    // Without pages the clamp below would have an upper bound of -1.
    if (!isTouchInside() || pages_ == 0) {
        return;
    }
    const bool forward = touch.locationInView(this).x >= bounds().midX();
    const int page = std::clamp(current_ + (forward ? 1 : -1), 0, pages_ - 1);
    // A tap back on the first page or forward on the last changes nothing and sends no event.
    if (page == current_) {
        return;
    }
    if (defers_) {
        current_ = page;
    } else {
        setCurrentPage(page);
    }
    // Sent after current_ has changed, so listeners read the new page. setCurrentPage itself sends
    // nothing, so a page set by code stays silent.
    sendActionsForControlEvents(ControlEventValueChanged);
}

} // namespace ui
