#pragma once
// A desktop notification service of the test's own, on a session bus of its own: it starts a dbus-daemon, owns
// org.freedesktop.Notifications there and keeps what it was asked to show, and activates a notification as a
// person's click does (ActionInvoked with the default action, then NotificationClosed). address() is what a
// client's DBUS_SESSION_BUS_ADDRESS names. The service answers on a thread of its own; the observer hears of
// every call it took.

#include "tests/server/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace launchtest {

class NotificationServiceStandIn {
public:
    struct Notice {
        uint32_t id = 0;
        std::string appName;
        std::string summary;
        std::string body;
        std::vector<std::string> actions;
    };

    explicit NotificationServiceStandIn(std::function<void()> observer);
    ~NotificationServiceStandIn();
    NotificationServiceStandIn(const NotificationServiceStandIn&) = delete;
    NotificationServiceStandIn& operator=(const NotificationServiceStandIn&) = delete;

    // The bus runs and the service owns its name on it.
    bool ready() const { return ready_; }
    const std::string& address() const { return address_; }

    std::vector<Notice> notices() const;
    std::vector<uint32_t> closed() const;
    void activate(uint32_t id);

    struct Bus;

private:
    void run(std::function<void(bool)> started);
    void took();

    testsupport::TempDir folder_;
    std::unique_ptr<servertest::ChildProcess> daemon_;
    std::string address_;
    bool ready_ = false;
    std::function<void()> observer_;
    std::unique_ptr<Bus> bus_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Notice> notices_;
    std::vector<uint32_t> closed_;
};

} // namespace launchtest
