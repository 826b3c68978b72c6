#include "KCCommon/DataPersistence/KCMemoryCopy.h"

#include "KCCommon/DataPersistence/KCPersistenceFiles.h"

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"

void KCMemoryCopy::save(const std::optional<std::filesystem::path>& file, const base::Value& value, int64_t owner) {
    if (!file) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        present_ = !value.isNull();
        value_ = value;
        owner_ = owner;
    }
    KCPersistenceFiles::writeArchive(file, value);
}

base::Value KCMemoryCopy::read(const std::optional<std::filesystem::path>& file, int64_t owner) {
    std::lock_guard lock(mutex_);
    if (present_ && owner_ == owner) {
        return value_;
    }
    present_ = false;
    value_ = KCPersistenceFiles::readArchive(file);
    if (!value_.isNull()) {
        present_ = true;
        owner_ = owner;
    }
    return value_;
}

void KCMemoryCopy::saveArchivedDefaults(const std::string& key, const base::Value& value, int64_t owner) {
    std::lock_guard lock(mutex_);
    present_ = !value.isNull();
    value_ = value;
    owner_ = owner;
    KCPersistenceFiles::defaults().setObject(base::Value(base::KeyedArchiver::archivedData(value)), key);
}

base::Value KCMemoryCopy::readDefaults(const std::optional<std::string>& key, int64_t owner, bool archived) {
    std::lock_guard lock(mutex_);
    if (present_ && owner_ == owner) {
        return value_;
    }
    value_ = base::Value();
    if (key) {
        value_ = KCPersistenceFiles::defaults().objectForKey(*key);
        if (archived) {
            value_ = value_.isBytes()
                         ? base::KeyedUnarchiver::unarchiveValueWithData(value_.asBytes()).value_or(base::Value())
                         : base::Value();
        }
    }
    present_ = !value_.isNull();
    owner_ = owner;
    return value_;
}

void KCMemoryCopy::drop() {
    std::lock_guard lock(mutex_);
    present_ = false;
    value_ = base::Value();
}
