#pragma once
// A top-level view that sits on the screen. Windows are stacked by level (normal, status bar, alert, or any
// number between), and among equal levels by the order they were last made visible. One visible window is
// the key window: it gets typed text and shakes through its first responder.
//
// A window is hidden when it is made; makeKeyAndVisible() shows it. Touches are offered to the visible windows
// from the top level down; a window (or its subviews) that answers no view to the hit test lets the touch
// through to the windows below, which is how a touch-transparent overlay is made.
//
// The application keeps no strong reference to a window: whoever shows it keeps it.
//
// Main thread only.

#include "platform/base/NotificationCenter.h"
#include "platform/ui/View.h"

#include <string_view>

namespace ui {

class ViewController;

using WindowLevel = double;
inline constexpr WindowLevel kWindowLevelNormal = 0.0;
inline constexpr WindowLevel kWindowLevelStatusBar = 1000.0;
inline constexpr WindowLevel kWindowLevelAlert = 2000.0;

// Posted on the default centre with the window as object (a std::shared_ptr<Window>).
inline constexpr std::string_view kWindowDidBecomeVisibleNotification = "WindowDidBecomeVisibleNotification";
inline constexpr std::string_view kWindowDidBecomeHiddenNotification = "WindowDidBecomeHiddenNotification";
inline constexpr std::string_view kWindowDidBecomeKeyNotification = "WindowDidBecomeKeyNotification";
inline constexpr std::string_view kWindowDidResignKeyNotification = "WindowDidResignKeyNotification";

class Window : public View {
public:
    // Screen bounds by default.
    static std::shared_ptr<Window> create();
    static std::shared_ptr<Window> create(const gfx::Rect& frame);
    explicit Window(const gfx::Rect& frame);
    ~Window() override;

    WindowLevel windowLevel() const { return level_; }
    void setWindowLevel(WindowLevel level);

    // Shows the window (on top of its level) and makes it key.
    void makeKeyAndVisible();
    // Makes it the key window (it need not be visible yet).
    void makeKeyWindow();
    bool isKeyWindow() const;
    // Hooks when the key role arrives and leaves; the defaults do nothing.
    virtual void becomeKeyWindow() {}
    virtual void resignKeyWindow() {}

    void setHidden(bool hidden) override;

    // The controller whose view fills the window (below the status bar when it shows, and again whenever the
    // bar shows, hides or turns).
    std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // Hands a touch event to the views whose touches it carries. Gesture recognisers and control tracking
    // hang on this path.
    virtual void sendEvent(const Event& event);

    // Window coordinates to another window's (nullptr: the screen), and back.
    gfx::Point convertPointToWindow(gfx::Point point, const Window* window) const;
    gfx::Point convertPointFromWindow(gfx::Point point, const Window* window) const;
    gfx::Rect convertRectToWindow(const gfx::Rect& rect, const Window* window) const;
    gfx::Rect convertRectFromWindow(const gfx::Rect& rect, const Window* window) const;

    // The window ends the responder chain.
    std::shared_ptr<Responder> nextResponder() const override { return nullptr; }

    // Order of the last time it became visible; higher is nearer the top among equal levels.
    uint64_t orderStamp() const { return orderStamp_; }

private:
    friend class Application;

    void postNotice(std::string_view name);
    // The root view's frame: the screen below the status bar, in this window's coordinates.
    gfx::Rect rootViewArea() const;

    WindowLevel level_ = kWindowLevelNormal;
    uint64_t orderStamp_ = 0;
    std::shared_ptr<ViewController> rootViewController_;
    base::ObserverToken statusBarObserver_;
};

} // namespace ui
