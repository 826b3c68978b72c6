/*
 * Keeps the phone's push state in one process-wide object: the registration with its token, the
 * payloads delivered but not yet taken, and the notification centre. A registration has to come
 * first for deliver(), which drops payloads without one; show() fills the centre separately and
 * does not look at the registration. Registering, delivering and changing the centre work under
 * one mutex, copy the observer concerned there and call it after the lock is released, so that it
 * can call back into the service.
 */
#include "platform/device/PushService.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/device/Device.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <utility>

namespace device {

namespace {

// The mutex guards every field but the log, which locks itself. deliver() writes the log with the
// mutex held, so code holding the log's lock must not go on to take this one.
struct PushState {
    std::mutex mutex;
    std::optional<PushService::Result> result;
    std::optional<uint32_t> registered;
    std::optional<base::Bytes> token;
    std::vector<base::Value> delivered;
    std::vector<PushService::Shown> shown;
    // Counts up from 1 and is left alone by reset(), so an id kept from before a reset cannot name
    // a later push.
    uint64_t nextShownId = 1;
    std::function<void()> observer;
    std::function<void()> registrationObserver;
    std::function<void()> shownObserver;
    StandInLog log;
};

// The payload's type as the log shows it: its text, or its number.
std::string typeOf(const base::Value& payload) {
    const base::Value& type = payload["type"];
    if (const auto text = type.asString()) {
        return std::string(*text);
    }
    // A payload whose type is neither text nor an integer is logged as "-".
    return type.asInt64() ? std::to_string(*type.asInt64()) : std::string("-");
}

PushState& pushState() {
    static base::NoDestructor<PushState> instance;
    return *instance;
}

} // namespace

// registerForTypes() calls this with the state's mutex held, so nothing here may lock it again, as
// token() would.
base::Bytes PushService::defaultToken() {
    constexpr size_t kTokenSize = 32;
    const std::filesystem::path file = base::FileLocations::sharedInstance().library() / "push-token";
    // A kept file of another length, say 20 bytes, is passed over and a new token is written in
    // its place.
    if (auto kept = base::AtomicFile::read(file); kept && kept->size() == kTokenSize) {
        return std::move(*kept);
    }
    base::Bytes token(kTokenSize);
    std::random_device random;
    for (auto& byte : token) {
        // The cast keeps the low eight bits of each draw: 0x1234 gives 0x34.
        byte = static_cast<uint8_t>(random());
    }
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    // A failed write, also one for want of the folder, costs only the keeping: this call still
    // returns its token, but a later call that finds no file makes a different one.
    if (const auto written = base::AtomicFile::write(file, token); !written) {
        base::log(base::LogLevel::Warning, "push: the device token is not kept: " + written.error().toString());
    }
    return token;
}

PushService::Result PushService::registerForTypes(uint32_t types) {
    PushState& s = pushState();
    s.log.append("register " + std::to_string(types));
    std::function<void()> observer;
    Result result;
    {
        std::lock_guard lock(s.mutex);
        // Making the default under the lock lets two first registrations at once agree on one
        // token: the second reads the file the first wrote.
        result = s.result ? *s.result : Result(defaultToken());
        // An error changes nothing here, so an earlier registration and its token stay in force;
        // the observer is called in either case.
        if (const auto* token = std::get_if<base::Bytes>(&result)) {
            s.registered = types;
            s.token = *token;
        }
        observer = s.registrationObserver;
    }
    if (observer) {
        observer();
    }
    return result;
}

void PushService::unregister() {
    PushState& s = pushState();
    s.log.append("unregister");
    std::function<void()> observer;
    {
        std::lock_guard lock(s.mutex);
        s.registered.reset();
        s.token.reset();
        observer = s.registrationObserver;
    }
    if (observer) {
        observer();
    }
}

std::optional<base::Bytes> PushService::token() {
    PushState& s = pushState();
    std::lock_guard lock(s.mutex);
    return s.token;
}

std::string PushService::tokenText() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // value_or returns its own copy of the bytes, which lives as long as the loop although the
    // optional from token() does not. A byte 0xAF adds "af".
    for (const uint8_t byte : token().value_or(base::Bytes())) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xf];
    }
    return text;
}

// A call that copied the previous observer before this change may still run it afterwards; the
// same holds for the other two observers.
void PushService::setRegistrationObserver(std::function<void()> observer) {
    PushState& s = pushState();
    std::lock_guard lock(s.mutex);
    s.registrationObserver = std::move(observer);
}

uint32_t PushService::enabledTypes() {
    const uint32_t allowed = Device::enabledRemoteNotificationTypes();
    PushState& s = pushState();
    std::lock_guard lock(s.mutex);
    // Registered for 7 with 5 allowed gives 5: a type needs its bit in both masks.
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
        // The type has to be read before the payload is moved into the list.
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
    // Leaves an empty list behind, so each delivered payload is handed out once.
    return std::exchange(s.delivered, {});
}

namespace {

// Runs a change of the notification centre under the lock, then tells its presenter outside it.
template <class Change> auto changeShown(Change change) {
    PushState& s = pushState();
    std::function<void()> observer;
    auto result = [&] {
        std::lock_guard lock(s.mutex);
        // Copied under the same lock as the change, so the observer called is the one in force
        // when the change was made. It is also called when the change found nothing to do, as for
        // an id that is gone.
        observer = s.shownObserver;
        return change(s);
    }();
    if (observer) {
        observer();
    }
    return result;
}

} // namespace

uint64_t PushService::show(base::Value payload) {
    return changeShown([&](PushState& s) {
        s.shown.push_back({s.nextShownId, std::move(payload)});
        return s.nextShownId++;
    });
}

std::vector<base::Value> PushService::shown() {
    std::vector<base::Value> payloads;
    // The entries are copies made under the lock, so their payloads can be moved out without
    // touching the centre.
    for (auto& entry : shownEntries()) {
        payloads.push_back(std::move(entry.payload));
    }
    return payloads;
}

std::vector<PushService::Shown> PushService::shownEntries() {
    PushState& s = pushState();
    std::lock_guard lock(s.mutex);
    return s.shown;
}

std::optional<base::Value> PushService::takeNewestShown() {
    const auto entries = shownEntries();
    // The lock is free between the look and the taking: if another thread takes that push
    // meanwhile, the answer is none even when older ones remain. An empty centre returns without
    // calling the observer.
    return entries.empty() ? std::nullopt : takeShown(entries.back().id);
}

std::optional<base::Value> PushService::takeShown(uint64_t id) {
    return changeShown([id](PushState& s) -> std::optional<base::Value> {
        const auto found =
            std::find_if(s.shown.begin(), s.shown.end(), [id](const Shown& entry) { return entry.id == id; });
        if (found == s.shown.end()) {
            return std::nullopt;
        }
        base::Value payload = std::move(found->payload);
        s.shown.erase(found);
        return payload;
    });
}

void PushService::clearShown() {
    changeShown([](PushState& s) {
        s.shown.clear();
        // changeShown() stores what the change returns, so it needs a value even though nobody
        // reads this one.
        return true;
    });
}

void PushService::setShownObserver(std::function<void()> observer) {
    PushState& s = pushState();
    std::lock_guard lock(s.mutex);
    s.shownObserver = std::move(observer);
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
        s.token.reset();
        s.delivered.clear();
        s.shown.clear();
        s.observer = nullptr;
        s.registrationObserver = nullptr;
        s.shownObserver = nullptr;
    }
    s.log.clear();
}

} // namespace device
