#pragma once
// What the application tells the client's application delegate. Every call is optional: the defaults do
// nothing, and where the application acts differently when a call is missing the answer is a std::optional
// (nothing: not implemented).

#include "platform/base/Value.h"
#include "platform/device/LocalNotification.h"

#include <optional>
#include <string>

namespace ui {

class Application;

// Why the application was started, beside a plain tap on the icon.
struct LaunchOptions {
    std::optional<std::string> url;                // opened by another application or a link
    std::optional<std::string> sourceApplication;  // the bundle id of the opener
    std::optional<base::Value> remoteNotification; // the push payload that was tapped
    std::optional<device::LocalNotification> localNotification;
};

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    // False means the launch options could not be handled (a URL that is not ours is then not opened).
    virtual bool didFinishLaunching(Application& application, const LaunchOptions& options) {
        (void)application;
        (void)options;
        return true;
    }
    virtual void willResignActive(Application& application) { (void)application; }
    virtual void didBecomeActive(Application& application) { (void)application; }
    virtual void didEnterBackground(Application& application) { (void)application; }
    virtual void willEnterForeground(Application& application) { (void)application; }
    virtual void willTerminate(Application& application) { (void)application; }
    virtual void didReceiveMemoryWarning(Application& application) { (void)application; }

    // Another application asks us to open `url`. Nothing: not implemented (the URL is refused).
    virtual std::optional<bool> openURL(Application& application, const std::string& url,
                                        const std::string& sourceApplication) {
        (void)application;
        (void)url;
        (void)sourceApplication;
        return std::nullopt;
    }

    virtual void didRegisterForRemoteNotifications(Application& application, const base::Bytes& deviceToken) {
        (void)application;
        (void)deviceToken;
    }
    virtual void didFailToRegisterForRemoteNotifications(Application& application, const std::string& error) {
        (void)application;
        (void)error;
    }
    virtual void didReceiveRemoteNotification(Application& application, const base::Value& payload) {
        (void)application;
        (void)payload;
    }
    virtual void didReceiveLocalNotification(Application& application, const device::LocalNotification& notification) {
        (void)application;
        (void)notification;
    }
};

} // namespace ui
