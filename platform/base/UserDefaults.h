#pragma once
// Small settings of the application that outlive a restart: one dictionary of values, kept in one file
// written atomically. Values set here are seen at once by every reader; they reach the file at
// synchronize() and, at the latest, when the object goes away. Registered defaults answer for keys that
// were never set and are not stored.
//
// The typed getters convert plainly (see base::Value): integerForKey() of a text is 0, stringForKey() of a
// number is nothing. Thread-safe.

#include "platform/base/IoStatus.h"
#include "platform/base/Value.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class UserDefaults {
public:
    static constexpr const char* kFileName = "UserDefaults.archive";

    // Reads the file; a missing or damaged file starts empty.
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The application's defaults, in FileLocations::shared().preferences(), created on first use.
    static UserDefaults& standardUserDefaults();

    // The stored value, else the registered default, else null.
    Value objectForKey(std::string_view key) const;
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<Array> arrayForKey(std::string_view key) const;
    std::optional<Dictionary> dictionaryForKey(std::string_view key) const;
    std::optional<Bytes> dataForKey(std::string_view key) const;
    // 0, 0.0 and false when the value is missing or no number.
    int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;

    // Setting a null value removes the key.
    void setObject(Value value, std::string_view key);
    void setInteger(int64_t value, std::string_view key) { setObject(Value(value), key); }
    void setDouble(double value, std::string_view key) { setObject(Value(value), key); }
    void setBool(bool value, std::string_view key) { setObject(Value(value), key); }
    void removeObjectForKey(std::string_view key);

    // Adds to the registered defaults (kept in memory only).
    void registerDefaults(const Dictionary& defaults);

    // Writes the values to the file when they changed since the last write.
    IoStatus synchronize();

    const std::filesystem::path& file() const noexcept { return file_; }

private:
    const std::filesystem::path file_;
    mutable std::mutex mutex_;
    Dictionary values_;
    Dictionary registered_;
    uint64_t generation_ = 0;
    uint64_t savedGeneration_ = 0;
    std::mutex writeMutex_;
};

} // namespace base
