/*
 * Gives each UI test a fresh screen and application, and resets both again afterwards in reverse
 * order, so that no window, touch or screen setting leaks into the next test.
 */
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/ClientReset.h"

#include "platform/gfx/Screen.h"

namespace testsupport {

UiTest::UiTest() {
    gfx::Screen::reset();
    testsupport::restart<ui::Application>();
}

UiTest::~UiTest() {
    testsupport::restart<ui::Application>();
    gfx::Screen::reset();
}

std::shared_ptr<ui::Window> UiTest::showKeyWindow() {
    auto window = ui::Window::create();
    window->setBackgroundColor(gfx::Color::whiteColor());
    window->makeKeyAndVisible();
    return window;
}

} // namespace testsupport
