/*
 * Stores archived values in the keychain under one service name, and keeps the device identifier
 * there. The identifier is read from the keychain, or made and saved when there is none.
 * readAheadSharedUUIDString does that on a serial queue, and sharedUUIDString waits for such a job
 * before it looks for itself. Both share one state, whose mutex guards the chosen keychain and the
 * pending job. The job takes that mutex too, so nobody may wait for it while holding the lock.
 */
#include "KLBaseLibs/KVKeyChain.h"

#include "KLBaseLibs/KLUUID.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"
#include "platform/device/Device.h"

#include <chrono>
#include <future>
#include <mutex>
#include <utility>

namespace {

constexpr std::string_view kService = "KVKeyChain";

struct State {
    std::mutex mutex;
    // Empty means the shared keychain of the platform.
    std::shared_ptr<base::Keychain> chosen;
    // The identifier being read or made ahead of its first use, on a queue of its own.
    base::DispatchQueue aheadQueue = base::DispatchQueue::createSerial("device identifier");
    // Not valid until the first read ahead, and again after a reset.
    std::shared_future<void> ahead;
};

State& state() {
    static base::NoDestructor<State> shared;
    static const base::ResetRegistry::Registration reset("KVKeyChain", [] {
        std::shared_future<void> ahead;
        {
            std::lock_guard lock(shared->mutex);
            // Taken out under the lock but waited for after it, since the job needs the lock in
            // keychain() and would otherwise never finish.
            ahead = std::exchange(shared->ahead, {});
        }
        if (ahead.valid()) {
            ahead.wait();
        }
    });
    return *shared;
}

base::Keychain& keychain() {
    std::lock_guard lock(state().mutex);
    return state().chosen ? *state().chosen : base::Keychain::sharedInstance();
}

// Releases up to 5.1 had no per-vendor identifier.
bool hasIdentifierForVendor(std::string_view systemVersion) {
    // Only the first two parts count: "5.1.1" gives 5 and 1 and is refused, while "6" has no
    // second part, takes 0 for it and passes.
    const std::vector<std::string> parts = base::text::split(systemVersion, ".");
    const int major = base::text::intValue(parts[0]);
    const int minor = parts.size() > 1 ? base::text::intValue(parts[1]) : 0;
    return major > 5 || (major == 5 && minor > 1);
}

} // namespace

void KVKeyChain::setKeychain(std::shared_ptr<base::Keychain> keychain) {
    std::lock_guard lock(state().mutex);
    state().chosen = std::move(keychain);
}

base::Result<void> KVKeyChain::saveData(const base::Value& object, std::string_view key) {
    base::Keychain& store = keychain();
    // The write below replaces the item anyway; its status is the one that counts.
    (void)store.deleteItem(kService, key);
    return store.setPasswordData(base::KeyedArchiver::archivedData(object), kService, key);
}

std::optional<base::Value> KVKeyChain::dataForKey(std::string_view key) {
    base::Keychain& store = keychain();
    const auto data = store.passwordData(kService, key);
    if (!data) {
        return std::nullopt;
    }
    auto value = base::KeyedUnarchiver::unarchiveValueWithData(*data);
    if (!value) {
        // The error is logged and the caller gets the same answer as for a missing item.
        base::log(base::LogLevel::Warning, "Unarchive of " + std::string(key) + " failed: " + value.error().toString());
        (void)store.deleteItem(kService, key); // a damaged item reads as none either way
        return std::nullopt;
    }
    return std::move(*value);
}

base::Result<void> KVKeyChain::deleteData(std::string_view key) {
    return keychain().deleteItem(kService, key);
}

namespace {

// Prefers the stored identifier, then the vendor's, then a new random one. Whatever is chosen is
// saved, so that later calls find it; if saving fails, it is still returned.
std::optional<std::string> readOrMakeIdentifier() {
    if (const auto stored = KVKeyChain::dataForKey(KVKeyChain::kUUIDStringKey)) {
        if (const auto text = stored->asString(); text && !text->empty()) {
            return std::string(*text);
        }
        // An item that holds no identifier is as good as damaged.
        (void)KVKeyChain::deleteData(KVKeyChain::kUUIDStringKey);
    }
    std::optional<std::string> identifier;
    if (hasIdentifierForVendor(device::Device::systemVersion())) {
        identifier = device::Device::identifierForVendor();
    }
    if (!identifier) {
        identifier = KLUUID::uuidString();
    }
    if (const auto saved = KVKeyChain::saveData(base::Value(*identifier), KVKeyChain::kUUIDStringKey); !saved) {
        base::log(base::LogLevel::Warning, "device identifier not stored: " + saved.error().message());
    }
    return identifier;
}

} // namespace

void KVKeyChain::readAheadSharedUUIDString() {
    State& shared = state();
    std::lock_guard lock(shared.mutex);
    // A wait of zero seconds only asks whether the job is done. A finished one does not stop a new
    // read.
    if (shared.ahead.valid() && shared.ahead.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return; // one is on its way
    }
    // A promise cannot be copied; the shared pointer lets the job hold it and keeps it alive until
    // the job has run.
    auto made = std::make_shared<std::promise<void>>();
    shared.ahead = made->get_future().share();
    shared.aheadQueue.async([made] {
        (void)readOrMakeIdentifier();
        // Set only after the identifier was read or saved, so those who wait find it in the
        // keychain.
        made->set_value();
    });
}

std::optional<std::string> KVKeyChain::sharedUUIDString() {
    std::shared_future<void> ahead;
    {
        // The future is copied so that the wait happens outside the lock.
        std::lock_guard lock(state().mutex);
        ahead = state().ahead;
    }
    // Made meanwhile by another caller, a second identifier would replace the one being written.
    if (ahead.valid()) {
        ahead.wait();
    }
    // The future carries no value, so the identifier is read from the keychain again, or made here
    // if no job ran.
    return readOrMakeIdentifier();
}
