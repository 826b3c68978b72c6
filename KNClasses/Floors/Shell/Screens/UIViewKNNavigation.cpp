/*
 * Climbs the superview chain to the nearest view that has a screen's controller, and from that
 * controller reaches its navigation controller.
 */
#include "KNClasses/Floors/Shell/Screens/UIViewKNNavigation.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

std::shared_ptr<ui::ViewController> UIViewKNNavigation::viewController(const ui::View& view) {
    for (ui::ViewPtr parent = view.superview(); parent; parent = parent->superview()) {
        // An ancestor without a controller fails the cast and the climb goes on; past the root the
        // answer is nullptr.
        if (auto controller = std::dynamic_pointer_cast<ui::ViewController>(parent->viewController())) {
            return controller;
        }
    }
    return nullptr;
}

std::shared_ptr<ui::NavigationController> UIViewKNNavigation::navigationController(const ui::View& view) {
    const auto controller = viewController(view);
    return controller ? controller->navigationController() : nullptr;
}
