#pragma once
// The brightness cover: a window above all content at the status-bar level that takes no touches and holds
// one black view over the whole screen. The settings screen's brightness slider sets that view's alpha, so the
// cover darkens the display. The application delegate makes it at launch and keeps it for the process.
//
// Main thread only.

#include "platform/ui/Window.h"

#include <memory>

class KNCoverWindow : public ui::Window {
public:
    // Shown at once (not hidden), transparent to touches; its cover view is made on first use.
    static std::shared_ptr<KNCoverWindow> create(const gfx::Rect& frame);
    explicit KNCoverWindow(const gfx::Rect& frame);

    // Black, alpha 0 until setCoverAlpha; it spans the whole screen, not just the window's frame.
    const std::shared_ptr<ui::View>& coverView();
    void setCoverAlpha(double alpha);

private:
    std::shared_ptr<ui::View> coverView_;
};
