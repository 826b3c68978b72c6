#include "tests/platform/ui/UiFixture.h"

#include "platform/gfx/Screen.h"

namespace testsupport {

UiTest::UiTest() {
    gfx::Screen::reset();
    ui::Application::sharedInstance().resetForTesting();
}

UiTest::~UiTest() {
    ui::Application::sharedInstance().resetForTesting();
    gfx::Screen::reset();
}

std::shared_ptr<ui::Window> UiTest::showKeyWindow() {
    auto window = ui::Window::create();
    window->setBackgroundColor(gfx::Color::whiteColor());
    window->makeKeyAndVisible();
    return window;
}

} // namespace testsupport
