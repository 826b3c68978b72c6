#pragma once
// Headless UI with the application's skins: the platform UI fixture (manual clock, fresh application,
// injected touches), a fresh skin manager per test and a visible key window to put widgets in.

#include "KLBaseLibs/KLBundle.h"
#include "core/Skin/KCResManager.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TempDir.h"

#include "platform/ui/Window.h"

#include <memory>

namespace testsupport {

class WidgetsTest : public UiTest {
protected:
    WidgetsTest() {
        // The skins of the source tree, wherever the test runs from.
        KLBundle::setResourcePath(sourcePath("resources"));
        window = showKeyWindow();
    }
    ~WidgetsTest() override { window.reset(); }

    static std::shared_ptr<KCResManager> skin() { return KCResManager::sharedInstance(); }

    // The middle of a view, in screen points.
    static gfx::Point middleOf(const ui::View& view) {
        const gfx::Rect r = view.convertRectTo(view.bounds(), nullptr);
        return {r.midX(), r.midY()};
    }

    std::shared_ptr<ui::Window> window;
};

} // namespace testsupport
