#pragma once
// The publisher headless against the stand-in server: the skinned UI fixture (manual clock, key window), a
// started server the configuration points at, Wi-Fi, a launched application delegate (its modal stack shows
// the publisher), 王小明 signed in, a fresh send queue, heads-up messages recorded, and no publishing defaults.

#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"

#include "KLBaseLibs/KLRecordingAlertPresenter.h"
#include "server/StandInServer.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "platform/base/Value.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace publishtest {

inline constexpr int64_t kXiaoming = 200000001;

class PublisherTest : public testsupport::ScreensTest {
protected:
    PublisherTest();
    ~PublisherTest() override;
    void SetUp() override;

    // A publisher of the type with the information, shown on the delegate's modal stack.
    std::shared_ptr<KNPublisherViewController> open(int32_t type, const base::Value& info = base::Value());
    // Whether the modal stack is empty again.
    bool closed() const;
    // The publisher on top of the delegate's modal stack, inside the navigation controller it is shown in.
    std::shared_ptr<KNPublisherViewController> shownPublisher() const;

    void tap(const ui::View& view);
    void type(const std::string& text);
    // Taps the publisher's send button and lets the queued post reach the server.
    void send(KNPublisherViewController& publisher);
    void settle();
    // Steps the clock a tenth of a second at a time until done holds, at most `seconds` of it, each step once the
    // transfers, the HTTP workers and the worker queues are quiet: a slow download meets no time-out.
    bool within(double seconds, const std::function<bool()>& done);
    // Runs until the server has the call of the method and its answer went back.
    void waitForCall(const std::string& method);
    // The same for at least `count` calls of the method.
    void waitForCalls(const std::string& method, size_t count);

    std::optional<std::string> sent(const std::string& method, const std::string& key) const;
    size_t callsOf(const std::string& method);
    std::vector<std::string> headsUps() const;
    // The alerts on the dimming window: their title texts, newest last.
    std::vector<std::string> alertTitles() const;
    // Presses the button of the newest alert with that tag (1: the first button) and lets it slide away.
    void pressAlertButton(int tag);

    server::StandInServer server;
    std::shared_ptr<KLRecordingAlertPresenter> shown = std::make_shared<KLRecordingAlertPresenter>();
};

} // namespace publishtest
