/*
 * Plays a device rotation through the screen that topScreen finds. rotateTo first asks that screen
 * for permission, then tells it of the turn, changes the status bar, frames and stored
 * orientations, and tells it again when the layout is done. The order matters, because the hooks
 * read the state that the steps before them left.
 */
#include "platform/ui/DeviceRotation.h"

#include "platform/base/MainThread.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace ui {

std::shared_ptr<ViewController> DeviceRotation::topScreen() {
    const auto window = Application::sharedInstance().keyWindow();
    std::shared_ptr<ViewController> screen = window ? window->rootViewController() : nullptr;
    while (screen) {
        // A presented screen covers its presenter, so it is followed first. A navigation
        // controller without a top screen ends the walk as the answer itself.
        if (auto presented = screen->presentedViewController()) {
            screen = std::move(presented);
        } else if (auto navigation = std::dynamic_pointer_cast<NavigationController>(screen);
                   navigation && navigation->topViewController()) {
            screen = navigation->topViewController();
        } else {
            break;
        }
    }
    return screen;
}

bool DeviceRotation::rotateTo(InterfaceOrientation orientation) {
    base::assertMainThread();
    const auto screen = topScreen();
    // One bit per orientation: the value 3 tests the bit 8.
    const unsigned mask = 1u << static_cast<int>(orientation);
    if (!screen || !screen->shouldAutorotate() || (screen->supportedInterfaceOrientations() & mask) == 0) {
        return false;
    }
    Application& application = Application::sharedInstance();
    const InterfaceOrientation from = application.statusBarOrientation();
    // Already there, so no hooks run.
    if (from == orientation) {
        return true;
    }
    screen->willRotateToInterfaceOrientation(orientation, kDuration);
    application.setStatusBarOrientation(orientation, true);
    const bool landscape =
        orientation == InterfaceOrientation::LandscapeLeft || orientation == InterfaceOrientation::LandscapeRight;
    const gfx::Size size = gfx::Screen::size();
    if (const auto window = application.keyWindow()) {
        // Landscape swaps the sides: 320 by 480 becomes 480 by 320.
        window->setFrame(landscape ? gfx::Rect(0, 0, size.height, size.width)
                                   : gfx::Rect(0, 0, size.width, size.height));
        if (const auto root = window->rootViewController()) {
            root->view()->setFrame(window->bounds());
        }
    }
    // The containers around the screen take the orientation too, before the animation hook and the
    // layout run.
    for (auto turned = screen; turned; turned = turned->parentViewController()) {
        turned->orientation_ = orientation;
    }
    screen->willAnimateRotationToInterfaceOrientation(orientation, kDuration);
    if (const auto window = application.keyWindow()) {
        window->layoutIfNeeded();
    }
    screen->didRotateFromInterfaceOrientation(from);
    return true;
}

} // namespace ui
