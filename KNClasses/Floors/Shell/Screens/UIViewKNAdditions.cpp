/*
 * Reads and moves a view by its edges, centre and size, and adds up frames along the superview
 * chain to place it in its window or in an ancestor. Most setters go through changeFrame, which
 * reads the whole frame, alters one part and writes it back once; the centre setters use the
 * view's centre instead. The position sums share one walk up the ancestors, and only the screen
 * sums take scroll offsets into account.
 */
#include "KNClasses/Floors/Shell/Screens/UIViewKNAdditions.h"

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace {

// Works on a copy of the frame, so the view sees a single setFrame with the finished rectangle.
void changeFrame(ui::View& view, auto&& change) {
    gfx::Rect frame = view.frame();
    change(frame);
    view.setFrame(frame);
}

// The view, then each ancestor up to (not including) `stop`, or to the root.
template <class F> void forEachUpTo(const ui::View& view, const ui::View* stop, F&& f) {
    // Owns the ancestor being visited, since superview() hands out a shared pointer and `current`
    // is only a raw one. The next superview is fetched before the old holder is released.
    ui::ViewPtr holder;
    for (const ui::View* current = &view; current && current != stop; current = holder.get()) {
        f(*current);
        holder = current->superview();
    }
}

// A view at x 10 in a scroll view at x 20 that is scrolled by 50, under a root at 0, gives 10 + 20
// - 50 = -20: it lies left of the window's edge.
double screenSum(const ui::View& view, bool horizontal) {
    double sum = 0;
    forEachUpTo(view, nullptr, [&](const ui::View& v) {
        sum += horizontal ? v.frame().x() : v.frame().y();
        if (const auto* scroll = dynamic_cast<const ui::ScrollView*>(&v)) {
            sum -= horizontal ? scroll->contentOffset().x : scroll->contentOffset().y;
        }
    });
    return sum;
}

} // namespace

double UIViewKNAdditions::left(const ui::View& view) {
    return view.frame().x();
}
void UIViewKNAdditions::setLeft(ui::View& view, double x) {
    changeFrame(view, [&](gfx::Rect& f) { f.origin.x = x; });
}
double UIViewKNAdditions::top(const ui::View& view) {
    return view.frame().y();
}
void UIViewKNAdditions::setTop(ui::View& view, double y) {
    changeFrame(view, [&](gfx::Rect& f) { f.origin.y = y; });
}
double UIViewKNAdditions::right(const ui::View& view) {
    return view.frame().x() + view.frame().width();
}
// Uses the present width, so set the width first: with width 100, a right edge of 320 puts x at
// 220. A later setWidth keeps x and moves the right edge.
void UIViewKNAdditions::setRight(ui::View& view, double right) {
    changeFrame(view, [&](gfx::Rect& f) { f.origin.x = right - f.width(); });
}
double UIViewKNAdditions::bottom(const ui::View& view) {
    return view.frame().y() + view.frame().height();
}
// Depends on the present height in the same way: with height 50, a bottom of 480 puts y at 430.
void UIViewKNAdditions::setBottom(ui::View& view, double bottom) {
    changeFrame(view, [&](gfx::Rect& f) { f.origin.y = bottom - f.height(); });
}
double UIViewKNAdditions::centerX(const ui::View& view) {
    return view.center().x;
}
void UIViewKNAdditions::setCenterX(ui::View& view, double centerX) {
    view.setCenter({centerX, view.center().y});
}
double UIViewKNAdditions::centerY(const ui::View& view) {
    return view.center().y;
}
void UIViewKNAdditions::setCenterY(ui::View& view, double centerY) {
    view.setCenter({view.center().x, centerY});
}
double UIViewKNAdditions::width(const ui::View& view) {
    return view.frame().width();
}
void UIViewKNAdditions::setWidth(ui::View& view, double width) {
    changeFrame(view, [&](gfx::Rect& f) { f.size.width = width; });
}
double UIViewKNAdditions::height(const ui::View& view) {
    return view.frame().height();
}
void UIViewKNAdditions::setHeight(ui::View& view, double height) {
    changeFrame(view, [&](gfx::Rect& f) { f.size.height = height; });
}
gfx::Point UIViewKNAdditions::origin(const ui::View& view) {
    return view.frame().origin;
}
void UIViewKNAdditions::setOrigin(ui::View& view, gfx::Point origin) {
    changeFrame(view, [&](gfx::Rect& f) { f.origin = origin; });
}
gfx::Size UIViewKNAdditions::size(const ui::View& view) {
    return view.frame().size;
}
void UIViewKNAdditions::setSize(ui::View& view, gfx::Size size) {
    changeFrame(view, [&](gfx::Rect& f) { f.size = size; });
}

double UIViewKNAdditions::screenViewX(const ui::View& view) {
    return screenSum(view, true);
}
double UIViewKNAdditions::screenViewY(const ui::View& view) {
    return screenSum(view, false);
}

gfx::Rect UIViewKNAdditions::screenFrame(const ui::View& view) {
    return {screenViewX(view), screenViewY(view), width(view), height(view)};
}

// Scroll offsets are not taken off here, unlike in screenViewX and screenViewY. A view at (5, 5)
// in a parent at (10, 20) directly inside `ancestor` gives (15, 25).
gfx::Point UIViewKNAdditions::offsetFromView(const ui::View& view, const ui::View* ancestor) {
    gfx::Point sum;
    forEachUpTo(view, ancestor, [&](const ui::View& v) {
        sum.x += v.frame().x();
        sum.y += v.frame().y();
    });
    return sum;
}

// The subview list is asked for again on every round because each removal changes it; an iterator
// kept across removals could dangle.
void UIViewKNAdditions::removeAllSubviews(ui::View& view) {
    while (!view.subviews().empty()) {
        // Keep the subview alive through its own removal.
        const ui::ViewPtr last = view.subviews().back();
        last->removeFromSuperview();
    }
}
