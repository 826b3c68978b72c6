/*
 * Draws one-point borders on a view's layer, in a given colour or a random one, for one view or a
 * whole tree.
 */
#include "KNClasses/Floors/Shell/Screens/UIViewMarkBorderWithRandomColor.h"

#include "platform/ui/View.h"

#include <random>

void UIViewMarkBorderWithRandomColor::markBorderWithColor(ui::View& view, const gfx::Color& color) {
    view.layer()->setBorderColor(color);
    view.layer()->setBorderWidth(1);
}

void UIViewMarkBorderWithRandomColor::markBorderWithRandomColor(ui::View& view) {
    // A debugging aid: a fresh seed for each view costs nothing that matters.
    std::minstd_rand random{std::random_device{}()};
    // The remainder is 0 to 254, so a channel runs from 0 to 254/255, just under 1.
    const auto channel = [&random] { return double(random() % 255) / 255.0; };
    // Drawn in separate statements because the order in which call arguments are evaluated is not
    // fixed.
    const double red = channel();
    const double green = channel();
    const double blue = channel();
    markBorderWithColor(view, gfx::Color::rgba(red, green, blue));
}

void UIViewMarkBorderWithRandomColor::markBorderWithRandomColorRecursive(ui::View& view) {
    markBorderWithRandomColor(view);
    for (const auto& subview : view.subviews()) {
        markBorderWithRandomColorRecursive(*subview);
    }
}
