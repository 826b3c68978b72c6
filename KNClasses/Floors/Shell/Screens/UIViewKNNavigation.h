#pragma once
// Finds the screen that a view belongs to, for views that must reach their screen (statistics, navigation)
// without being handed it.

#include <memory>

namespace ui {
class NavigationController;
class View;
class ViewController;
} // namespace ui

struct UIViewKNNavigation {
    // The controller of the first ancestor (starting at the superview) that is a screen's view. The view's own
    // controller is not looked at: asked with a screen's root view, this finds the screen that contains it.
    static std::shared_ptr<ui::ViewController> viewController(const ui::View& view);
    // The navigation controller of that screen, or nullptr.
    static std::shared_ptr<ui::NavigationController> navigationController(const ui::View& view);
};
