/*
 * Shares ownership of the window, the navigation controller and the screen, so each lives at least
 * as long as the delegate does.
 */
#pragma once
// Launches the demo: one window whose root is a navigation controller holding the DemoScreen.

#include "app/DemoScreen.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

class DemoApplicationDelegate : public ui::ApplicationDelegate {
public:
    bool didFinishLaunching(ui::Application& application, const ui::LaunchOptions& options) override;

    // Null until didFinishLaunching has run, as are the two accessors below.
    std::shared_ptr<ui::Window> window() const { return window_; }
    std::shared_ptr<ui::NavigationController> navigation() const { return navigation_; }
    std::shared_ptr<DemoScreen> screen() const { return screen_; }

private:
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::NavigationController> navigation_;
    std::shared_ptr<DemoScreen> screen_;
};
