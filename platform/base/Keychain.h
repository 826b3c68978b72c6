#pragma once
// Generic-password items by service and account name, each holding bytes. Where a Secret Service runs on the
// session bus (SecretService), items are kept there and none stays in plain text: an item found in the file
// moves into the service when read. Where none runs, or it refuses a write, they are kept in one file, mode
// 0600, in the private keychain folder (FileLocations::keychain()), which outlives a reset of the client's
// data. A damaged file reads as holding no item; the next write replaces it. Thread-safe.
//
// What the service answered is kept in memory, as the file is once read: every signed call reads the device
// identifier, and asking the service is a D-Bus round trip. Either is read again when it may have changed: the
// file when it was replaced, the service's items when the bus changed, a call to the service failed, or any
// keychain of the folder (this process's or another's) changed an item there, which replaces the stamp file
// kServiceStampName.

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class Keychain {
public:
    static constexpr const char* kFileName = "items.keychain";
    static constexpr const char* kServiceStampName = "items.changed";

    // Items in `folder`, created (mode 0700) at the first write.
    explicit Keychain(std::filesystem::path folder);

    // The keychain of this process, in FileLocations::sharedInstance().keychain() as it is at each use.
    static Keychain& sharedInstance();

    std::optional<Bytes> passwordData(std::string_view service, std::string_view account) const;
    // Adds the item or replaces its data.
    Result<void> setPasswordData(const Bytes& data, std::string_view service, std::string_view account);
    // Success when no such item exists.
    Result<void> deleteItem(std::string_view service, std::string_view account);

    std::filesystem::path file() const;

private:
    Keychain() = default;
    std::filesystem::path folder() const;
    std::filesystem::path path(bool file) const;
    // The folder, made private.
    Result<void> makeFolder() const;
    // The store as read, kept under the store's lock until the next load or store; empty when absent or damaged.
    const Dictionary& load() const;
    Result<void> store(const Dictionary& services) const;
    std::optional<Bytes> fileItem(std::string_view service, std::string_view account) const;
    // Leaves the file as it is (or absent) when it holds no such item.
    Result<void> deleteFileItem(std::string_view service, std::string_view account) const;

    struct ServiceItems;
    // The service's answers as kept (none while it is not asked). Under the store's lock.
    ServiceItems& serviceItems() const;
    // Records an item this keychain changed in the service: the stamp is replaced, so that other keychains of
    // the folder ask again, and this one keeps what it wrote.
    void serviceChanged(std::string_view service, std::string_view account, std::optional<Bytes> now) const;

    std::filesystem::path folder_; // empty: the shared locations' keychain folder
    std::filesystem::path file_;   // the store's file in folder_
    mutable std::shared_ptr<ServiceItems> serviceItems_;
};

} // namespace base
