#include "platform/base/UserDefaults.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/FileManager.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/base/ValueCodec.h"

#include <mutex>

namespace base {

// What the object holds, shared with the write-behind task so that a task outliving the object does nothing.
struct UserDefaults::Store : std::enable_shared_from_this<Store> {
    mutable std::mutex mutex;
    std::filesystem::path file;
    Dictionary values;
    Dictionary registered;
    uint64_t generation = 0;
    uint64_t savedGeneration = 0;
    uint64_t scheduledWrite = 0; // the pending write-behind, 0 when none
    uint64_t writes = 0;
    std::mutex writeMutex;

    void read() {
        // A process killed while it wrote the file left its temporary file, which no later write replaces.
        AtomicFile::removeLeftovers(file);
        values = Dictionary();
        auto bytes = AtomicFile::read(file);
        if (!bytes) {
            if (bytes.error().code() != ENOENT)
                log(LogLevel::Warning, "user defaults unreadable, starting empty: " + bytes.error().toString());
            return;
        }
        auto stored = ValueCodec::decode(*bytes);
        if (stored && stored->isDictionary())
            values = std::move(*stored).asDictionary();
        else
            log(LogLevel::Warning, "user defaults unreadable, starting empty: " + file.string() + ": " +
                                       (stored ? std::string("not a dictionary") : stored.error().toString()));
    }

    // After a change, with the mutex held: the write-behind to schedule, 0 when one is pending already.
    uint64_t changed() {
        ++generation;
        if (scheduledWrite != 0)
            return 0;
        scheduledWrite = ++writes;
        return scheduledWrite;
    }

    // Without the mutex: the run loop takes its own lock, and drops its tasks under it.
    void scheduleWrite(uint64_t write) {
        if (write == 0)
            return;
        // The ticket ends the schedule however the task ends: run, or dropped with the run loop's work.
        auto ticket = std::shared_ptr<void>(nullptr, [weak = weak_from_this(), write](void*) {
            if (auto store = weak.lock())
                store->endSchedule(write);
        });
        RunLoop::main().performAfterDelay(
            kWriteBehindDelay,
            [weak = weak_from_this(), write, ticket] {
                if (auto store = weak.lock()) {
                    store->endSchedule(write);
                    if (auto status = store->synchronize(); !status)
                        log(LogLevel::Error, "user defaults not saved: " + status.error().toString());
                }
            },
            RunLoopMode::Common);
    }

    void endSchedule(uint64_t write) {
        std::lock_guard lock(mutex);
        if (scheduledWrite == write)
            scheduledWrite = 0;
    }

    Result<void> synchronize() {
        // Writes run one at a time, each with the newest values, so an older snapshot never lands last.
        std::lock_guard writing(writeMutex);
        Value snapshot;
        uint64_t snapshotGeneration = 0;
        std::filesystem::path target;
        {
            std::lock_guard lock(mutex);
            if (generation == savedGeneration)
                return {};
            snapshot = Value(values);
            snapshotGeneration = generation;
            target = file;
        }
        if (auto status = FileManager::createDirectories(target.parent_path()); !status)
            return status;
        if (auto status = AtomicFile::write(target, ValueCodec::encode(snapshot)); !status)
            return status;
        std::lock_guard lock(mutex);
        // A rebind meanwhile started a new count: what was written belongs to the old file.
        if (file == target)
            savedGeneration = snapshotGeneration;
        return {};
    }
};

namespace {

struct Standard {
    std::mutex mutex;
    UserDefaults* defaults = nullptr;
    uint64_t locationsSet = 0; // FileLocations::sharedChanges() when the file was last worked out
};

Standard& standard() {
    static NoDestructor<Standard> slot;
    // Forgotten, not written: the next test reads the defaults of its own folder.
    static const ResetRegistry::Registration reset("base::UserDefaults standard",
                                                   [] { UserDefaults::resetStandardUserDefaults(); });
    return *slot;
}

std::filesystem::path standardFile() {
    return FileLocations::sharedInstance().preferences() / UserDefaults::kFileName;
}

} // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : store_(std::make_shared<Store>()) {
    store_->file = std::move(file);
    store_->read();
    auto write = [weak = std::weak_ptr<Store>(store_)](const Notification&) {
        if (auto store = weak.lock(); store && !store->synchronize())
            log(LogLevel::Error, "user defaults not saved: " + store->file.string());
    };
    background_ = NotificationCenter::defaultCenter().addObserver(kApplicationDidEnterBackgroundNotification, write);
    terminate_ = NotificationCenter::defaultCenter().addObserver(kApplicationWillTerminateNotification, write);
}

