#pragma once
// The handset this run pretends to be. The profile comes from the file named by the environment variable
// KELVOR_DEVICE_PROFILE when the first question is asked (or from setProfile / loadProfile, which the host
// and tests call); without one, the defaults of DeviceProfile. Every answer is logged at debug level, so a
// run shows what the client asked of the device.
//
// Thread-safe: the profile is swapped and read under a lock.

#include "platform/device/DeviceProfile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace device {

class Device {
public:
    static DeviceProfile profile();
    static void setProfile(DeviceProfile profile);
    // Why not (and the profile unchanged) when the file cannot be read.
    static base::Result<void> loadProfile(const std::filesystem::path& file);

    static std::string machine(); // the hardware model code, "hw.machine"
    static std::string systemName();
    static std::string systemVersion();
    static UserInterfaceIdiom userInterfaceIdiom();
    static std::optional<Screen> mainScreen();
    static std::optional<Carrier> carrier();

    // As on the phone, the battery reads as unknown (-1, Unknown) until monitoring is switched on.
    static void setBatteryMonitoringEnabled(bool enabled);
    static bool batteryMonitoringEnabled();
    static float batteryLevel();
    static BatteryState batteryState();

    static uint32_t enabledRemoteNotificationTypes();
    static std::optional<std::string> identifierForVendor();
    // The hardware address of a network interface ("en0" only), upper-case hexadecimal pairs joined by ":".
    static std::optional<std::string> hardwareAddress(std::string_view interface);
};

} // namespace device
