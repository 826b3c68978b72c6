#pragma once
// The demo launched on the manual clock, driven through HostLoop::apply as the window drives it.

#include "app/DemoApplicationDelegate.h"
#include "app/HostLoop.h"
#include "tests/support/RunLoopFixture.h"

#include <memory>
#include <string>

namespace apptest {

class DemoTest : public testsupport::RunLoopFixture {
protected:
    DemoTest();
    ~DemoTest() override;

    void touch(ui::TouchPhase phase, gfx::Point location);
    // Down and up 0.05 s later.
    void tap(gfx::Point location);
    void key(HostInput::Kind kind, std::string text = {});
    // The centre of a view, in screen points.
    static gfx::Point centreOf(const ui::View& view);

    HostLoop host{HostOptions{}};
    std::shared_ptr<DemoApplicationDelegate> demo = std::make_shared<DemoApplicationDelegate>();
};

} // namespace apptest
