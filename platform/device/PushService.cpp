#include "platform/device/PushService.h"

#include "platform/base/NoDestructor.h"
#include "platform/device/Device.h"

#include <mutex>
#include <string>
#include <utility>

namespace device {

namespace {

struct PushState {
    std::mutex mutex;
    std::optional<PushService::Result> result;
    std::optional<uint32_t> registered;
    std::vector<base::Value> delivered;
    std::vector<base::Value> shown;
    std::function<void()> observer;
    StandInLog log;
};

// The payload's type as the log shows it: its text, or its number.
std::string typeOf(const base::Value& payload) {
    const base::Value& type = payload["type"];
    if (const auto text = type.asString()) {
        return std::string(*text);
    }
    return type.asInt64() ? std::to_string(*type.asInt64()) : std::string("-");
}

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

bool PushService::deliver(base::Value payload) {
    PushState& s = pushState();
    std::function<void()> observer;
    {
        std::lock_guard lock(s.mutex);
        if (!s.registered) {
            s.log.append("dropped " + typeOf(payload));
            return false;
        }
        s.log.append("deliver " + typeOf(payload));
        s.delivered.push_back(std::move(payload));
        observer = s.observer;
    }
    if (observer) {
        observer();
    }
    return true;
}

void PushService::setDeliveryObserver(std::function<void()> observer) {
    PushState& s = pushState();
    std::lock_guard lock(s.mutex);
    s.observer = std::move(observer);
}

std::vector<base::Value> PushService::takeDelivered() {
    PushState& s = pushState();
    std::lock_guard lock(s.mutex);
    return std::exchange(s.delivered, {});
}

void PushService::show(base::Value payload) {
    PushState& s = pushState();
    std::lock_guard lock(s.mutex);
    s.shown.push_back(std::move(payload));
}

std::vector<base::Value> PushService::shown() {
    PushState& s = pushState();
    std::lock_guard lock(s.mutex);
    return s.shown;
}

std::optional<base::Value> PushService::takeNewestShown() {
    PushState& s = pushState();
    std::lock_guard lock(s.mutex);
    if (s.shown.empty()) {
        return std::nullopt;
    }
    base::Value newest = std::move(s.shown.back());
    s.shown.pop_back();
    return newest;
}

void PushService::clearShown() {
    PushState& s = pushState();
    std::lock_guard lock(s.mutex);
    s.shown.clear();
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
        s.delivered.clear();
        s.shown.clear();
        s.observer = nullptr;
    }
    s.log.clear();
}

} // namespace device
