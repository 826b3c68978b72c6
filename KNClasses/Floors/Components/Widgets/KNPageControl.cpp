/*
 * Draws a centred row of dots and maps a touch back to a page with the same spacing. Both setters
 * pass the page through one clamp and ask for a redraw; only a touch tells the delegate. Set the
 * page count before the current page, since a page chosen while the count is 0 is lost.
 */
#include "KNClasses/Floors/Components/Widgets/KNPageControl.h"

#include "platform/gfx/Context.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTapSlop = 5; // above and below the dots' centre line

} // namespace

KNPageControl::KNPageControl(const gfx::Rect& frame) : KNView(frame) {
    setBackgroundColor(gfx::Color::clearColor());
}

KNPageControl::~KNPageControl() = default;

// The upper bound is applied last, so no pages gives -1. With 3 pages, 5 becomes 2 and -1 becomes
// 0, so the first page is chosen when pages first appear.
int32_t KNPageControl::clamped(int32_t page) const {
    return std::min(std::max(page, 0), numberOfPages_ - 1);
}

void KNPageControl::setNumberOfPages(int32_t pages) {
    numberOfPages_ = std::max(pages, 0);
    currentPage_ = clamped(currentPage_);
    setNeedsDisplay();
}

void KNPageControl::setCurrentPage(int32_t page) {
    currentPage_ = clamped(page);
    setNeedsDisplay();
}

void KNPageControl::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    (void)rect;
    const int32_t n = numberOfPages_;
    if (n < 1) {
        return;
    }
    const gfx::Rect b = bounds();
    // Half the row's width left of the middle: 3 dots and 2 gaps take 25, so in a width of 100 the
    // dots start at 37.5, 47.5 and 57.5.
    const double firstX = b.midX() - (kDotDiameter * n + (kDotSpacing - kDotDiameter) * (n - 1)) / 2;
    const double y = b.midY() - kDotDiameter / 2;
    gfx::Context::StateGuard guard(context);
    context.setShouldAntialias(true);
    for (int32_t page = 0; page < n; ++page) {
        context.setFillColor(page == currentPage_ ? dotColorCurrentPage_ : dotColorOtherPage_);
        context.fillEllipseInRect({firstX + kDotSpacing * page, y, kDotDiameter, kDotDiameter});
    }
}

void KNPageControl::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    (void)event;
    auto delegate = delegate_.lock();
    if (!delegate) {
        return;
    }
    const gfx::Point point = touches.front()->locationInView(this);
    const gfx::Rect b = bounds();
    // Distance from the left edge of the first dot's 10-point slot, which reaches 2.5 past the dot
    // on both sides. With 3 pages in a width of 100, slots cover 35 to 65, and a touch at 52 gives
    // 17, page 1.
    const double a = kDotDiameter * numberOfPages_ + point.x - b.midX();
    if (a < 0 || a > kDotSpacing * numberOfPages_ || point.y < b.midY() - kTapSlop || point.y > b.midY() + kTapSlop) {
        return;
    }
    // A tap on the right edge gives n, which the clamp turns into the last page.
    setCurrentPage(static_cast<int32_t>(std::floor(a / kDotSpacing)));
    delegate->pageControlPageDidChange(*this);
}
