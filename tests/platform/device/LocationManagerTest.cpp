// The device's own position: a manager that starts updating hears it once the person allows its use.

#include "platform/device/LocationManager.h"

#include "tests/support/ClientReset.h"
#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

namespace {

// Keeps what the manager reports in the order it came, so a test can check both how many calls
// there were and what they held. Of an error only the code is kept.
class LocationManagerRecorder : public device::LocationManagerDelegate {
public:
    void didUpdateToLocation(device::LocationManager&, const device::Location& location) override {
        positions.push_back(location);
    }
    void didFailWithError(device::LocationManager&, const device::LocationError& error) override {
        errors.push_back(error.code);
    }
    std::vector<device::Location> positions;
    std::vector<int64_t> errors;
};

class LocationManagerTest : public testsupport::RunLoopFixture {
protected:
    // A manager that starts updating at once, with its recorder.
    std::shared_ptr<device::LocationManager> started(const std::shared_ptr<LocationManagerRecorder>& recorder) {
        // The delegate is in place before updating starts, so no report can come too early for it.
        // Callers hold the returned manager in a local, which keeps it alive while the main loop
        // runs.
        auto manager = device::LocationManager::create();
        manager->setDelegate(recorder);
        manager->startUpdatingLocation();
        return manager;
    }
};

TEST_F(LocationManagerTest, TheDevicePositionReachesAManagerThatStartsAndItsUseIsAllowed) {
    device::LocationManager::setDevicePosition(device::Location{39.9928, 116.3055, 50, -1, -1, 30, 10, {}});
    // Nothing has asked for the position yet. No test step grants access afterwards: the start
    // alone moves the status to Authorized, before the loop has run.
    EXPECT_EQ(device::LocationManager::authorizationStatus(), device::AuthorizationStatus::NotDetermined);
    auto recorder = std::make_shared<LocationManagerRecorder>();
    const auto manager = started(recorder);
    EXPECT_EQ(device::LocationManager::authorizationStatus(), device::AuthorizationStatus::Authorized);
    EXPECT_TRUE(recorder->positions.empty()) << "the fix follows on the main loop, never inside the call";
    runUntilIdle();
    ASSERT_EQ(recorder->positions.size(), 1u);
    EXPECT_DOUBLE_EQ(recorder->positions[0].latitude, 39.9928);
    EXPECT_DOUBLE_EQ(recorder->positions[0].longitude, 116.3055);
    // The position was set with {} as its last value, yet the fix that arrives carries the current
    // time.
    EXPECT_EQ(recorder->positions[0].timestamp, base::Date::now());

    // Stopped before the fix arrives: nothing comes.
    auto late = std::make_shared<LocationManagerRecorder>();
    const auto stopped = started(late);
    // The start has already been made but the loop has not run since, so the stop has to cancel a
    // fix that is still on its way.
    stopped->stopUpdatingLocation();
    runUntilIdle();
    EXPECT_TRUE(late->positions.empty());
}

TEST_F(LocationManagerTest, WithoutADevicePositionOrWithItsUseRefusedNoPositionComes) {
    struct Case {
        bool position;
        bool services;
        device::AuthorizationStatus status;
        size_t errors;
    };
    // The first two rows are silent: no known position, or services off, brings neither a fix nor
    // an error. Only a refusal is reported, once, and Denied and Restricted give the same code.
    const Case cases[] = {
        {false, true, device::AuthorizationStatus::Authorized, 0},
        {true, false, device::AuthorizationStatus::Authorized, 0},
        {true, true, device::AuthorizationStatus::Denied, 1},
        {true, true, device::AuthorizationStatus::Restricted, 1},
    };
    for (const Case& c : cases) {
        // Each round begins afresh and then sets only what its row names. The first row relies on
        // this: it sets no position, so one left from before would bring a fix.
        testsupport::restart<device::LocationManager>();
        if (c.position) {
            device::LocationManager::setDevicePosition(device::Location{39.99, 116.31, 0, -1, -1, 30, 10, {}});
        }
        device::LocationManager::setLocationServicesEnabled(c.services);
        device::LocationManager::setAuthorizationStatus(c.status);
        auto recorder = std::make_shared<LocationManagerRecorder>();
        const auto manager = started(recorder);
        runUntilIdle();
        EXPECT_TRUE(recorder->positions.empty());
        // The count is asserted because the first error is read by index below.
        ASSERT_EQ(recorder->errors.size(), c.errors);
        if (c.errors) {
            EXPECT_EQ(recorder->errors[0], device::LocationError::kDenied);
        }
    }
}

} // namespace
