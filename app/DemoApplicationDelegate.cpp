/*
 * Builds the interface from the inside out, screen, navigation controller, then window, and shows
 * the window only once its root is set.
 */
#include "app/DemoApplicationDelegate.h"

bool DemoApplicationDelegate::didFinishLaunching(ui::Application&, const ui::LaunchOptions&) {
    screen_ = std::make_shared<DemoScreen>();
    navigation_ = ui::NavigationController::create(screen_);
    window_ = ui::Window::create();
    window_->setBackgroundColor(gfx::Color::whiteColor());
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
    return true;
}
