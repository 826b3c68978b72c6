#pragma once
// The place screens headless against the stand-in server: the skinned UI fixture (manual clock, key window),
// a started server the configuration points at, Wi-Fi, a launched application delegate, 王小明 signed in and the
// places' screens registered.

#include "KLBaseLibs/KLRecordingAlertPresenter.h"
#include "server/StandInServer.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace placestest {

inline constexpr int64_t kXiaoming = 200000001;
// The demo coordinate, millionths of a degree.
inline constexpr int64_t kLatitude = 39992800;
inline constexpr int64_t kLongitude = 116305500;

class PlacesTest : public testsupport::ScreensTest {
protected:
    PlacesTest();
    ~PlacesTest() override;
    void SetUp() override;
    // Presents the screen on the application delegate's modal stack, sliding up, and lets it settle.
    void present(const std::shared_ptr<ui::ViewController>& screen);
    // The screen on top of the modal stack, out of its navigation wrapper.
    std::shared_ptr<ui::ViewController> topModal() const;
    void tap(const ui::View& view);
    // Runs the loop and the clock a second, then until the requests under way have answered.
    void settle();
    std::optional<std::string> sent(const std::string& method, const std::string& key) const;
    size_t callsOf(const std::string& method) const;

    server::StandInServer server;
    std::shared_ptr<KLRecordingAlertPresenter> shown = std::make_shared<KLRecordingAlertPresenter>();
};

} // namespace placestest
