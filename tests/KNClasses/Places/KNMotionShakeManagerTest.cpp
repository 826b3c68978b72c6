// Shaking: the detector's threshold over the accelerometer's samples, and the card record filled from a match
// reply of the shake service.

#include "KNClasses/Places/KNMotionShakeManager.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "tests/support/RunLoopFixture.h"

#include <gtest/gtest.h>

namespace {

// Tallies callbacks from the detector; the tests set the count back to zero or compare it before
// and after a sample.
class ShakeCounter : public KNMotionShakeDelegate {
public:
    void didShake(KNMotionShakeManager&) override { ++shakes; }
    int shakes = 0;
};

class KNMotionShakeTest : public testsupport::RunLoopFixture {
protected:
    // MotionManager is driven through static calls, so its state would outlast a test. Resetting
    // on both sides keeps a setting such as the missing accelerometer out of the next test.
    KNMotionShakeTest() { device::MotionManager::reset(); }
    ~KNMotionShakeTest() override { device::MotionManager::reset(); }
};

TEST_F(KNMotionShakeTest, AnyOneAxisBeyondTheThresholdIsOneShake) {
    KNMotionShakeManager detector;
    const auto counter = std::make_shared<ShakeCounter>();
    detector.setShakeDelegate(counter);
    detector.start();
    EXPECT_DOUBLE_EQ(detector.motionManager()->accelerometerUpdateInterval(), 0.1);
    struct Case {
        device::Acceleration sample;
        int shakes;
    };
    // The sign is ignored and the limit itself does not count: 1.3 on one axis gives 0, while
    // -1.31 gives 1. Three axes beyond it in one sample still give 1, not 3.
    const Case cases[] = {
        {{0.2, -1.0, 0.1}, 0}, {{0.2, -1.31, 0.1}, 1}, {{1.3, 0, 0}, 0}, {{-1.5, 1.5, 1.5}, 1}, {{0, 0, -2.0}, 1},
    };
    for (const Case& c : cases) {
        counter->shakes = 0;
        device::MotionManager::injectAcceleration(c.sample);
        runUntilIdle();
        EXPECT_EQ(counter->shakes, c.shakes) << c.sample.x << ", " << c.sample.y << ", " << c.sample.z;
    }
    counter->shakes = 0;
    device::MotionManager::injectShake();
    runUntilIdle();
    EXPECT_GE(counter->shakes, 1) << "the host's shake key";
    detector.stop();
    // The shake key has left a count above zero, so the check compares with this value. The next
    // sample exceeds the threshold on all axes and would count if the detector still listened.
    const int afterStop = counter->shakes;
    device::MotionManager::injectAcceleration({2, 2, 2});
    runUntilIdle();
    EXPECT_EQ(counter->shakes, afterStop) << "stopped";
}

TEST_F(KNMotionShakeTest, APhoneWithoutAnAccelerometerNeverShakes) {
    device::MotionManager::setAccelerometerAvailable(false);
    KNMotionShakeManager detector;
    const auto counter = std::make_shared<ShakeCounter>();
    detector.setShakeDelegate(counter);
    detector.start();
    EXPECT_FALSE(detector.motionManager()->isAccelerometerActive());
    device::MotionManager::injectShake();
    runUntilIdle();
    EXPECT_EQ(counter->shakes, 0);
}

TEST_F(KNMotionShakeTest, AMatchReplyFillsTheCardWithEmptyTextsForMissingKeys) {
    // The id is 2^32 + 101, so storing it in 32 bits would leave 101 and fail the check.
    const auto data = KNMotionShakeData::fromReply(base::Value(base::Dictionary{
        {"user_id", base::Value(int64_t(4294967397))},
        {"user_name", base::Value("赵敏")},
        {"school_info", base::Value("清华大学")},
        {"isfriend", base::Value(true)},
    }));
    EXPECT_EQ(data.uid, 4294967397);
    EXPECT_EQ(data.userName, "赵敏");
    EXPECT_EQ(data.schoolInfo, "清华大学");
    EXPECT_EQ(data.networkName, "") << "a reply without network";
    EXPECT_EQ(data.headURL, "");
    EXPECT_TRUE(data.isFriend);
    // The home town is optional, so a missing one stays distinct from an empty text.
    EXPECT_FALSE(data.homeTown.has_value());
    EXPECT_FALSE(KNMotionShakeData::fromReply(base::Value(base::Dictionary{})).isFriend);
}

} // namespace
