/*
 * Holds the badge number and the spinner flag in one process-wide state, with nothing drawn. The
 * setters log first and then store under the mutex, so a request is logged even when it repeats
 * the current value.
 */
#include "platform/device/SystemIndicators.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>

namespace device {

namespace {

struct IndicatorState {
    std::mutex mutex;
    int badge = 0;
    bool network = false;
    StandInLog log;
};

IndicatorState& indicatorState() {
    static base::NoDestructor<IndicatorState> instance;
    // The first use of any member registers the reset, once; a run that never touches the
    // indicators registers none.
    static const base::ResetRegistry::Registration reset("device::SystemIndicators", [] { SystemIndicators::reset(); });
    return *instance;
}

} // namespace

int SystemIndicators::iconBadgeNumber() {
    IndicatorState& s = indicatorState();
    std::lock_guard lock(s.mutex);
    return s.badge;
}

void SystemIndicators::setIconBadgeNumber(int number) {
    IndicatorState& s = indicatorState();
    // The log has its own lock, so another thread may see this line just before the new number.
    s.log.append("badge " + std::to_string(number));
    std::lock_guard lock(s.mutex);
    s.badge = number;
}

bool SystemIndicators::networkActivityVisible() {
    IndicatorState& s = indicatorState();
    std::lock_guard lock(s.mutex);
    return s.network;
}

void SystemIndicators::setNetworkActivityVisible(bool visible) {
    IndicatorState& s = indicatorState();
    s.log.append(visible ? "network on" : "network off");
    std::lock_guard lock(s.mutex);
    s.network = visible;
}

StandInLog& SystemIndicators::log() {
    return indicatorState().log;
}

void SystemIndicators::reset() {
    IndicatorState& s = indicatorState();
    {
        std::lock_guard lock(s.mutex);
        s.badge = 0;
        s.network = false;
    }
    s.log.clear();
}

} // namespace device