UserDefaults::~UserDefaults() {
    background_.reset();
    terminate_.reset();
    if (auto status = synchronize(); !status)
        log(LogLevel::Error, "user defaults not saved: " + status.error().toString());
}

UserDefaults& UserDefaults::standardUserDefaults() {
    Standard& slot = standard();
    std::lock_guard lock(slot.mutex);
    // Asked for on every API call: the file's path is made again only once the locations were set anew.
    const uint64_t locationsSet = FileLocations::sharedChanges();
    if (slot.defaults && locationsSet != 0 && slot.locationsSet == locationsSet) {
        return *slot.defaults;
    }
    const std::filesystem::path file = standardFile();
    if (!slot.defaults) {
        static NoDestructor<UserDefaults> defaults(file);
        slot.defaults = defaults.get();
    } else if (slot.defaults->file() != file) {
        slot.defaults->rebind(file);
    }
    slot.locationsSet = locationsSet;
    return *slot.defaults;
}

void UserDefaults::resetStandardUserDefaults() {
    Standard& slot = standard();
    std::lock_guard lock(slot.mutex);
    if (slot.defaults)
        slot.defaults->rebind(standardFile());
}

void UserDefaults::rebind(std::filesystem::path file) {
    // A write in progress ends first; the pending write-behind finds nothing changed.
    std::lock_guard writing(store_->writeMutex);
    std::lock_guard lock(store_->mutex);
    store_->file = std::move(file);
    store_->read();
    store_->registered = Dictionary();
    store_->generation = 0;
    store_->savedGeneration = 0;
}

std::filesystem::path UserDefaults::file() const {
    std::lock_guard lock(store_->mutex);
    return store_->file;
}

Value UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(store_->mutex);
    if (store_->values.contains(key))
        return store_->values.find(key);
    return store_->registered.find(key);
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    return objectForKey(key).asString();
}

std::optional<Array> UserDefaults::arrayForKey(std::string_view key) const {
    Value value = objectForKey(key);
    if (!value.isArray())
        return std::nullopt;
    return std::move(value).asArray();
}

std::optional<Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
    Value value = objectForKey(key);
    if (!value.isDictionary())
        return std::nullopt;
    return std::move(value).asDictionary();
}

std::optional<Bytes> UserDefaults::dataForKey(std::string_view key) const {
    Value value = objectForKey(key);
    if (!value.isBytes())
        return std::nullopt;
    return std::move(value).asBytes();
}

int64_t UserDefaults::integerForKey(std::string_view key) const {
    return objectForKey(key).asInt64().value_or(0);
}

double UserDefaults::doubleForKey(std::string_view key) const {
    return objectForKey(key).asDouble().value_or(0.0);
}

bool UserDefaults::boolForKey(std::string_view key) const {
    return objectForKey(key).asBool().value_or(false);
}

void UserDefaults::setObject(Value value, std::string_view key) {
    if (value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    uint64_t write = 0;
    {
        std::lock_guard lock(store_->mutex);
        store_->values.set(std::string(key), std::move(value));
        write = store_->changed();
    }
    store_->scheduleWrite(write);
}

void UserDefaults::removeObjectForKey(std::string_view key) {
    uint64_t write = 0;
    {
        std::lock_guard lock(store_->mutex);
        if (store_->values.erase(key))
            write = store_->changed();
    }
    store_->scheduleWrite(write);
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
    std::lock_guard lock(store_->mutex);
    for (const auto& [key, value] : defaults)
        store_->registered.set(key, value);
}

Result<void> UserDefaults::synchronize() {
    return store_->synchronize();
}

} // namespace base
