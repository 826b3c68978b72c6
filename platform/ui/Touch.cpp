/*
 * Stores a finger's current and previous place in window coordinates and converts them only when
 * asked, so the answer follows the view's geometry at the time of the call.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/Window.h"

namespace ui {

Touch::Touch(const Private&, int finger, std::shared_ptr<Window> window, std::shared_ptr<View> view,
             gfx::Point windowLocation, double timestamp, int tapCount)
    : finger_(finger), window_(window), view_(view), location_(windowLocation), previousLocation_(windowLocation),
      timestamp_(timestamp), tapCount_(tapCount) {}

gfx::Point Touch::convert(gfx::Point windowPoint, const View* view) const {
    const auto window = window_.lock();
    // Without a view, or once the window is gone, the point comes back unchanged, in window
    // coordinates.
    if (!view || !window) {
        return windowPoint;
    }
    if (view->isDescendantOfView(window.get())) {
        return view->convertPointFrom(windowPoint, window.get());
    }
    // A view elsewhere: through the screen.
    const gfx::Point screen = window->transformToScreen().apply(windowPoint);
    // The view's transform leads out to the screen, so its inverse is needed to come back in.
    return view->transformToScreen().inverted().apply(screen);
}

gfx::Point Touch::locationInView(const View* view) const {
    return convert(location_, view);
}

gfx::Point Touch::previousLocationInView(const View* view) const {
    return convert(previousLocation_, view);
}

} // namespace ui
