#pragma once
// The phone's location services as the client sees them: position fixes and compass headings delivered to the
// managers that asked for them, with the services' switch, the application's authorisation and the compass's
// presence. Here the fixes, headings and failures are injected (by tests, or by the host from a track), set per
// run; each reaches every manager that is updating, on the main run loop.
//
// Failures use the platform's codes: 0 location unknown, 1 denied, 2 network, 3 heading failure.
//
// Main thread only.

#include "platform/base/Date.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace device {

struct Location {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double course = -1;
    double speed = -1;
    double horizontalAccuracy = 0;
    double verticalAccuracy = 0;
    base::Date timestamp;
};

struct Heading {
    double magneticHeading = 0;
    double trueHeading = 0;
    double headingAccuracy = 0;
    base::Date timestamp;
};

struct LocationError {
    static constexpr int64_t kLocationUnknown = 0;
    static constexpr int64_t kDenied = 1;
    static constexpr int64_t kNetwork = 2;
    static constexpr int64_t kHeadingFailure = 3;
    int64_t code = 0;
    std::string description;
};

enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

class LocationManager;

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void didUpdateToLocation(LocationManager& manager, const Location& location) {
        (void)manager, (void)location;
    }
    virtual void didUpdateHeading(LocationManager& manager, const Heading& heading) { (void)manager, (void)heading; }
    virtual void didFailWithError(LocationManager& manager, const LocationError& error) { (void)manager, (void)error; }
};

class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    static std::shared_ptr<LocationManager> create();

    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    // With a device position set, the position (or the refusal) follows on the main loop.
    void startUpdatingLocation();
    void stopUpdatingLocation() { updatingLocation_ = false; }
    bool isUpdatingLocation() const { return updatingLocation_; }
    // The last fix the services delivered to any manager, or nothing before the first.
    std::optional<Location> location() const;
    void startUpdatingHeading() { updatingHeading_ = true; }
    void stopUpdatingHeading() { updatingHeading_ = false; }
    bool isUpdatingHeading() const { return updatingHeading_; }
    double distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(double metres) { distanceFilter_ = metres; }
    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    double headingFilter() const { return headingFilter_; }
    void setHeadingFilter(double degrees) { headingFilter_ = degrees; }

    // --- The stand-in, process-wide
    static bool locationServicesEnabled();
    static void setLocationServicesEnabled(bool enabled);
    static AuthorizationStatus authorizationStatus();
    static void setAuthorizationStatus(AuthorizationStatus status);
    static bool headingAvailable();
    static void setHeadingAvailable(bool available);
    // To every manager updating positions (or headings); a failure to every manager updating either.
    static void injectLocation(const Location& location);
    static void injectHeading(const Heading& heading);
    static void injectError(const LocationError& error);
    // The position of the device this program runs as: a manager that starts updating gets it, and the person
    // allows its use when first asked. Unset (the default), positions come only from `injectLocation`.
    static void setDevicePosition(std::optional<Location> position);
    // Services on, not yet determined, a compass present, no managers remembered.
    static void resetForTesting();

private:
    std::weak_ptr<LocationManagerDelegate> delegate_;
    bool updatingLocation_ = false;
    bool updatingHeading_ = false;
    double distanceFilter_ = -1;
    double desiredAccuracy_ = 0;
    double headingFilter_ = 1;
    base::SequenceChecker sequence_;
};

} // namespace device
