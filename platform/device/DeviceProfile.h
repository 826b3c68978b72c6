#pragma once
// What the handset would answer and Linux has no notion of: the hardware model, the system name and version,
// the main screen, the SIM carrier, the battery and the remote-notification types the user enabled. A run
// reads one profile file (JSON); every field it leaves out keeps its default, an iPhone 5 on iOS 6.1 with a
// China Mobile SIM. Later stand-ins (push registration, location, camera ...) grow the profile.
//
// File layout (every key optional):
//   {"machine": "iPhone5,2", "systemName": "iPhone OS", "systemVersion": "6.1", "idiom": "phone" | "pad",
//    "screen": {"width": 320, "height": 568, "scale": 2} | null,
//    "carrier": {"mcc": "460", "mnc": "00", "name": "中国移动"} | null,
//    "battery": {"level": 0.8, "state": "unknown" | "unplugged" | "charging" | "full"},
//    "remoteNotificationTypes": 7, "identifierForVendor": "6F9619FF-8B86-D011-B42D-00C04FC964FF",
//    "en0": "02:4B:56:00:00:01" | "",
//    "cameraFrames": "<folder of landscape pictures, relative to the profile's folder>",
//    "accelerometer": true | false,
//    "accelerometerSamples": "<CSV file, relative to the profile's folder>"}
//
// The accelerometer's CSV file has one sample a line, "seconds,x,y,z": seconds after the updates start, the
// three axes in units of g. Blank lines and lines starting with "#" are skipped.

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace device {

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };

// The platform's battery states, with its numbers.
enum class BatteryState { Unknown = 0, Unplugged = 1, Charging = 2, Full = 3 };

// The platform's remote-notification type bits.
enum RemoteNotificationType : uint32_t {
    RemoteNotificationTypeNone = 0,
    RemoteNotificationTypeBadge = 1 << 0,
    RemoteNotificationTypeSound = 1 << 1,
    RemoteNotificationTypeAlert = 1 << 2,
    RemoteNotificationTypeNewsstandContentAvailability = 1 << 3,
};

struct Screen {
    double width = 320;  // points
    double height = 568; // points
    double scale = 2;
    bool operator==(const Screen&) const = default;
};

struct Carrier {
    std::string mobileCountryCode = "460";
    std::string mobileNetworkCode = "00";
    std::string name = "中国移动";
    bool operator==(const Carrier&) const = default;
};

struct DeviceProfile {
    std::string machine = "iPhone5,2";
    std::string systemName = "iPhone OS";
    std::string systemVersion = "6.1";
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
    std::optional<Screen> screen = Screen{};    // none: no main screen
    std::optional<Carrier> carrier = Carrier{}; // none: no SIM card
    float batteryLevel = 1.0f;
    BatteryState batteryState = BatteryState::Unplugged;
    uint32_t remoteNotificationTypes =
        RemoteNotificationTypeBadge | RemoteNotificationTypeSound | RemoteNotificationTypeAlert;
    // The system's per-vendor device identifier; none: not available yet, as early after boot.
    std::optional<std::string> identifierForVendor;
    // The hardware address of the network interface "en0"; none: the interface is missing.
    std::optional<std::string> en0Address = "02:4B:56:00:00:01";
    // The pictures the back camera sees; none: the phone has no camera.
    std::optional<std::filesystem::path> cameraFrames;
    bool accelerometer = true;
    // Samples every started accelerometer gets at their times; none: only injected samples.
    std::optional<std::filesystem::path> accelerometerSamples;

    // The defaults overlaid with the entries of a parsed profile. Entries of the wrong kind are logged and
    // left at their defaults.
    static DeviceProfile fromValue(const base::Value& value);
    // A file that cannot be read or parsed gives nothing (and a log line).
    static base::Result<DeviceProfile> load(const std::filesystem::path& file);

    bool operator==(const DeviceProfile&) const = default;
};

} // namespace device
