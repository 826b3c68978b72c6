#pragma once
// The application delegate: so far the two duties the network layer relies on. It keeps the flag that hides
// the status bar's network-activity indicator (a screen sets it; the HTTP engine reads it whenever its
// number of operations changes), and at every return to the foreground it puts the API URL back to the
// default, undoing a host switch of the failover or a stored server address.
//
// Made once by the application (create()); main thread.

#include "platform/base/NotificationCenter.h"

#include <atomic>
#include <memory>

class KSAppDelegate : public std::enable_shared_from_this<KSAppDelegate> {
    struct Token {
        explicit Token() = default;
    };

public:
    explicit KSAppDelegate(Token);

    // A delegate wired to the engine and the application's life cycle.
    static std::shared_ptr<KSAppDelegate> create();

    bool isDisableNetWorkIndicator() const { return isDisableNetWorkIndicator_; }
    void setIsDisableNetWorkIndicator(bool disable) { isDisableNetWorkIndicator_ = disable; }

private:
    void applicationWillEnterForeground();

    std::atomic<bool> isDisableNetWorkIndicator_{false};
    base::ObserverToken foregroundObserver_;
};
