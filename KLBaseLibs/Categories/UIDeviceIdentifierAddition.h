#pragma once
// What the client asks about the handset: its identifier towards the servers, model names, whether it is a
// slow one, its carrier, screen, battery, memory and storage, and a network diagnosis. Answers come from the
// device profile of the run (platform/device) and, for memory, storage and addresses, from the real system.

#include "platform/base/Value.h"
#include "platform/device/DeviceProfile.h"
#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UIDeviceIdentifierAddition {
    // The keychain's device identifier, "-1" when there is none. No hardware address is read.
    static std::string macAddress();

    static std::string machineModel();
    static std::string machineModelName();
    static std::string prettyMachineModelName();
    static std::string machineModelName(std::string_view code);
    static std::string prettyMachineModelName(std::string_view code);
    static bool isDeviceiPad();
    static bool isIphone5();
    static bool isLowLevelMachine();
    static bool isMainCatalogSupportEmmiter();
    static bool canDeviceSendMessage();
    static bool canDeviceSendMessage(std::string_view modelName);

    static std::optional<std::string> carrierName();
    // Mobile country code and network code, "46000"; nothing without a SIM.
    static std::optional<std::string> carrierCode();

    // Both switch battery monitoring on first.
    static float getBatteryValue();
    static device::BatteryState getBatteryState();

    static uint64_t freeMemory();
    static uint64_t usedMemory();
    // Of the file system that holds the application's data; -1 when it cannot be read.
    static int64_t freeSpace();
    static int64_t totalSpace();

    // Width and height less the 20-point status bar, whether or not it shows.
    static gfx::Size screenSize();
    static double screenWidth() { return screenSize().width; }
    static double screenHeight() { return screenSize().height; }
    static double mainScreenHeight();
    static bool isRetina4inch();

    static std::vector<std::string> localIPAddresses();
    // The IPv4 addresses of the name; an empty name resolves the product's main host. Nothing on failure.
    static std::optional<std::vector<std::string>> getDNSByHostname(std::string_view hostName);
    static std::string getDNSServers();
    // The diagnosis host's verdict (parsed JSON) when a name made of the external address and the session
    // resolves to 127.0.0.1 there; nothing otherwise. Synchronous: never call it on the main thread.
    static std::optional<base::Value> externalIPInfo(std::optional<std::string_view> diagnosisHost);
};
