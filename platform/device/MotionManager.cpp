/*
 * Hands acceleration samples and errors to the handlers of started managers, from two sources:
 * calls that inject them, and a CSV file named by the device profile. Injected ones go through
 * deliver, which copies the shared receiver list under a mutex and posts to the queues after
 * releasing it. Profile samples are timed on the main run loop for one manager and then posted to
 * its queue. A manager owns its handler while the list and the queued blocks hold weak pointers,
 * so stopping silences what is still queued.
 */
#include "platform/device/MotionManager.h"

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/device/Device.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <mutex>
#include <vector>

namespace device {

namespace {

struct Receiver {
    std::weak_ptr<MotionManager> manager;
    base::DispatchQueue queue;
    std::weak_ptr<MotionManager::Handler> handler;
};

// The mutex guards available and receivers; the log is written outside it. An empty available
// leaves the answer to the device profile.
struct MotionState {
    std::mutex mutex;
    std::optional<bool> available;
    std::vector<Receiver> receivers;
    StandInLog log;
};

MotionState& motionState() {
    static base::NoDestructor<MotionState> state;
    static const base::ResetRegistry::Registration reset("device::MotionManager", [] { MotionManager::reset(); });
    return *state;
}

void deliver(const std::optional<Acceleration>& sample, const std::optional<MotionError>& error) {
    std::vector<Receiver> receivers;
    {
        MotionState& state = motionState();
        std::lock_guard lock(state.mutex);
        // Stopping a manager does not touch this list, so entries whose handler is gone are
        // dropped here, before the copy.
        std::erase_if(state.receivers, [](const Receiver& r) { return r.handler.expired(); });
        receivers = state.receivers;
    }
    // The queues are called without the lock held, so a handler that starts a manager or asks for
    // availability cannot block on it.
    for (const Receiver& receiver : receivers) {
        receiver.queue.async([handler = receiver.handler, sample, error] {
            if (const auto shown = handler.lock()) {
                (*shown)(sample, error);
            }
        });
    }
}

} // namespace

MotionManager::~MotionManager() {
    stopAccelerometerUpdates();
}

bool MotionManager::isAccelerometerAvailable() const {
    MotionState& state = motionState();
    std::lock_guard lock(state.mutex);
    if (state.available) {
        return *state.available;
    }
    return Device::profile().accelerometer;
}

void MotionManager::startAccelerometerUpdates(base::DispatchQueue queue, Handler handler) {
    // These checks come before the stop, so a refused start leaves an earlier one running with its
    // old handler.
    if (!isAccelerometerAvailable() || !queue || !handler) {
        return;
    }
    stopAccelerometerUpdates();
    active_ = true;
    queue_ = queue;
    handler_ = std::make_shared<Handler>(std::move(handler));
    MotionState& state = motionState();
    {
        std::lock_guard lock(state.mutex);
        state.receivers.push_back({weak_from_this(), queue_, handler_});
    }
    // Four characters of the six-decimal text: 0.01 becomes 0.010000 and is logged as 0.01.
    state.log.append("accelerometer start " + std::to_string(interval_).substr(0, 4));
    scheduleProfileSamples();
}

void MotionManager::scheduleProfileSamples() {
    const auto file = Device::profile().accelerometerSamples;
    if (!file) {
        return;
    }
    const double start = base::Clock::currentNow();
    for (Acceleration sample : readSamples(*file)) {
        const double delay = std::max(0.0, sample.timestamp);
        // File times count from the start: a line at 0.5 is due half a second later and carries
        // start + 0.5.
        sample.timestamp = start + delay;
        pending_.push_back(base::RunLoop::main().performAfterDelay(
            delay, [queue = queue_, handler = std::weak_ptr<Handler>(handler_), sample] {
                queue.async([handler, sample] {
                    if (const auto shown = handler.lock()) {
                        (*shown)(sample, std::nullopt);
                    }
                });
            }));
    }
}

std::vector<Acceleration> MotionManager::readSamples(const std::filesystem::path& file) {
    std::vector<Acceleration> samples;
    std::ifstream in(file);
    if (!in) {
        base::log(base::LogLevel::Warning, "accelerometer samples: cannot read " + file.string());
        return samples;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        double values[4];
        const char* at = line.data();
        const char* end = line.data() + line.size();
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i) {
            // from_chars does not skip leading blanks, so spaces are stepped over by hand, before
            // and after each number.
            while (at < end && *at == ' ') {
                ++at;
            }
            const auto [next, error] = std::from_chars(at, end, values[i]);
            // from_chars also accepts inf and nan, which isfinite turns away.
            ok = error == std::errc() && std::isfinite(values[i]);
            at = next;
            while (at < end && *at == ' ') {
                ++at;
            }
            if (ok && i < 3) {
                ok = at < end && *at == ',';
                ++at;
            }
        }
        if (!ok || at != end || values[0] < 0) {
            base::log(base::LogLevel::Warning,
                      "accelerometer samples: " + file.string() + ":" + std::to_string(number) + " skipped");
            continue;
        }
        // The file puts seconds first, the struct last: 0.5,0.1,-0.2,1 gives x 0.1, y -0.2, z 1
        // and timestamp 0.5.
        samples.push_back({values[1], values[2], values[3], values[0]});
    }
    return samples;
}

void MotionManager::stopAccelerometerUpdates() {
    if (!active_) {
        return;
    }
    active_ = false;
    for (base::DelayedCall& call : pending_) {
        call.cancel();
    }
    pending_.clear();
    // The handler goes, so samples already queued for it are dropped.
    handler_.reset();
    motionState().log.append("accelerometer stop");
}

void MotionManager::injectAcceleration(Acceleration sample) {
    if (sample.timestamp == 0) {
        sample.timestamp = base::Clock::currentNow();
    }
    deliver(sample, std::nullopt);
}

void MotionManager::injectError(MotionError error) {
    deliver(std::nullopt, std::move(error));
}

void MotionManager::injectShake() {
    motionState().log.append("shake");
    const double now = base::Clock::currentNow();
    const Acceleration burst[] = {{1.6, -0.4, 0.2, now}, {-1.7, 0.3, -0.1, now + 0.1}, {0.4, 1.8, 0.3, now + 0.2}};
    for (const Acceleration& sample : burst) {
        deliver(sample, std::nullopt);
    }
}

void MotionManager::setAccelerometerAvailable(std::optional<bool> available) {
    MotionState& state = motionState();
    std::lock_guard lock(state.mutex);
    state.available = available;
}

StandInLog& MotionManager::log() {
    return motionState().log;
}

// Managers are not stopped: one that was started stays active and keeps its pending profile
// samples, but gets no injected ones until it is started again.
void MotionManager::reset() {
    MotionState& state = motionState();
    {
        std::lock_guard lock(state.mutex);
        state.available.reset();
        state.receivers.clear();
    }
    state.log.clear();
}

} // namespace device
