#pragma once
// Base of the UI layer's tests: the run-loop fixture (manual clock, empty main loop, a fresh Inactive
// application state) plus a fresh ui::Application (no delegate, windows, touches or first responder), the
// default 320 x 568 screen at scale 2, animations on, and the device stand-ins reset.

#include "platform/ui/Application.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Window.h"
#include "tests/support/RunLoopFixture.h"

#include <memory>

namespace testsupport {

class UiTest : public RunLoopFixture {
protected:
    UiTest();
    ~UiTest() override;

    ui::Application& app() { return ui::Application::sharedInstance(); }
    ui::EventInjector& input() { return input_; }
    // A visible key window at the normal level filling the screen, with a white background.
    std::shared_ptr<ui::Window> showKeyWindow();

private:
    ui::EventInjector input_;
};

} // namespace testsupport
