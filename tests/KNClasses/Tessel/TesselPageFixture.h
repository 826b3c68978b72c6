#pragma once
// Hybrid pages against the web view's stand-in host: the host's address joins the product's hosts (so its
// pages get the common query and may use the bridge), with the URL templates of the application's default
// host; the page cache has a folder of its own; the plug-in table is the bundle's plus the test's.

#include "tests/KNClasses/Shell/Screens/ScreensFixture.h"
#include "tests/platform/web/WebHost.h"

#include "KNClasses/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Tessel/TesselBaseViewController.h"

#include "platform/base/Value.h"

#include <memory>
#include <string>

namespace testsupport {

class TesselPageTest : public ScreensTest {
protected:
    TesselPageTest();
    ~TesselPageTest() override;

    // host:port of the stand-in.
    std::string hostName() const;
    // Shows the page in the window under a navigation controller.
    void show(const std::shared_ptr<ui::ViewController>& page);
    // Adds service -> class to the plug-in table.
    void addPlugin(const std::string& service, const std::string& className);

    webtest::WebHost host;
    std::shared_ptr<KNNavigationController> navigation;

private:
    base::Value savedPlugins_;
    std::vector<std::string> savedHosts_;
    std::optional<std::string> savedDefaultHost_;
    base::Value savedMap_;
};

} // namespace testsupport
