#pragma once
// Coloured borders for seeing where views lie while laying a screen out.

#include "platform/gfx/Color.h"

namespace ui {
class View;
}

struct UIViewMarkBorderWithRandomColor {
    // A one-point border of the colour.
    static void markBorderWithColor(ui::View& view, const gfx::Color& color);
    // The same in a random opaque colour.
    static void markBorderWithRandomColor(ui::View& view);
    // The view, then every subview, recursively, each in its own colour.
    static void markBorderWithRandomColorRecursive(ui::View& view);
};
