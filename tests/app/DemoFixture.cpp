/*
 * Launches the demo on a restarted application and a reset screen, and turns touches and keys into
 * HostInput values for host.apply(); the destructor restarts and resets both again, so the next
 * test does not inherit the launched demo.
 */
#include "tests/app/DemoFixture.h"
#include "tests/support/ClientReset.h"

#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"

namespace apptest {

DemoTest::DemoTest() {
    gfx::Screen::reset();
    testsupport::restart<ui::Application>();
    ui::Application::sharedInstance().launch(demo);
}

DemoTest::~DemoTest() {
    testsupport::restart<ui::Application>();
    gfx::Screen::reset();
}

void DemoTest::touch(ui::TouchPhase phase, gfx::Point location) {
    HostInput input;
    input.touch = {0, phase, location};
    host.apply(input);
}

void DemoTest::tap(gfx::Point location) {
    touch(ui::TouchPhase::Began, location);
    advanceBy(0.05);
    touch(ui::TouchPhase::Ended, location);
}

void DemoTest::key(HostInput::Kind kind, std::string text) {
    HostInput input;
    input.kind = kind;
    input.text = std::move(text);
    host.apply(input);
}

gfx::Point DemoTest::centreOf(const ui::View& view) {
    // A view 100 wide and 40 high gives the local point (50, 20) before conversion.
    return view.convertPointTo({view.bounds().width() / 2, view.bounds().height() / 2}, nullptr);
}

} // namespace apptest
