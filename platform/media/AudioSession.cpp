/*
 * Simulates an audio session as a set of recorded values: client requests change the state and
 * mostly leave a line in the log, while the setters for tests change what the client reads back or
 * trigger its listeners. All of it sits in one process-wide State behind one mutex. The methods
 * that call out, for a route change, an interruption, a proximity notice or a permission answer,
 * first copy what they need under the lock and make the call after letting it go, so a listener
 * can call back into the session. reset() returns everything to the starting values between runs.
 */
#include "platform/media/AudioSession.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>
#include <vector>

namespace media {

namespace {

// Turns a code into its four letters, highest byte first: 0x706c6172 gives 'p', 'l', 'a', 'r'.
// Zero, the None of both enums, becomes "0" so the log line stays printable ("override 0").
std::string fourCc(uint32_t code) {
    if (code == 0) {
        return "0";
    }
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        text.push_back(static_cast<char>((code >> shift) & 0xff));
    }
    return text;
}

} // namespace

// The mutex guards the fields below it. It is not recursive, so a method holding it must not call
// another public method that locks.
struct AudioSession::State {
    mutable std::mutex mutex;
    device::StandInLog log;
    bool initialized = false;
    std::function<void(InterruptionState)> interruptionListener;
    std::vector<std::function<void(RouteChangeReason)>> routeListeners;
    SessionCategory category = SessionCategory::None;
    bool active = false;
    RouteOverride routeOverride = RouteOverride::None;
    std::string route = "Speaker";
    bool otherAudio = false;
    bool permission = true;
    // How many coming activations are still to be refused; setActive() counts it down.
    int activationFailures = 0;
    bool proximityMonitoring = false;
    // The raw sensor value, kept even while monitoring is off; proximityState() is what masks it.
    bool near = false;
};

AudioSession& AudioSession::sharedInstance() {
    static base::NoDestructor<AudioSession> session{AudioSession()};
    // Registered on first use, so a process that never touches the session has nothing to reset.
    static base::ResetRegistry::Registration registration("media::AudioSession", [] { sharedInstance().reset(); });
    return *session;
}

// Takes no lock itself, which is why callers can use it both to reach the mutex and again while
// holding it. The state lives outside the object, so const methods can get at it too.
AudioSession::State& AudioSession::state() const {
    static base::NoDestructor<State> state;
    return *state;
}

device::StandInLog& AudioSession::log() {
    return sharedInstance().state().log;
}

bool AudioSession::initialize(std::function<void(InterruptionState)> interruptionListener) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // A second call keeps the first listener and writes no log line; only reset() makes the
    // session accept a new one.
    if (s.initialized) {
        return false;
    }
    s.initialized = true;
    s.interruptionListener = std::move(interruptionListener);
    s.log.append("initialize");
    return true;
}

bool AudioSession::initialized() const {
    std::lock_guard lock(state().mutex);
    return state().initialized;
}

void AudioSession::addRouteChangeListener(std::function<void(RouteChangeReason)> listener) {
    std::lock_guard lock(state().mutex);
    state().routeListeners.push_back(std::move(listener));
    state().log.append("listen roch");
}

bool AudioSession::setCategory(SessionCategory category) {
    std::lock_guard lock(state().mutex);
    state().category = category;
    state().log.append("category " + fourCc(static_cast<uint32_t>(category)));
    return true;
}

SessionCategory AudioSession::category() const {
    std::lock_guard lock(state().mutex);
    return state().category;
}

bool AudioSession::setActive(bool active, bool notifyOthersOnDeactivation) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Only activation can be made to fail; deactivation goes through and uses up none of the
    // failures. With a count of 2, two activations return false and leave the active flag as it
    // was, and the third succeeds.
    if (active && s.activationFailures > 0) {
        --s.activationFailures;
        s.log.append("active 1 failed");
        return false;
    }
    s.active = active;
    s.log.append(std::string("active ") + (active ? "1" : "0") + (notifyOthersOnDeactivation ? " notify" : ""));
    return true;
}

bool AudioSession::active() const {
    std::lock_guard lock(state().mutex);
    return state().active;
}

// Leaves a log line and nothing else: no value is stored that could be read back.
void AudioSession::setMixWithOthers(bool mix) {
    std::lock_guard lock(state().mutex);
    state().log.append(std::string("cmix ") + (mix ? "1" : "0"));
}

