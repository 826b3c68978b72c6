#pragma once
// The desktop's notification service: the freedesktop one on the session bus (org.freedesktop.Notifications),
// for the pushes a phone shows while its application is not in front. Each push becomes a desktop notification
// under a key of the caller's; activating one (its default action) hands that key back, and withdrawing a key
// closes its notification. Talks to the bus on a thread of its own, which runs GLib's loop for the connection
// (GDBus, opened when first needed): the calls below return at once.
//
// Not for: what a push opens (the application does that), pushes while the client is in front.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class DesktopNotifications {
public:
    // Called on the bus's thread with the key of the notification the person activated.
    using Activated = std::function<void(uint64_t key)>;

    // Connects to the session bus and asks the notification service who it is; nullptr when there is no bus
    // or no service answers (the reason is logged).
    static std::unique_ptr<DesktopNotifications> connect(std::string appName, Activated activated);
    ~DesktopNotifications();
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    void show(uint64_t key, std::string summary, std::string body);
    void withdraw(uint64_t key);

    struct Bus;

private:
    DesktopNotifications(std::string appName, Activated activated);
    // Runs the work on the bus's thread.
    void onBus(std::function<void()> work);
    void run(std::function<void(bool)> started);

    const std::string appName_;
    const Activated activated_;
    std::unique_ptr<Bus> bus_;
    std::thread thread_;
    // The service's notification ids and the keys they show; the bus's thread only.
    std::map<uint32_t, uint64_t> shown_;
};
