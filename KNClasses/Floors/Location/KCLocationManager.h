#pragma once
// One position fix for whoever asks: after a start the fixes of a short window (3 s unless changed) are
// collected and the newest usable one is handed to the one delegate when the window closes, with 40011 beside
// it (a report with a fix is a success whatever error comes with it). A refusal is told at once as 40010; any
// other failure of the services as 40011. With keepOpening a start answers at once with the services' last
// known fix and the services keep running after a report.
//
// Creating one already starts the services, before any start request. Main thread only.

#include "KCCommon/KCError.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Timer.h"
#include "platform/device/LocationManager.h"

#include <memory>
#include <optional>

class KCLocationManager;

// What one report hands over: the fix, when there is one, and the error beside it (ok() when there is none).
// The window's report carries 40011 beside its fix too, so a receiver reads the fix first and the error only
// when there is no fix.
struct KCLocationReport {
    std::optional<device::Location> location;
    KCError error;
};

class KCLocationManagerDelegate {
public:
    virtual ~KCLocationManagerDelegate() = default;
    virtual void KCLocMgrNewLocation(const KCLocationReport& report) { (void)report; }
};

class KCLocationManager final : public device::LocationManagerDelegate,
                                public std::enable_shared_from_this<KCLocationManager> {
public:
    static constexpr int64_t kDeniedCode = 40010;
    static constexpr int64_t kNoFixCode = 40011;
    // A fix older than this when it arrives is not used.
    static constexpr double kOldestFixSeconds = 360;
    static constexpr float kDefaultTimeout = 3.0f;

    // Use create(): the platform manager keeps a weak reference to its delegate.
    KCLocationManager();
    static std::shared_ptr<KCLocationManager> create();
    ~KCLocationManager() override;

    void startUpdateLocation();
    void stopUpdateLocation();
    // Device services on and, on systems that ask, this client allowed or not asked yet (the system asks when
    // the services start). The first check on a 4.2-4.x system passes without looking at the authorisation and
    // remembers that it did.
    static bool isLocationServicesEnabled();
    void setLocationBest();
    void setTimeout(float seconds) { timeout_ = seconds; }

    const std::shared_ptr<device::LocationManager>& locationManager() const { return locationManager_; }
    const std::optional<device::Location>& currentLoc() const { return currentLoc_; }
    void setDelegate(std::weak_ptr<KCLocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<KCLocationManagerDelegate> delegate() const { return delegate_.lock(); }
    bool keepOpening() const { return keepOpening_; }
    void setKeepOpening(bool keep) { keepOpening_ = keep; }
    bool isCollecting() const { return timer_.isValid(); }

    // The timer's steps.
    void startLocTimer();
    void cancelLocTimer();
    void sendLocation();

    // Platform callbacks.
    void didUpdateToLocation(device::LocationManager& manager, const device::Location& location) override;
    void didFailWithError(device::LocationManager& manager, const device::LocationError& error) override;

    // Numeric comparison of dotted version texts: negative, zero or positive.
    static int compareVersions(std::string_view a, std::string_view b);

private:
    void report(const std::optional<device::Location>& location, const KCError& error);

    std::shared_ptr<device::LocationManager> locationManager_;
    std::optional<device::Location> currentLoc_;
    std::weak_ptr<KCLocationManagerDelegate> delegate_;
    bool keepOpening_ = false;
    base::Timer timer_;
    float timeout_ = kDefaultTimeout;
    base::SequenceChecker sequence_;
};
