#pragma once
// The handset's audio session, simulated: the category, activation, the output route and its overrides, the
// other-audio flag, record permission, the proximity sensor and interruptions. There
// is one session per process. Tests set the route, the other-audio flag, permission and proximity, and inject
// interruptions; every request of the client is written to log(), one line each ("category plar",
// "active 1", "override spkr"), so a test can see the order the client asked in.
//
// Listeners (interruption, route change) and the proximity notice run on the thread that injects the event
// (the main thread in tests), as the platform calls them on the main thread.
//
// Thread-safe.

#include "platform/device/StandInLog.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace media {

// The platform's four-character codes.
enum class SessionCategory : uint32_t {
    None = 0,
    RecordAudio = 0x72656361,   // 'reca'
    PlayAndRecord = 0x706c6172, // 'plar'
    MediaPlayback = 0x6d656469, // 'medi'
};

enum class RouteOverride : uint32_t { None = 0, Speaker = 0x73706b72 /* 'spkr' */ };

enum class InterruptionState : uint32_t { End = 0, Begin = 1 };

// Reasons of a route change.
enum class RouteChangeReason : int32_t { NewDeviceAvailable = 1, OldDeviceUnavailable = 2 };

class AudioSession {
public:
    static constexpr std::string_view kProximityStateDidChangeNotification =
        "UIDeviceProximityStateDidChangeNotification";

    static AudioSession& sharedInstance();
    static device::StandInLog& log();

    // --- What the client asks
    // Installs the interruption listener once; false (and nothing changed) when already initialised.
    bool initialize(std::function<void(InterruptionState)> interruptionListener);
    bool initialized() const;
    void addRouteChangeListener(std::function<void(RouteChangeReason)> listener);
    bool setCategory(SessionCategory category);
    SessionCategory category() const;
    // False when a test made activation fail (setActivationFailures).
    bool setActive(bool active, bool notifyOthersOnDeactivation = false);
    bool active() const;
    void setMixWithOthers(bool mix);
    void setBluetoothInput(bool enabled);
    void overrideRoute(RouteOverride route);
    RouteOverride routeOverride() const;
    // The current route's name ("Receiver", "Speaker", "Headphone", "Headset"); empty reads as a failed read.
    std::string route() const;
    bool otherAudioIsPlaying() const;
    // The answer comes on another thread.
    void requestRecordPermission(std::function<void(bool granted)> answer);

    void setProximityMonitoringEnabled(bool enabled);
    bool proximityMonitoringEnabled() const;
    // Near the ear; always false while monitoring is off.
    bool proximityState() const;

    // --- What tests (and the host) set
    // Changes the route; with a reason, the route-change listeners hear it.
    void setRoute(std::string name, int32_t reason = 0);
    void setOtherAudioPlaying(bool playing);
    void setRecordPermission(bool granted);
    // The next `count` activations fail.
    void setActivationFailures(int count);
    // With monitoring on, posts the proximity notice when the state changes.
    void setProximity(bool near);
    void injectInterruption(InterruptionState state);

    // Back to a fresh session: no listeners, route "Speaker", nothing playing elsewhere, permission granted.
    void reset();

private:
    AudioSession() = default;
    struct State;
    State& state() const;
};

} // namespace media
