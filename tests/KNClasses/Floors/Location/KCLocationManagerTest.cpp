// One fix per window on the manual clock: what a start reports, when, and which fixes count.

#include "KNClasses/Floors/Location/KCLocationManager.h"

#include "platform/base/FileLocations.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/Device.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drives the location manager on a clock the test moves by hand, feeding it injected fixes and
// errors and reading the reports its delegate stored. The fixture prepares file paths and
// authorisation, creates the manager and notes the starting time; a test then starts a window,
// injects, advances and compares. A report can hold a location and an error code together, so both
// are kept as separate optionals beside the arrival time. The last test opens no window: it sets
// the device profile and authorisation status, then asks the static availability check.
struct Report {
    std::optional<device::Location> location;
    std::optional<int64_t> code;
    double at = 0;
};

class Recorder final : public KCLocationManagerDelegate {
public:
    void KCLocMgrNewLocation(const KCLocationReport& report) override {
        // An ok error becomes nullopt, so an empty code means plain success and not a code of
        // zero. The time comes from the same clock as the fixture's start, which lets tests
        // compare the two directly.
        reports.push_back({report.location, report.error.ok() ? std::nullopt : std::optional(report.error.code()),
                           base::Date::now().timeIntervalSince1970()});
    }
    std::vector<Report> reports;
};

class KCLocationManagerTest : public testsupport::RunLoopFixture {
protected:
    // Paths and authorisation are shared state and are set before create(), so the manager is
    // built with them in place. The clock does not move in here, so start is also the time at
    // which a test body begins.
    KCLocationManagerTest() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        device::LocationManager::setAuthorizationStatus(device::AuthorizationStatus::Authorized);
        manager = KCLocationManager::create();
        manager->setDelegate(recorder);
        start = base::Date::now().timeIntervalSince1970();
    }
    // Both the device profile and the stored default outlive the fixture; clearing them keeps the
    // version test's settings from reaching the tests that run after it.
    ~KCLocationManagerTest() override {
        device::Device::setProfile({});
        base::UserDefaults::standardUserDefaults().removeObjectForKey("LocationEnabledOffset");
    }
    // The timestamp is counted back from the moment of this call, so the age holds only if the fix
    // is injected before the clock moves again.
    static device::Location fixAgo(double seconds, double latitude = 39.9928) {
        device::Location fix;
        fix.latitude = latitude;
        fix.longitude = 116.3055;
        fix.timestamp = base::Date::now().addingTimeInterval(-seconds);
        return fix;
    }

    // Declared before the manager and so destroyed after the fixture's reference to it: the
    // directory is still there while that reference goes.
    testsupport::TempDir dir;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<KCLocationManager> manager;
    double start = 0;
};

TEST_F(KCLocationManagerTest, TwoStartsASecondApartGiveOneReportAtTheEndOfTheFirstWindow) {
    manager->startUpdateLocation();
    advanceBy(1);
    manager->startUpdateLocation();
    device::LocationManager::injectLocation(fixAgo(0));
    // The first start opened the window at 0 s, so this stops at 2.9 s, just short of its end, and
    // the next step goes to 3.1 s. Had the second start opened the window anew, it would end at 4
    // s and no report would be there yet.
    advanceBy(1.9);
    EXPECT_TRUE(recorder->reports.empty());
    advanceBy(0.2);
    ASSERT_EQ(recorder->reports.size(), 1u);
    // The clock ends at 3.1 s, but the report is stamped 3 s: it was made when the window fell
    // due, not when the advance finished.
    EXPECT_DOUBLE_EQ(recorder->reports[0].at, start + 3);
    ASSERT_TRUE(recorder->reports[0].location);
    // The window's report carries 40011 beside its fix.
    EXPECT_EQ(recorder->reports[0].code, KCLocationManager::kNoFixCode);
    EXPECT_FALSE(manager->locationManager()->isUpdatingLocation());
    // Runs well past 4 s, where a window of the second start's own would have closed and reported.
    advanceBy(10);
    EXPECT_EQ(recorder->reports.size(), 1u);
}

