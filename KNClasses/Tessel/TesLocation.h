/*
 * Declares one object with two faces: a plug-in whose private commands share the shape of an
 * argument array and an options dictionary, and the delegate through which a location manager
 * reports back. Positions and compass readings arrive by separate callbacks, but failures of
 * either kind come through the single didFailWithError. The state is split the same way: a plain
 * flag for position, and a separately allocated record for the compass.
 */
#pragma once
// The bridge plug-in of the device's position and compass. Position updates go into the page's own
// geolocation functions (navigator.geolocation.setLocation / setError of the bridge script); compass readings
// answer callbacks, once or for a watch.
//
// Main thread only.

#include "KNClasses/Floors/TesselPage/TesPlugin.h"

#include "platform/device/LocationManager.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The compass's state between commands.
struct TesHeadingData {
    // The field below is a plain uint32_t, so the compiler accepts any number in it; keep to these
    // four values.
    enum Status : uint32_t { kOff = 0, kStarting = 1, kRunning = 2, kFailed = 3 };
    uint32_t headingStatus = kOff;
    bool headingRepeats = false;
    // Starts empty, which keeps "no reading yet" apart from a real reading of zero degrees.
    std::optional<device::Heading> headingInfo;
    std::vector<std::string> headingCallbacks;
    // Absent and empty are different states here, so test the optional itself and not the string's
    // length.
    std::optional<std::string> headingFilter;
};

class TesLocation : public TesPlugin, public device::LocationManagerDelegate {
public:
    static constexpr std::string_view kClassName = "TesLocation";
    static constexpr std::string_view kErrorDomain = "kTesLocationErrorDomain";

    TesLocation(const std::shared_ptr<TesselBaseViewController>& page, std::optional<base::Value> settings);
    ~TesLocation() override;

    bool hasHeadingSupport() const;
    bool isAuthorized() const;
    bool isLocationServicesEnabled() const;
    void startHeadingWithFilter(double degrees);
    void returnHeadingInfo(const std::string& callbackId, bool keepCallback);

    // The JavaScript texts of a position and of an error.
    static std::string locationJSONRepresentation(const device::Location& location);
    static std::string errorJSONRepresentation(int64_t code, const std::string& message);

    void didUpdateToLocation(device::LocationManager& manager, const device::Location& location) override;
    void didUpdateHeading(device::LocationManager& manager, const device::Heading& heading) override;
    void didFailWithError(device::LocationManager& manager, const device::LocationError& error) override;

    bool locationStarted() const { return locationStarted_; }
    // Hands out a reference to the owning pointer, so ownership stays with the plug-in. The member
    // has no initializer of its own and can be null: test it before reading a field.
    const std::unique_ptr<TesHeadingData>& headingData() const { return headingData_; }
    const std::shared_ptr<device::LocationManager>& locationManager() const { return locationManager_; }

private:
    void startLocation(base::Array& arguments, base::Dictionary& options);
    void stopLocation(base::Array& arguments, base::Dictionary& options);
    void getCurrentHeading(base::Array& arguments, base::Dictionary& options);
    void watchHeadingFilter(base::Array& arguments, base::Dictionary& options);
    void stopHeading(base::Array& arguments, base::Dictionary& options);
    void headingError(const std::string& callbackId, int64_t code);
    void setGeolocationError(int64_t code, const std::string& message);

    bool locationStarted_ = false;
    std::unique_ptr<TesHeadingData> headingData_;
    std::shared_ptr<device::LocationManager> locationManager_;
    base::SequenceChecker sequence_;
};
