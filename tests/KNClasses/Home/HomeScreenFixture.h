#pragma once
// The native home headless against the stand-in server: the skinned UI fixture (manual clock, key window), a
// started server the configuration points at, Wi-Fi, a launched application delegate, 王小明 signed in, the
// feed's kind cells registered, and the home's menu definitions as the server key-values give them.

#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"

#include "KLBaseLibs/KLRecordingAlertPresenter.h"
#include "server/StandInServer.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "platform/ui/NavigationController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace hometest {

inline constexpr int64_t kXiaoming = 200000001;
inline constexpr int64_t kLina = 200000002;
inline constexpr int64_t kChenjing = 200000005;

class HomeScreenTest : public testsupport::ScreensTest {
protected:
    HomeScreenTest();
    ~HomeScreenTest() override;
    void SetUp() override;

    // The home of the member (the signed-in member's without one) as the root of the window's navigation.
    std::shared_ptr<KNNUserHomeViewController> showHome(std::optional<int64_t> uid);
    // Waits until the home's requested page stopped loading.
    void shownPage(const KNNUserHomeViewController& home);
    void tap(const ui::View& view);
    // Runs the loop and the clock a second, then until the requests under way have answered and settled.
    void settle();
    void answered();
    std::optional<std::string> sent(const std::string& method, const std::string& key) const;
    size_t callsOf(const std::string& method);
    // The last call's parameter read as JSON.
    std::optional<base::Value> sentJson(const std::string& method, const std::string& key) const;
    // The text of the screen's heads-up message, "" without one.
    static std::string hudText(KNBaseViewController& screen);
    // The navigation's top screen as that class, laid out, once the loop has settled.
    template <class Screen> std::shared_ptr<Screen> topScreen() {
        settle();
        auto screen = std::dynamic_pointer_cast<Screen>(root->topViewController());
        if (screen) {
            screen->view()->layoutIfNeeded();
        }
        return screen;
    }
    // Every label and rich text under the view, one per line.
    static std::string textsOf(const ui::ViewPtr& view);

    server::StandInServer server;
    std::shared_ptr<KLRecordingAlertPresenter> shown = std::make_shared<KLRecordingAlertPresenter>();
    std::shared_ptr<ui::NavigationController> root;
};

} // namespace hometest
