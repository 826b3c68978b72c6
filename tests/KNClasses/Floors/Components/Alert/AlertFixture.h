#pragma once
// The panels of the dimming window, headless: a manual clock, a fresh application with a visible main window,
// the skins of the source tree, the fixed-metrics face (so button titles measure by hand: a CJK character is
// one em, a Latin one half) and a fresh dimming window for every test.

#include "KNClasses/Floors/Components/Alert/BlockBackground.h"

#include "core/Skin/KCResManager.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Window.h"
#include "tests/support/RunLoopFixture.h"

#include <memory>

namespace testsupport {

class AlertTest : public RunLoopFixture {
protected:
    AlertTest() {
        gfx::Screen::reset();
        mainWindow = ui::Window::create();
        mainWindow->setBackgroundColor(gfx::Color::whiteColor());
        mainWindow->makeKeyAndVisible();
    }
    ~AlertTest() override { gfx::Screen::reset(); }

    std::shared_ptr<BlockBackground> dimming() { return BlockBackground::sharedInstance(); }

    // The middle of a view, in screen points.
    static gfx::Point middleOf(const ui::View& view) {
        const gfx::Rect r = view.convertRectTo(view.bounds(), nullptr);
        return {r.midX(), r.midY()};
    }
    void tap(const ui::View& view) { input.tap(middleOf(view)); }

    gfx::FontRegistry::FixedFaceScope fixedFace;
    ui::EventInjector input;
    std::shared_ptr<ui::Window> mainWindow;
};

} // namespace testsupport
