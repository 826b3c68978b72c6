#include "platform/device/PushService.h"

#include "platform/base/NoDestructor.h"
#include "platform/device/Device.h"

#include <mutex>

namespace device {

namespace {

struct PushState {
    std::mutex mutex;
    std::optional<PushService::Result> result;
    std::optional<uint32_t> registered;
    StandInLog log;
};

PushState& pushState() {
    static base::NoDestructor<PushState> instance;
    return *instance;
}

} // namespace

base::Bytes PushService::defaultToken() {
    base::Bytes token(32);
    for (size_t i = 0; i < token.size(); ++i) {
        token[i] = uint8_t(0xA0 + i);
    }
    return token;
}

PushService::Result PushService::registerForTypes(uint32_t types) {
    PushState& s = pushState();
    s.log.append("register " + std::to_string(types));
    std::lock_guard lock(s.mutex);
    const Result result = s.result.value_or(Result(defaultToken()));
    if (std::holds_alternative<base::Bytes>(result)) {
        s.registered = types;
    }
    return result;
}

void PushService::unregister() {
    PushState& s = pushState();
    s.log.append("unregister");
    std::lock_guard lock(s.mutex);
    s.registered.reset();
}

uint32_t PushService::enabledTypes() {
    const uint32_t allowed = Device::enabledRemoteNotificationTypes();
    PushState& s = pushState();
    std::lock_guard lock(s.mutex);
    return s.registered ? (*s.registered & allowed) : 0;
}

bool PushService::isRegistered() {
    PushState& s = pushState();
    std::lock_guard lock(s.mutex);
    return s.registered.has_value();
}

void PushService::setRegistrationResult(Result result) {
    PushState& s = pushState();
    std::lock_guard lock(s.mutex);
    s.result = std::move(result);
}

StandInLog& PushService::log() {
    return pushState().log;
}

void PushService::reset() {
    PushState& s = pushState();
    {
        std::lock_guard lock(s.mutex);
        s.result.reset();
        s.registered.reset();
    }
    s.log.clear();
}

} // namespace device
