#include "platform/device/MotionManager.h"

#include "platform/base/Clock.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace device {

namespace {

struct Receiver {
    std::weak_ptr<MotionManager> manager;
    base::DispatchQueue queue;
    std::weak_ptr<MotionManager::Handler> handler;
};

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
        std::erase_if(state.receivers, [](const Receiver& r) { return r.handler.expired(); });
        receivers = state.receivers;
    }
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
    return state.available.value_or(true);
}

void MotionManager::startAccelerometerUpdates(base::DispatchQueue queue, Handler handler) {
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
    state.log.append("accelerometer start " + std::to_string(interval_).substr(0, 4));
}

void MotionManager::stopAccelerometerUpdates() {
    if (!active_) {
        return;
    }
    active_ = false;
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
