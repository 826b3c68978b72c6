/*
 * Translates raw touches into begin, end and cancel calls on a weakly held delegate, and once that
 * is gone the delegate calls are simply skipped.
 */
#include "KNClasses/Floors/Main/KNCatalogHeaderView.h"

#include "platform/ui/Touch.h"

void KNCatalogHeaderView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    KNView::touchesBegan(touches, event);
    if (const auto delegate = headDelegate()) {
        delegate->touchBeginWithHeaderView(*this);
    }
}

void KNCatalogHeaderView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    KNView::touchesEnded(touches, event);
    // An empty touch set becomes the point (0, 0), which the strict comparisons below count as
    // outside. In a 100 x 40 view, (99, 20) is inside and (100, 20) is not.
    const gfx::Point location = touches.empty() ? gfx::Point{0, 0} : touches.front()->locationInView(this);
    if (const auto delegate = headDelegate()) {
        const gfx::Size size = bounds().size;
        const bool inside = location.y > 0 && location.y < size.height && location.x > 0 && location.x < size.width;
        delegate->touchEndWithHeaderView(*this, inside);
    }
}

void KNCatalogHeaderView::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
    (void)touches;
    (void)event;
    if (const auto delegate = headDelegate()) {
        delegate->touchCancelWithHeaderView(*this);
    }
}