void AudioSession::setBluetoothInput(bool enabled) {
    std::lock_guard lock(state().mutex);
    state().log.append(std::string("cblu ") + (enabled ? "1" : "0"));
}

void AudioSession::overrideRoute(RouteOverride route) {
    std::lock_guard lock(state().mutex);
    state().routeOverride = route;
    state().log.append("override " + fourCc(static_cast<uint32_t>(route)));
}

RouteOverride AudioSession::routeOverride() const {
    std::lock_guard lock(state().mutex);
    return state().routeOverride;
}

std::string AudioSession::route() const {
    std::lock_guard lock(state().mutex);
    return state().route;
}

bool AudioSession::otherAudioIsPlaying() const {
    std::lock_guard lock(state().mutex);
    return state().otherAudio;
}

void AudioSession::requestRecordPermission(std::function<void(bool granted)> answer) {
    bool granted = false;
    {
        std::lock_guard lock(state().mutex);
        // The answer is fixed at the moment of asking; a setRecordPermission() call before it is
        // delivered does not change it.
        granted = state().permission;
        state().log.append("record permission asked");
    }
    base::DispatchQueue::global().async([answer = std::move(answer), granted] { answer(granted); });
}

void AudioSession::setProximityMonitoringEnabled(bool enabled) {
    std::lock_guard lock(state().mutex);
    // Only a real change is logged, so repeated calls with the same value leave a single line.
    if (state().proximityMonitoring != enabled) {
        state().log.append(std::string("proximity monitoring ") + (enabled ? "1" : "0"));
    }
    state().proximityMonitoring = enabled;
}

bool AudioSession::proximityMonitoringEnabled() const {
    std::lock_guard lock(state().mutex);
    return state().proximityMonitoring;
}

bool AudioSession::proximityState() const {
    std::lock_guard lock(state().mutex);
    return state().proximityMonitoring && state().near;
}

void AudioSession::setRoute(std::string name, int32_t reason) {
    std::vector<std::function<void(RouteChangeReason)>> listeners;
    {
        std::lock_guard lock(state().mutex);
        state().route = std::move(name);
        // Reason 0 changes the route silently, as when a test sets up its starting point.
        // Otherwise the list is copied, so a listener that adds another one does not disturb the
        // loop below; the new one hears the next change.
        if (reason != 0) {
            listeners = state().routeListeners;
        }
    }
    for (const auto& listener : listeners) {
        listener(static_cast<RouteChangeReason>(reason));
    }
}

void AudioSession::setOtherAudioPlaying(bool playing) {
    std::lock_guard lock(state().mutex);
    state().otherAudio = playing;
}

void AudioSession::setRecordPermission(bool granted) {
    std::lock_guard lock(state().mutex);
    state().permission = granted;
}

void AudioSession::setActivationFailures(int count) {
    std::lock_guard lock(state().mutex);
    state().activationFailures = count;
}

void AudioSession::setProximity(bool near) {
    bool notify = false;
    {
        std::lock_guard lock(state().mutex);
        // Compared before the new value is stored, or no change would ever be seen. With
        // monitoring off the value is still stored without a notice, so enabling monitoring later
        // can make proximityState() true at once.
        notify = state().proximityMonitoring && state().near != near;
        state().near = near;
    }
    // Posted after the lock is let go, so an observer can call proximityState() and gets the new
    // value.
    if (notify) {
        base::NotificationCenter::defaultCenter().post(kProximityStateDidChangeNotification);
    }
}

void AudioSession::injectInterruption(InterruptionState interruption) {
    std::function<void(InterruptionState)> listener;
    {
        std::lock_guard lock(state().mutex);
        listener = state().interruptionListener;
    }
    // Empty when initialize() has not run since the last reset, or was given no listener; the
    // interruption is then dropped.
    if (listener) {
        listener(interruption);
    }
}

// Changes the fields in place and runs no listener. Clearing the initialized flag is what lets the
// next client call initialize() again.
void AudioSession::reset() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.log.clear();
    s.initialized = false;
    s.interruptionListener = nullptr;
    s.routeListeners.clear();
    s.category = SessionCategory::None;
    s.active = false;
    s.routeOverride = RouteOverride::None;
    s.route = "Speaker";
    s.otherAudio = false;
    s.permission = true;
    s.activationFailures = 0;
    s.proximityMonitoring = false;
    s.near = false;
}

} // namespace media
