#include "platform/base/UserDefaults.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/FileManager.h"
#include "platform/base/Log.h"
#include "platform/base/ValueCodec.h"

namespace base {

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    if (auto bytes = AtomicFile::read(file_)) {
        auto stored = ValueCodec::decode(*bytes);
        if (stored && stored->isDictionary())
            values_ = std::move(*stored).asDictionary();
        else
            log(LogLevel::Warning, "user defaults unreadable, starting empty: " + file_.string());
    }
}

UserDefaults::~UserDefaults() {
    if (IoStatus status = synchronize(); !status)
        log(LogLevel::Error, "user defaults not saved: " + status.error);
}

UserDefaults& UserDefaults::standardUserDefaults() {
    static UserDefaults defaults(FileLocations::shared().preferences() / kFileName);
    return defaults;
}

Value UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (values_.contains(key))
        return values_.find(key);
    return registered_.find(key);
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
    std::lock_guard lock(mutex_);
    values_.set(std::string(key), std::move(value));
    ++generation_;
}

void UserDefaults::removeObjectForKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key))
        ++generation_;
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults)
        registered_.set(key, value);
}

IoStatus UserDefaults::synchronize() {
    // Writes run one at a time, each with the newest values, so an older snapshot never lands last.
    std::lock_guard writing(writeMutex_);
    Value snapshot;
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (generation_ == savedGeneration_)
            return IoStatus::success();
        snapshot = Value(values_);
        generation = generation_;
    }
    if (IoStatus status = FileManager::createDirectories(file_.parent_path()); !status)
        return status;
    if (IoStatus status = AtomicFile::write(file_, ValueCodec::encode(snapshot)); !status)
        return status;
    std::lock_guard lock(mutex_);
    savedGeneration_ = generation;
    return IoStatus::success();
}

} // namespace base
