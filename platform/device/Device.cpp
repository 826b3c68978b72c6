/*
 * Answers questions about the handset from one process-wide profile behind a mutex. The getters go
 * through query, which takes the lock, loads the profile on first use, logs what was asked and
 * returns a copy, so callers hold no reference into the shared state. setProfile swaps the whole
 * profile under the same lock, and loadProfile reads a file first and then hands it over.
 */
#include "platform/device/Device.h"

#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <cstdlib>
#include <mutex>

namespace device {

namespace {

struct State {
    std::mutex mutex;
    // True once the environment has been consulted or a profile was set; either way the
    // environment is not read again until a reset.
    bool loaded = false;
    DeviceProfile profile;
    bool batteryMonitoring = false;
};

// Lives to the end of the process: queue workers may still ask after main returns.
State& state() {
    static base::NoDestructor<State> shared;
    // Registered once, on the first call of state. Clearing loaded makes the next question read
    // the environment variable again.
    static const base::ResetRegistry::Registration reset("device::Device", [] {
        const std::lock_guard lock(shared->mutex);
        shared->loaded = false;
        shared->profile = DeviceProfile();
        shared->batteryMonitoring = false;
    });
    return *shared;
}

// The caller holds the lock.
void loadFromEnvironmentOnce(State& s) {
    if (s.loaded) {
        return;
    }
    // Set before the read, so a file that fails is tried and warned about once and the defaults
    // stay in force.
    s.loaded = true;
    if (const char* file = std::getenv("KELVOR_DEVICE_PROFILE"); file != nullptr && *file != '\0') {
        if (auto read = DeviceProfile::load(file)) {
            s.profile = std::move(*read);
        } else {
            base::log(base::LogLevel::Warning, "device profile " + std::string(file) + ": " + read.error().toString());
        }
    }
}

// The lock is held while read runs and is not recursive, so read must not call back into Device. A
// read that returns nothing works too, as setBatteryMonitoringEnabled shows.
template <class F> auto query(std::string_view what, F read) {
    State& s = state();
    const std::lock_guard lock(s.mutex);
    loadFromEnvironmentOnce(s);
    base::log(base::LogLevel::Debug, "device: asked for " + std::string(what));
    return read(s);
}

} // namespace

DeviceProfile Device::profile() {
    return query("the profile", [](State& s) { return s.profile; });
}

void Device::setProfile(DeviceProfile profile) {
    State& s = state();
    const std::lock_guard lock(s.mutex);
    // Keeps the first later question from replacing this profile with the environment's.
    s.loaded = true;
    s.profile = std::move(profile);
}

base::Result<void> Device::loadProfile(const std::filesystem::path& file) {
    auto read = DeviceProfile::load(file);
    if (!read) {
        // Returns before the shared state is touched, so the earlier profile stays.
        return base::fail(read.error());
    }
    setProfile(std::move(*read));
    return {};
}

std::string Device::machine() {
    return query("the machine", [](State& s) { return s.profile.machine; });
}

std::string Device::systemName() {
    return query("the system name", [](State& s) { return s.profile.systemName; });
}

std::string Device::systemVersion() {
    return query("the system version", [](State& s) { return s.profile.systemVersion; });
}

UserInterfaceIdiom Device::userInterfaceIdiom() {
    return query("the interface idiom", [](State& s) { return s.profile.idiom; });
}

std::optional<Screen> Device::mainScreen() {
    return query("the main screen", [](State& s) { return s.profile.screen; });
}

std::optional<Carrier> Device::carrier() {
    return query("the carrier", [](State& s) { return s.profile.carrier; });
}

void Device::setBatteryMonitoringEnabled(bool enabled) {
    query("battery monitoring", [enabled](State& s) { s.batteryMonitoring = enabled; });
}

bool Device::batteryMonitoringEnabled() {
    return query("whether the battery is monitored", [](State& s) { return s.batteryMonitoring; });
}

float Device::batteryLevel() {
    // With a profile level of 0.8 this gives -1 until monitoring is on, then 0.8.
    return query("the battery level", [](State& s) { return s.batteryMonitoring ? s.profile.batteryLevel : -1.0f; });
}

BatteryState Device::batteryState() {
    return query("the battery state",
                 [](State& s) { return s.batteryMonitoring ? s.profile.batteryState : BatteryState::Unknown; });
}

uint32_t Device::enabledRemoteNotificationTypes() {
    return query("the remote-notification types", [](State& s) { return s.profile.remoteNotificationTypes; });
}

std::optional<std::string> Device::identifierForVendor() {
    return query("the identifier for the vendor", [](State& s) { return s.profile.identifierForVendor; });
}

std::optional<std::string> Device::hardwareAddress(std::string_view interface) {
    // Any other name is answered without a log line and without loading the profile.
    if (interface != "en0") {
        return std::nullopt;
    }
    return query("the hardware address of en0", [](State& s) { return s.profile.en0Address; });
}

} // namespace device
