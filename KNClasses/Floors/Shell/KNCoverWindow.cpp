/*
 * create() configures the window and adds the black view, which coverView() builds on first call;
 * setCoverAlpha() uses the same accessor, so both work on one instance.
 */
#include "KNClasses/Floors/Shell/KNCoverWindow.h"

#include "platform/gfx/Screen.h"

KNCoverWindow::KNCoverWindow(const gfx::Rect& frame) : ui::Window(frame) {}

std::shared_ptr<KNCoverWindow> KNCoverWindow::create(const gfx::Rect& frame) {
    auto window = std::make_shared<KNCoverWindow>(frame);
    window->setWindowLevel(ui::kWindowLevelStatusBar);
    window->setBackgroundColor(gfx::Color::clearColor());
    // Without this the window, lying above the content, would take touches meant for the screens
    // below.
    window->setUserInteractionEnabled(false);
    window->setHidden(false);
    window->addSubview(window->coverView());
    return window;
}

const std::shared_ptr<ui::View>& KNCoverWindow::coverView() {
    if (!coverView_) {
        coverView_ = std::make_shared<ui::View>(gfx::Screen::bounds());
        coverView_->setBackgroundColor(gfx::Color::blackColor());
        coverView_->setAlpha(0);
    }
    return coverView_;
}

void KNCoverWindow::setCoverAlpha(double alpha) {
    coverView()->setAlpha(alpha);
}
