#include "platform/base/Keychain.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/FileManager.h"
#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/SecretService.h"
#include "platform/base/ValueCodec.h"

#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include <sys/stat.h>

namespace base {

namespace {

// Every Keychain object of the process shares the store's file, so one lock serves them all.
std::mutex storeMutex;

// The store as last read, with what identified its file then: every signed call reads the device identifier,
// and reading and decoding the file each time cost more than the call's signing. Under storeMutex; a read looks
// its item up in place rather than copying the store.
struct LoadedStore {
    std::filesystem::path file;
    struct stat identity {};
    Dictionary services;
    bool current = true; // false: read while the file changed, so asked again at the next read
};

std::optional<LoadedStore>& loadedStore() {
    static NoDestructor<std::optional<LoadedStore>> loaded;
    static const ResetRegistry::Registration reset("base::Keychain loaded store", [] { loaded->reset(); });
    return *loaded;
}

// A file replaced or rewritten (by any writer: writes go through a new file) reads as changed.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A file's identity, or none where it is absent.
std::optional<struct stat> identityOf(const std::filesystem::path& path) {
    struct stat identity {};
    if (::stat(path.c_str(), &identity) != 0) {
        return std::nullopt;
    }
    return identity;
}

bool sameIdentity(const std::optional<struct stat>& a, const std::optional<struct stat>& b) {
    return a && b ? sameFile(*a, *b) : !a && !b;
}

// The shared locations' keychain folder as last worked out, and FileLocations::sharedChanges() then.
struct SharedFolder {
    std::mutex mutex;
    uint64_t locationsSet = 0;
    std::filesystem::path folder;
    std::filesystem::path file;
};

SharedFolder& sharedFolder() {
    static NoDestructor<SharedFolder> kept;
    return *kept;
}

} // namespace

struct Keychain::ServiceItems {
    std::string bus;
    std::filesystem::path stamp;
    std::optional<struct stat> stamped;
    // (service, account) -> the item's bytes, or no item.
    std::map<std::pair<std::string, std::string>, std::optional<Bytes>> items;

