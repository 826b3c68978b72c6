/*
 * Ties a window to the application's window list, to its root controller and to screen
 * coordinates. Showing, hiding and, on a visible window, swapping the root controller put the
 * actual change between beginAppearanceTransition and endAppearanceTransition, so a controller
 * hears "will" before it and "did" after it. A root set while the window is hidden has its view
 * loaded and placed without appearance calls; those follow when setHidden(false) runs. The root
 * view's frame comes from rootViewArea(), at placement and again on each status bar notice.
 */
#include "platform/ui/Window.h"

#include "platform/base/MainThread.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Event.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ViewController.h"

namespace ui {

// With the window as object when it is already owned (a window shown from its constructor is not yet).
void Window::postNotice(std::string_view name) {
    auto shared = std::static_pointer_cast<Window>(weak_from_this().lock());
    base::NotificationCenter::defaultCenter().post(shared ? base::Notification(std::string(name), shared)
                                                          : base::Notification(std::string(name)));
}

std::shared_ptr<Window> Window::create() {
    return create(gfx::Screen::bounds());
}

std::shared_ptr<Window> Window::create(const gfx::Rect& frame) {
    return std::make_shared<Window>(frame);
}

Window::Window(const gfx::Rect& frame) : View(frame) {
    // Set on the layer directly, not through setHidden, so a new window starts hidden without
    // appearance calls, a notice or a word to the application.
    layer()->setHidden(true);
    setOpaque(false);
    Application::sharedInstance().addWindow(this);
    // The token is the window's own, so the observer goes with it.
    statusBarObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kApplicationDidChangeStatusBarFrameNotification, [this](const base::Notification&) {
            // The loaded check comes first because view() would otherwise load the view just to
            // resize it. A view that now sits in another superview keeps its frame.
            if (rootViewController_ && rootViewController_->isViewLoaded() &&
                rootViewController_->view()->superview().get() == this) {
                rootViewController_->view()->setFrame(rootViewArea());
            }
        });
}

Window::~Window() {
    // The application was given a plain pointer in the constructor, so it has to be withdrawn
    // before the object is gone.
    Application::sharedInstance().removeWindow(this);
}

void Window::setWindowLevel(WindowLevel level) {
    level_ = level;
}

void Window::makeKeyAndVisible() {
    // Key first: when setHidden runs the root controller's appearance calls, the window has
    // already been handed the key role.
    makeKeyWindow();
    setHidden(false);
}

void Window::makeKeyWindow() {
    base::assertMainThread();
    Application::sharedInstance().setKeyWindow(this);
}

bool Window::isKeyWindow() const {
    return Application::sharedInstance().keyWindow_ == this;
}

void Window::setHidden(bool hidden) {
    base::assertMainThread();
    if (hidden == isHidden()) {
        return;
    }
    // A strong copy, so the controller that got the begin call also gets the end call, even if a
    // callback swaps the root in between.
    const auto root = rootViewController_;
    if (root) {
        root->beginAppearanceTransition(!hidden, false);
    }
    View::setHidden(hidden);
    if (hidden) {
        Application::sharedInstance().windowDidBecomeHidden(*this);
    } else {
        Application::sharedInstance().windowDidBecomeVisible(*this);
    }
    if (root) {
        root->endAppearanceTransition();
    }
    // Posted last, when the flag, the application and the root controller have all been brought up
    // to date.
    postNotice(hidden ? kWindowDidBecomeHiddenNotification : kWindowDidBecomeVisibleNotification);
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    base::assertMainThread();
    if (controller == rootViewController_) {
        return;
    }
    const bool visible = !isHidden();
    // The copy keeps the old controller alive past the reset below, until its end call has run.
    if (const auto old = rootViewController_) {
        if (visible) {
            old->beginAppearanceTransition(false, false);
        }
        if (old->isViewLoaded() && old->view()->superview().get() == this) {
            old->view()->removeFromSuperview();
        }
        rootViewController_.reset();
        if (visible) {
            old->endAppearanceTransition();
        }
    }
    rootViewController_ = std::move(controller);
    if (!rootViewController_) {
        return;
    }
    // Loads the view if needed, before the controller is told that it will appear.
    const auto& view = rootViewController_->view();
    if (visible) {
        rootViewController_->beginAppearanceTransition(true, false);
    }
    view->setFrame(rootViewArea());
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    addSubview(view);
    if (visible) {
        rootViewController_->endAppearanceTransition();
    }
}

gfx::Rect Window::rootViewArea() const {
    gfx::Rect area = gfx::Screen::bounds();
    const gfx::Rect bar = Application::sharedInstance().statusBarFrame();
    if (!bar.isEmpty()) {
        // With a 320 x 480 screen and a bar of (0, 0, 320, 20) the area becomes (0, 20, 320, 460).
        area = {area.x(), bar.maxY(), area.width(), area.height() - bar.maxY()};
    }
    area = convertRectFromWindow(area, nullptr).intersection(bounds());
    // A window that lies wholly outside that area has no overlap with it, so its root view takes
    // the full bounds.
    return area.isNull() ? bounds() : area;
}

void Window::sendEvent(const Event& event) {
    if (event.type() != EventType::Touches) {
        return;
    }
    // Gesture recognisers see the touches first and decide what the views get: now, later or not at all.
    GestureRecognizer::routeTouchEvent(event, *this);
}

gfx::Point Window::convertPointToWindow(gfx::Point point, const Window* window) const {
    // Both point conversions go through the screen: out by this window's transform, in by the
    // inverse of the other's. Between windows placed at (0, 20) and (10, 50), the point (5, 5) is
    // (5, 25) on the screen and (-5, -25) in the second.
    const gfx::Point screen = transformToScreen().apply(point);
    return window ? window->transformToScreen().inverted().apply(screen) : screen;
}

gfx::Point Window::convertPointFromWindow(gfx::Point point, const Window* window) const {
    const gfx::Point screen = window ? window->transformToScreen().apply(point) : point;
    return transformToScreen().inverted().apply(screen);
}

gfx::Rect Window::convertRectToWindow(const gfx::Rect& rect, const Window* window) const {
    gfx::AffineTransform t = transformToScreen();
    if (window) {
        // Order matters: this window to the screen first, then the screen to the other window.
        // Joining the two means the rectangle is transformed once.
        t = t.concat(window->transformToScreen().inverted());
    }
    return t.apply(rect);
}

gfx::Rect Window::convertRectFromWindow(const gfx::Rect& rect, const Window* window) const {
    gfx::AffineTransform t = window ? window->transformToScreen() : gfx::AffineTransform();
    t = t.concat(transformToScreen().inverted());
    return t.apply(rect);
}

} // namespace ui
