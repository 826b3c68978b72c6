#pragma once
// Headless UI with the application's skins, for the table framework and the pull views: a fresh skin
// manager per test and a key window to put views in.

#include "KLBaseLibs/KLBundle.h"
#include "core/Skin/KCResManager.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TempDir.h"

#include "platform/ui/Window.h"

#include <memory>

namespace testsupport {

class TableFixture : public UiTest {
protected:
    TableFixture() {
        KLBundle::setResourcePath(sourcePath("resources"));
        window = showKeyWindow();
    }
    ~TableFixture() override { window.reset(); }

    std::shared_ptr<ui::Window> window;
};

} // namespace testsupport
