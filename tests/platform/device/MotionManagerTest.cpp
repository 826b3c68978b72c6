// The accelerometer stand-in's device profile: whether the phone has one, and the samples of its CSV file
// reaching each started manager at their times after the start (malformed lines skipped), none after a stop.

#include "platform/device/Device.h"
#include "platform/device/MotionManager.h"

#include "platform/base/AtomicFile.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class MotionManagerTest : public testsupport::RunLoopFixture {
protected:
    // The availability override is static and the profile is process-wide, so the fixture clears
    // the manager's state both before and after each test, and restores the default profile at the
    // end.
    MotionManagerTest() { device::MotionManager::reset(); }
    ~MotionManagerTest() override {
        device::MotionManager::reset();
        device::Device::setProfile({});
    }
    // The profile is written into the same folder as the sample files, which lets a profile name
    // them without a path. A second call in one test replaces the first profile. It returns void
    // because the ASSERT macros need that.
    void useProfile(std::string_view json) {
        ASSERT_TRUE(base::AtomicFile::write(dir / "profile.json", json));
        ASSERT_TRUE(device::Device::loadProfile(dir / "profile.json"));
    }
    // The callback keeps a reference to the vector, so the vector has to outlive the manager. The
    // tests declare it first, and locals are destroyed in reverse order. Delivery goes through the
    // main queue, so samples arrive only while a test runs the loop.
    std::shared_ptr<device::MotionManager> started(std::vector<device::Acceleration>& received) {
        auto manager = device::MotionManager::create();
        manager->startAccelerometerUpdates(base::mainQueue(),
                                           [&received](const std::optional<device::Acceleration>& sample,
                                                       const std::optional<device::MotionError>&) {
                                               if (sample) {
                                                   received.push_back(*sample);
                                               }
                                           });
        return manager;
    }

    testsupport::TempDir dir;
};

TEST_F(MotionManagerTest, TheProfileSaysWhetherThePhoneHasAnAccelerometer) {
    EXPECT_TRUE(device::MotionManager::create()->isAccelerometerAvailable()) << "by default";
    useProfile(R"({"accelerometer": false})");
    std::vector<device::Acceleration> received;
    const auto manager = started(received);
    // The start was accepted without a sensor but left the manager inactive, so the shake injected
    // below has nobody to reach.
    EXPECT_FALSE(manager->isAccelerometerAvailable());
    EXPECT_FALSE(manager->isAccelerometerActive());
    device::MotionManager::injectShake();
    runUntilIdle();
    EXPECT_TRUE(received.empty());
    // The manager made earlier sees the change at once: availability is looked up when asked, not
    // fixed at creation.
    device::MotionManager::setAccelerometerAvailable(true);
    EXPECT_TRUE(manager->isAccelerometerAvailable()) << "a test's word goes before the profile's";
}

TEST_F(MotionManagerTest, TheProfilesSamplesArriveAtTheirTimesAfterTheStart) {
    // The samples at 0.5, 1.0 and 3.0 read, in spite of a space after a comma and a "\r\n" ending.
    // The ones at 1.5 (a word for a number), 2.0 (a value short) and -1 (before the start) do not;
    // the heading and the blank line are passed over.
    ASSERT_TRUE(base::AtomicFile::write(dir / "shake.csv", std::string_view("# seconds,x,y,z\n"
                                                                            "0.5, 0.2,-1.0,0.1\n"
                                                                            "1.0,0.2,-1.31,0.1\r\n"
                                                                            "\n"
                                                                            "1.5,abc,0,0\n"
                                                                            "2.0,1,2\n"
                                                                            "-1,0,0,0\n"
                                                                            "3.0,-1.5,1.5,1.5\n")));
    useProfile(R"({"accelerometerSamples": "shake.csv"})");
    EXPECT_EQ(device::Device::profile().accelerometerSamples, dir / "shake.csv") << "beside the profile";
    EXPECT_EQ(device::MotionManager::readSamples(dir / "shake.csv").size(), 3u) << "three lines do not read";

    // The clock moves on before the start, so a sample timed from anything but the start would
    // miss the expected start + 0.5.
    advanceBy(10);
    const double start = base::Clock::currentNow();
    std::vector<device::Acceleration> received;
    const auto manager = started(received);
    advanceBy(0.6);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].y, -1.0);
    EXPECT_DOUBLE_EQ(received[0].timestamp, start + 0.5);
    // Now 1.1 seconds after the start: past the sample at 1.0, short of the one at 3.0.
    advanceBy(0.5);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].y, -1.31);

    // A stop drops the samples still to come.
    manager->stopAccelerometerUpdates();
    // This runs to 6.1 seconds, well past the sample at 3.0, so only the stop can have kept it
    // away.
    advanceBy(5);
    EXPECT_EQ(received.size(), 2u);

    // A missing file gives no samples and no failure.
    useProfile(R"({"accelerometerSamples": "missing.csv"})");
    std::vector<device::Acceleration> none;
    const auto other = started(none);
    advanceBy(5);
    // Being active depends on the sensor, not on having samples to deliver.
    EXPECT_TRUE(other->isAccelerometerActive());
    EXPECT_TRUE(none.empty());
}

} // namespace