TEST_F(KCLocationManagerTest, OnlyRecentAndNewerFixesAreKept) {
    struct Case {
        const char* name;
        double ago;
        // Differs from row to row, so the latitude in a report tells which fix was kept.
        double latitude;
        double expected; // latitude of the kept fix, 0 for none
    };
    // Each case sees what the cases before it left.
    const Case cases[] = {
        {"400 s old: ignored", 400, 1.0, 0},
        {"300 s old: kept", 300, 2.0, 2.0},
        {"older than the kept one: not kept", 330, 3.0, 2.0},
        {"newer: kept", 10, 4.0, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->reports.clear();
        manager->startUpdateLocation();
        // Every round lasts 3 s, so the timestamps relative to start are 3 - 300 = -297 for the
        // second case, 6 - 330 = -324 for the third and 9 - 10 = -1 for the fourth. The third is
        // therefore older than the fix already held, and the fourth newer.
        device::LocationManager::injectLocation(fixAgo(c.ago, c.latitude));
        advanceBy(3);
        ASSERT_EQ(recorder->reports.size(), 1u);
        const auto& kept = recorder->reports[0].location;
        // Zero can stand for a missing location because no case uses it as a latitude.
        EXPECT_EQ(kept ? kept->latitude : 0, c.expected);
        EXPECT_EQ(recorder->reports[0].code, KCLocationManager::kNoFixCode);
    }
    // A later start with no new fix reports the stored one again, whatever its age by now.
    recorder->reports.clear();
    // The kept fix is stamped 1 s before start and the clock goes from 12 s to 1012 s, so it is
    // 1013 s old at the next start. A fix of 400 s was refused on arrival, yet this one is still
    // reported: age is judged when a fix comes in, not when it is given out.
    advanceBy(1000);
    manager->startUpdateLocation();
    advanceBy(3);
    ASSERT_EQ(recorder->reports.size(), 1u);
    ASSERT_TRUE(recorder->reports[0].location);
    EXPECT_EQ(recorder->reports[0].location->latitude, 4.0);
}

TEST_F(KCLocationManagerTest, KeepOpeningAnswersWithinTheCall) {
    manager->setKeepOpening(true);
    manager->startUpdateLocation();
    // The clock has not moved and the run loop has not been run since the start, so the report
    // must have been made inside startUpdateLocation. No fix is known yet, hence a code without a
    // location.
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_FALSE(recorder->reports[0].location);
    EXPECT_EQ(recorder->reports[0].code, KCLocationManager::kNoFixCode);

    // Arrives between two starts and is still taken in, since updating goes on after the answer.
    // The reports are cleared after it is delivered, so the count below belongs to the second
    // start alone.
    device::LocationManager::injectLocation(fixAgo(0, 5.0));
    runUntilIdle();
    recorder->reports.clear();
    manager->startUpdateLocation();
    ASSERT_EQ(recorder->reports.size(), 1u);
    ASSERT_TRUE(recorder->reports[0].location);
    EXPECT_EQ(recorder->reports[0].location->latitude, 5.0);
    EXPECT_FALSE(recorder->reports[0].code) << "a kept-open answer is a plain success";
    // No window is open although updates are still running: the two states are separate when the
    // manager is kept open.
    EXPECT_FALSE(manager->isCollecting());
    EXPECT_TRUE(manager->locationManager()->isUpdatingLocation());
}

TEST_F(KCLocationManagerTest, DenialIsToldAtOnceAndTheWindowStillCloses) {
    manager->startUpdateLocation();
    device::LocationManager::injectError({device::LocationError::kDenied, "denied"});
    runUntilIdle();
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_FALSE(recorder->reports[0].location);
    EXPECT_EQ(recorder->reports[0].code, KCLocationManager::kDeniedCode);
    // Running until idle delivers the error without moving the clock, so the denial is stamped
    // with the starting time.
    EXPECT_DOUBLE_EQ(recorder->reports[0].at, start);
    // The denial does not cancel the window, so one start gives two reports: the denial at 0 s and
    // the missing fix at 3 s.
    advanceBy(3);
    ASSERT_EQ(recorder->reports.size(), 2u);
    EXPECT_EQ(recorder->reports[1].code, KCLocationManager::kNoFixCode);
    EXPECT_DOUBLE_EQ(recorder->reports[1].at, start + 3);
}

TEST_F(KCLocationManagerTest, StoppingDuringAWindowDoesNotSilenceIt) {
    manager->startUpdateLocation();
    // Stopping leaves the pending end of the window in place, so a delegate must still expect a
    // report after it has called stop.
    manager->stopUpdateLocation();
    advanceBy(3);
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_FALSE(recorder->reports[0].location);
    EXPECT_EQ(recorder->reports[0].code, KCLocationManager::kNoFixCode);
}

TEST_F(KCLocationManagerTest, WhetherTheClientMayLocateFollowsTheSystemVersion) {
    struct Case {
        const char* name;
        std::string version;
        bool servicesOn;
        device::AuthorizationStatus status;
        // Each entry is one more call with nothing reset in between, so a row can show an answer
        // that changes from the first check to the second.
        std::vector<bool> answers; // successive checks
    };
    using S = device::AuthorizationStatus;
    const Case cases[] = {
        {"6.1 asks the authorisation", "6.1", true, S::Denied, {false, false}},
        {"6.1 allowed", "6.1", true, S::Authorized, {true}},
        {"services off", "6.1", false, S::Authorized, {false}},
        {"before 4.2 never asks", "4.1", true, S::Denied, {true, true}},
        {"4.3: first check passes, later ones ask", "4.3", true, S::Denied, {true, false}},
        {"10.0 is above 5.0", "10.0", true, S::Restricted, {false}},
        {"not asked yet: the system asks when locating", "6.1", true, S::NotDetermined, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check remembers something under this key between calls. Without the removal, a row's
        // first check could be answered as a later one, which matters for the 4.3 row: denied, it
        // gives true first and false after.
        base::UserDefaults::standardUserDefaults().removeObjectForKey("LocationEnabledOffset");
        device::DeviceProfile profile;
        profile.systemVersion = c.version;
        device::Device::setProfile(profile);
        device::LocationManager::setLocationServicesEnabled(c.servicesOn);
        device::LocationManager::setAuthorizationStatus(c.status);
        for (const bool expected : c.answers) {
            EXPECT_EQ(KCLocationManager::isLocationServicesEnabled(), expected);
        }
    }
    // Parts are compared as numbers: 2 is less than 10, whereas a comparison as text would put
    // "4.10" first.
    EXPECT_LT(KCLocationManager::compareVersions("4.2", "4.10"), 0);
    // A missing part counts as zero, so "5" and "5.0" are the same version.
    EXPECT_EQ(KCLocationManager::compareVersions("5", "5.0"), 0);
}

} // namespace