    // Forgets what was kept unless it was read from this bus with this stamp in place.
    void follow(const std::string& nowBus, const std::filesystem::path& nowStamp,
                const std::optional<struct stat>& identity) {
        if (bus != nowBus || stamp != nowStamp || !sameIdentity(stamped, identity)) {
            items.clear();
            bus = nowBus;
            stamp = nowStamp;
            stamped = identity;
        }
    }
};

// The store: service name -> account name -> bytes.

Keychain::Keychain(std::filesystem::path folder)
    : folder_(std::move(folder)), file_(folder_.empty() ? folder_ : folder_ / kFileName) {}

Keychain& Keychain::sharedInstance() {
    // Resolved at every use, so a write never lands in a folder the process has moved away from.
    static NoDestructor<Keychain> keychain{std::filesystem::path()}; // no folder of its own; outlives exit
    static const ResetRegistry::Registration reset("base::Keychain", [] { keychain->serviceItems_.reset(); });
    return *keychain;
}

// Every signed call reads the device identifier: the shared locations' paths are made again only once the
// locations were set anew.
std::filesystem::path Keychain::path(bool file) const {
    if (!folder_.empty()) {
        return file ? file_ : folder_;
    }
    SharedFolder& kept = sharedFolder();
    std::lock_guard lock(kept.mutex);
    const uint64_t locationsSet = FileLocations::sharedChanges();
    if (locationsSet == 0 || kept.locationsSet != locationsSet || kept.folder.empty()) {
        kept.folder = FileLocations::sharedInstance().keychain();
        kept.file = kept.folder / kFileName;
        kept.locationsSet = locationsSet;
    }
    return file ? kept.file : kept.folder;
}

std::filesystem::path Keychain::folder() const {
    return path(false);
}

std::filesystem::path Keychain::file() const {
    return path(true);
}

const Dictionary& Keychain::load() const {
    static NoDestructor<const Dictionary> none;
    const std::filesystem::path path = file();
    std::optional<LoadedStore>& loaded = loadedStore();
    struct stat identity {};
    if (::stat(path.c_str(), &identity) != 0) {
        loaded.reset();
        return *none;
    }
    if (loaded && loaded->current && loaded->file == path && sameFile(loaded->identity, identity)) {
        return loaded->services;
    }
    loaded.reset();
    auto bytes = AtomicFile::read(path);
    if (!bytes) {
        if (bytes.error().code() != ENOENT)
            log(LogLevel::Warning, "keychain store unreadable: " + bytes.error().toString());
        return *none;
    }
    auto stored = ValueCodec::decode(*bytes);
    if (!stored || !stored->isDictionary()) {
        log(LogLevel::Warning, "keychain store unreadable: " + path.string() + ": " +
                                   (stored ? std::string("not a dictionary") : stored.error().toString()));
        return *none;
    }
    // Reused only when the file read is the one identified: a write between the two is read again next time.
    struct stat after {};
    const bool current = ::stat(path.c_str(), &after) == 0 && sameFile(identity, after);
    loaded = LoadedStore{path, identity, std::move(*stored).asDictionary(), current};
    return loaded->services;
}

Result<void> Keychain::makeFolder() const {
    const std::filesystem::path target = folder();
    if (auto status = FileManager::createDirectories(target); !status)
        return status;
    std::error_code error;
    std::filesystem::permissions(target, std::filesystem::perms::owner_all, error);
    if (error)
        return fail(kFileDomain, error.value(), "chmod " + target.string() + ": " + error.message());
    return {};
}

Result<void> Keychain::store(const Dictionary& services) const {
    if (auto made = makeFolder(); !made)
        return made;
    loadedStore().reset();
    return AtomicFile::write(file(), ValueCodec::encode(Value(services)), 0600);
}

Keychain::ServiceItems& Keychain::serviceItems() const {
    if (!serviceItems_) {
        serviceItems_ = std::make_shared<ServiceItems>();
    }
    return *serviceItems_;
}

void Keychain::serviceChanged(std::string_view service, std::string_view account, std::optional<Bytes> now) const {
    ServiceItems& kept = serviceItems();
    const std::filesystem::path stamp = folder() / kServiceStampName;
    kept.follow(SecretService::bus(), stamp, identityOf(stamp));
    if (!makeFolder() || !AtomicFile::write(stamp, std::string_view(), 0600)) {
        // Other keychains cannot be told: this one asks again too rather than differ from them.
        log(LogLevel::Warning, "keychain: change stamp not written: " + stamp.string());
        kept.items.clear();
        return;
    }
    kept.stamped = identityOf(stamp);
    kept.items[{std::string(service), std::string(account)}] = std::move(now);
}

std::optional<Bytes> Keychain::passwordData(std::string_view service, std::string_view account) const {
    std::lock_guard lock(storeMutex);
    if (SecretService::running()) {
        ServiceItems& kept = serviceItems();
        const std::filesystem::path stamp = folder() / kServiceStampName;
        const std::optional<struct stat> stamped = identityOf(stamp);
        kept.follow(SecretService::bus(), stamp, stamped);
        const std::pair<std::string, std::string> key{service, account};
        if (const auto found = kept.items.find(key); found != kept.items.end()) {
            return found->second;
        }
        if (auto asked = SecretService::lookup(service, account)) {
            if (!*asked) {
                // An item the file kept before the desktop's keychain was there moves into it.
                auto fromFile = fileItem(service, account);
                if (fromFile && SecretService::store(*fromFile, service, account)) {
                    serviceChanged(service, account, fromFile);
                    (void)deleteFileItem(service, account);
                }
                return fromFile;
            }
            // Kept only when no keychain changed an item meanwhile.
            if (sameIdentity(identityOf(stamp), stamped)) {
                kept.items[key] = *asked;
            }
            return std::move(*asked);
        }
        kept.items.clear(); // the service may have restarted with other items
    }
    return fileItem(service, account);
}

Result<void> Keychain::setPasswordData(const Bytes& data, std::string_view service, std::string_view account) {
    std::lock_guard lock(storeMutex);
    if (SecretService::running()) {
        if (SecretService::store(data, service, account)) {
            serviceChanged(service, account, data);
            // No copy stays in plain text.
            return deleteFileItem(service, account);
        }
        serviceItems().items.clear();
    }
    Dictionary services = load();
    Value accounts = services.find(service);
    accounts.set(std::string(account), Value(data));
    services.set(std::string(service), std::move(accounts));
    return store(services);
}

Result<void> Keychain::deleteItem(std::string_view service, std::string_view account) {
    std::lock_guard lock(storeMutex);
    const bool running = SecretService::running();
    const bool cleared = !running || SecretService::clear(service, account);
    if (running) {
        if (cleared) {
            serviceChanged(service, account, std::nullopt);
        } else {
            serviceItems().items.clear();
        }
    }
    if (auto removed = deleteFileItem(service, account); !removed) {
        return removed;
    }
    if (!cleared) {
        return fail(kLibraryDomain, 0,
                    "the Secret Service did not remove " + std::string(service) + "/" + std::string(account));
    }
    return {};
}

std::optional<Bytes> Keychain::fileItem(std::string_view service, std::string_view account) const {
    const Dictionary& services = load();
    const Value& item = services.find(service).find(account);
    if (!item.isBytes())
        return std::nullopt;
    return item.asBytes();
}

Result<void> Keychain::deleteFileItem(std::string_view service, std::string_view account) const {
    Dictionary services = load();
    Value accounts = services.find(service);
    if (!accounts.erase(account))
        return {};
    if (accounts.size() == 0)
        services.erase(service);
    else
        services.set(std::string(service), std::move(accounts));
    return store(services);
}

} // namespace base
