#pragma once
// The headless UI fixture with the client's skins: the checkout's resources as the application bundle, a
// fresh skin manager (light skin), the statistics recorder emptied with sampling on, and a key window.

#include "tests/platform/ui/UiFixture.h"

#include "tests/support/TempDir.h"

#include "platform/ui/View.h"

#include <memory>

class KCResManager;

namespace web {
class WebView;
}

namespace testsupport {

class ScreensTest : public UiTest {
protected:
    ScreensTest();
    ~ScreensTest() override;

    std::shared_ptr<KCResManager> skin();
    // Changes the skin and lets the delayed restyling run.
    void changeSkin(int type);
    // Page views recorded so far ("pageDispatch" records' first extra), after the global queue drained.
    std::vector<std::string> recordedPages();
    // Writes the window (or a view) under the test's build folder, for a look by eye.
    void writePicture(const ui::View& view, const std::string& name);
    // Taps the page's first element of the selector where the page laid it out.
    void tapInPage(web::WebView& page, const std::string& selector);
    // Taps the page's field and types the text into it as a person does, through the keyboard.
    void typeInPage(web::WebView& page, const std::string& selector, const std::string& text);

    TempDir dir;
    std::shared_ptr<ui::Window> window;
};

} // namespace testsupport
