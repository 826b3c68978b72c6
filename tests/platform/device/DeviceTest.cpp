/*
 * Checks what the app is told about its device and the machine it runs on. A profile is set
 * directly or read from a JSON file, and the static getters of Device then answer from it; entries
 * that are absent or unusable fall back to the defaults. Battery readings also depend on a
 * separate monitoring switch. Both settings outlive a test, so the fixture puts them back
 * afterwards. SystemInfo is apart from this: it asks the real system, so its values are checked by
 * bounds alone.
 */
#include "platform/device/Device.h"
#include "platform/device/SystemInfo.h"

#include "tests/support/TempDir.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

namespace {

// The stream is a temporary that closes at the end of the statement, so the whole text is on disk
// before the next line loads it.
void writeFile(const std::filesystem::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Restores the default profile after each case: the device is process-wide.
class DeviceTest : public ::testing::Test {
protected:
    void TearDown() override {
        // An empty profile does not stand in for the next line: monitoring is switched by its own
        // call, and a test that left it on would change the battery readings of the next.
        device::Device::setProfile({});
        device::Device::setBatteryMonitoringEnabled(false);
    }
    testsupport::TempDir dir;
};

TEST_F(DeviceTest, DefaultsAreAnIPhone5WithASim) {
    device::Device::setProfile({});
    EXPECT_EQ(device::Device::machine(), "iPhone5,2");
    EXPECT_EQ(device::Device::systemName(), "iPhone OS");
    EXPECT_EQ(device::Device::systemVersion(), "6.1");
    EXPECT_EQ(device::Device::userInterfaceIdiom(), device::UserInterfaceIdiom::Phone);
    EXPECT_EQ(device::Device::mainScreen(), (device::Screen{320, 568, 2}));
    ASSERT_TRUE(device::Device::carrier().has_value());
    EXPECT_EQ(device::Device::carrier()->mobileCountryCode, "460");
    EXPECT_EQ(device::Device::enabledRemoteNotificationTypes(), 7u);
}

TEST_F(DeviceTest, ProfileFileOverridesWhatItNames) {
    // Leaving an entry out and giving it as null differ: systemVersion is absent and keeps "6.1",
    // while the null carrier removes the default SIM.
    writeFile(dir / "pad.json", R"({"machine": "iPad2,1", "idiom": "pad", "carrier": null,
        "screen": {"width": 768, "height": 1024, "scale": 1}, "battery": {"level": 0.25, "state": "charging"},
        "remoteNotificationTypes": 2})");
    ASSERT_TRUE(device::Device::loadProfile(dir / "pad.json"));
    EXPECT_EQ(device::Device::machine(), "iPad2,1");
    EXPECT_EQ(device::Device::systemVersion(), "6.1") << "left out: default kept";
    EXPECT_EQ(device::Device::userInterfaceIdiom(), device::UserInterfaceIdiom::Pad);
    EXPECT_FALSE(device::Device::carrier().has_value()) << "null carrier: no SIM";
    EXPECT_EQ(device::Device::mainScreen(), (device::Screen{768, 1024, 1}));
    EXPECT_EQ(device::Device::enabledRemoteNotificationTypes(), 2u);

    // The battery reads as unknown until monitoring is switched on.
    EXPECT_EQ(device::Device::batteryLevel(), -1.0f);
    EXPECT_EQ(device::Device::batteryState(), device::BatteryState::Unknown);
    device::Device::setBatteryMonitoringEnabled(true);
    EXPECT_EQ(device::Device::batteryLevel(), 0.25f);
    EXPECT_EQ(device::Device::batteryState(), device::BatteryState::Charging);
}

TEST_F(DeviceTest, BadProfilesKeepDefaults) {
    // The text stops after the colon, so the file can be read but not parsed. The missing file
    // below fails one step earlier, which is why the two errors carry different domains.
    writeFile(dir / "broken.json", "{\"machine\": ");
    const auto broken = device::Device::loadProfile(dir / "broken.json");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().domain(), base::Json::kDomain) << "the document's reason, not the file's";
    const auto missing = device::Device::loadProfile(dir / "missing.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().domain(), base::kFileDomain);
    EXPECT_EQ(missing.error().code(), ENOENT);
    // Neither failed load touched the profile in use.
    EXPECT_EQ(device::Device::machine(), "iPhone5,2");

    // The document parses, so loading succeeds, and each entry is judged alone: a number for a
    // text, a text for an object, a negative mask and an unknown state name are dropped one by
    // one, while systemVersion is taken.
    writeFile(dir / "wrong.json", R"({"machine": 5, "screen": "big", "remoteNotificationTypes": -1,
        "battery": {"state": "exploded"}, "systemVersion": "7.0"})");
    ASSERT_TRUE(device::Device::loadProfile(dir / "wrong.json"));
    const device::DeviceProfile profile = device::Device::profile();
    EXPECT_EQ(profile.machine, "iPhone5,2");
    EXPECT_EQ(profile.screen, device::Screen{});
    EXPECT_EQ(profile.remoteNotificationTypes, 7u);
    EXPECT_EQ(profile.batteryState, device::BatteryState::Unplugged);
    EXPECT_EQ(profile.systemVersion, "7.0") << "good entries still count";
}

TEST(SystemInfoTest, ReadsTheRealSystem) {
    EXPECT_GT(device::SystemInfo::freeMemory(), 0u);
    EXPECT_GT(device::SystemInfo::residentMemory(), 0u);
    const auto sizes = device::SystemInfo::fileSystemSizes(std::filesystem::temp_directory_path());
    ASSERT_TRUE(sizes.has_value());
    EXPECT_GT(sizes->totalBytes, 0u);
    // Free may equal total, as on an empty volume, so the bound includes equality.
    EXPECT_LE(sizes->freeBytes, sizes->totalBytes);
    EXPECT_FALSE(device::SystemInfo::fileSystemSizes("/no/such/folder").has_value());
}

} // namespace
