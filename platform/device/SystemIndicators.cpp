#include "platform/device/SystemIndicators.h"

#include "platform/base/NoDestructor.h"

#include <mutex>

namespace device {

namespace {

struct State {
    std::mutex mutex;
    int badge = 0;
    bool network = false;
    StandInLog log;
};

State& state() {
    static base::NoDestructor<State> instance;
    return *instance;
}

} // namespace

int SystemIndicators::iconBadgeNumber() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.badge;
}

void SystemIndicators::setIconBadgeNumber(int number) {
    State& s = state();
    s.log.append("badge " + std::to_string(number));
    std::lock_guard lock(s.mutex);
    s.badge = number;
}

bool SystemIndicators::networkActivityVisible() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.network;
}

void SystemIndicators::setNetworkActivityVisible(bool visible) {
    State& s = state();
    s.log.append(visible ? "network on" : "network off");
    std::lock_guard lock(s.mutex);
    s.network = visible;
}

StandInLog& SystemIndicators::log() {
    return state().log;
}

void SystemIndicators::reset() {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.badge = 0;
        s.network = false;
    }
    s.log.clear();
}

} // namespace device
