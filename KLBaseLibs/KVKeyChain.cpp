#include "KLBaseLibs/KVKeyChain.h"

#include "KLBaseLibs/KLUUID.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/device/Device.h"

#include <mutex>

namespace {

constexpr std::string_view kService = "KVKeyChain";

std::mutex keychainMutex;
std::shared_ptr<base::Keychain> chosenKeychain;

base::Keychain& keychain() {
    std::lock_guard lock(keychainMutex);
    return chosenKeychain ? *chosenKeychain : base::Keychain::shared();
}

// Releases up to 5.1 had no per-vendor identifier.
bool hasIdentifierForVendor(std::string_view systemVersion) {
    const std::vector<std::string> parts = base::text::split(systemVersion, ".");
    const int major = base::text::intValue(parts[0]);
    const int minor = parts.size() > 1 ? base::text::intValue(parts[1]) : 0;
    return major > 5 || (major == 5 && minor > 1);
}

} // namespace

void KVKeyChain::setKeychain(std::shared_ptr<base::Keychain> keychain) {
    std::lock_guard lock(keychainMutex);
    chosenKeychain = std::move(keychain);
}

base::Expected<void, std::string> KVKeyChain::saveData(const base::Value& object, std::string_view key) {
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
        base::log(base::LogLevel::Warning, "Unarchive of " + std::string(key) + " failed: damaged archive");
        (void)store.deleteItem(kService, key); // a damaged item reads as none either way
        return std::nullopt;
    }
    return value;
}

base::Expected<void, std::string> KVKeyChain::deleteData(std::string_view key) {
    return keychain().deleteItem(kService, key);
}

std::optional<std::string> KVKeyChain::sharedUUIDString() {
    if (const auto stored = dataForKey(kUUIDStringKey)) {
        if (const auto text = stored->asString(); text && !text->empty()) {
            return std::string(*text);
        }
        (void)deleteData(kUUIDStringKey); // an item that holds no identifier is as good as damaged
    }
    std::optional<std::string> identifier;
    if (hasIdentifierForVendor(device::Device::systemVersion())) {
        identifier = device::Device::identifierForVendor();
    }
    if (!identifier) {
        identifier = KLUUID::uuidString();
    }
    if (const auto saved = saveData(base::Value(*identifier), kUUIDStringKey); !saved) {
        base::log(base::LogLevel::Warning, "device identifier not stored: " + saved.error());
    }
    return identifier;
}
