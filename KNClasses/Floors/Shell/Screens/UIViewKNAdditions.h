#pragma once
// Frame accessors by edge and size that every view and screen of the client lays out with, and the view's
// position in its window. Each setter keeps the rest of the frame.
//
// Not for: coordinates between arbitrary views (ui::View::convertPointTo does that, transforms included);
// these sums follow frames only, as the client's layout code expects.

#include "platform/gfx/Geometry.h"

namespace ui {
class View;
}

struct UIViewKNAdditions {
    static double left(const ui::View& view);
    static void setLeft(ui::View& view, double x);
    static double top(const ui::View& view);
    static void setTop(ui::View& view, double y);
    // x + width; the setter moves x so that the right edge lands on the value.
    static double right(const ui::View& view);
    static void setRight(ui::View& view, double right);
    static double bottom(const ui::View& view);
    static void setBottom(ui::View& view, double bottom);
    static double centerX(const ui::View& view);
    static void setCenterX(ui::View& view, double centerX);
    static double centerY(const ui::View& view);
    static void setCenterY(ui::View& view, double centerY);
    static double width(const ui::View& view);
    static void setWidth(ui::View& view, double width);
    static double height(const ui::View& view);
    static void setHeight(ui::View& view, double height);
    static gfx::Point origin(const ui::View& view);
    static void setOrigin(ui::View& view, gfx::Point origin);
    static gfx::Size size(const ui::View& view);
    static void setSize(ui::View& view, gfx::Size size);

    // The sum of the left (top) edges of the view and every ancestor, less the content offset of each one
    // that is a scroll view (the view itself included): where the view shows in its window.
    static double screenViewX(const ui::View& view);
    static double screenViewY(const ui::View& view);
    static gfx::Rect screenFrame(const ui::View& view);
    // The sums of the left and top edges of the view and its ancestors, stopping before `ancestor`; (0, 0) when
    // `ancestor` is the view; up to the root when it is null or no ancestor.
    static gfx::Point offsetFromView(const ui::View& view, const ui::View* ancestor);
    // Removes the last subview until none is left.
    static void removeAllSubviews(ui::View& view);
};
