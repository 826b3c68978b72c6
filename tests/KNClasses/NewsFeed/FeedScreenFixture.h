#pragma once
// The feed screens headless against the stand-in server: the skinned screens fixture (manual clock, key
// window, source skins), a started server the configuration points at, Wi-Fi, 王小明 signed in on both sides
// with his feed cache, heads-up messages recorded, and no feed defaults left behind.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"

#include "KLBaseLibs/KLRecordingAlertPresenter.h"
#include "server/StandInServer.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace feedtest {

inline constexpr int64_t kXiaoming = 200000001;

class FeedScreenTest : public testsupport::ScreensTest {
protected:
    FeedScreenTest();
    ~FeedScreenTest() override;
    void SetUp() override;

    std::shared_ptr<KNNNewsFeedPersistenceService> store();
    // Shows the screen as the root of a navigation controller in the window and lets it load.
    std::shared_ptr<ui::NavigationController> show(const std::shared_ptr<ui::ViewController>& screen);
    // Runs until the server answered a call of the method (counting from `before` calls) and the answer landed.
    void waitForCall(const std::string& method, size_t before = 0);
    size_t callsOf(const std::string& method) const;
    std::string sent(const std::string& method, const std::string& key) const;
    void settle();

    server::StandInServer server;
    std::shared_ptr<KLRecordingAlertPresenter> shown = std::make_shared<KLRecordingAlertPresenter>();
};

} // namespace feedtest
