#pragma once
// Hybrid pages against the web view's stand-in host: the host's address joins the product's hosts (so its
// pages get the common query and may use the bridge), with the URL templates of the application's default
// host; the page cache has a folder of its own; the plug-in table is the bundle's plus the test's.

#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"
#include "tests/platform/web/WebHost.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/TesselBaseViewController.h"

#include "platform/base/Value.h"

#include <functional>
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
    // The stand-in's address under a host name that is not the product's ("localhost").
    std::string foreignUrl(const std::string& path) const;
    // A foreign page at the path that tries to drive the bridge: it answers the queue read with one "echo"
    // command of the service, records every callback in `answers`, asks for a flush, and keeps its load open
    // with a script that never arrives, so that the page it replaced still looks current to its screen.
    void serveHostilePage(const std::string& path, const std::string& service);
    // A page of the product's host whose last line is a link to the address.
    void serveLinkPage(const std::string& path, const std::string& target);
    // Taps the last link of the web view's page.
    void tapLastLine(web::WebView& webView);
    // Moves the clock half a second at a time until done holds, at most `seconds` of it, and only once the
    // transfers and workers of the moment are over: a page the stand-in serves slowly on a loaded machine is
    // waited for rather than timed out by a clock run ahead of it.
    bool loadedWithin(double seconds, const std::function<bool()>& done);
    // The loop's work of the moment, and before it the bridge's: a page's commands reach the client when its
    // navigation to the bridge's scheme does, in the engine's time, so this waits until every page in the
    // window or under another screen of the navigation has had its queue taken and the engine has told everything.
    int runUntilIdle();

    webtest::WebHost host;
    std::shared_ptr<KNNavigationController> navigation;

private:
    base::Value savedPlugins_;
    std::vector<std::string> savedHosts_;
    std::optional<std::string> savedDefaultHost_;
    base::Value savedMap_;
};

} // namespace testsupport
