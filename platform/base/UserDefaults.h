#pragma once
// Small settings of the application that outlive a restart: one dictionary of values, kept in one file
// written atomically. Values set here are seen at once by every reader. A change reaches the file
// kWriteBehindDelay after it on the main run loop (one write for every change made meanwhile), at
// synchronize(), when the application goes to the background or terminates, and when the object goes away.
// A process killed before any of these loses the change: a value that must outlive a crash (sign-in state,
// positions in queues, read marks) is written at once, by calling synchronize() right after the change.
// Registered defaults answer for keys that were never set and are not stored.
//
// The typed getters convert plainly (see base::Value): integerForKey() of a text is 0, stringForKey() of a
// number is nothing. Thread-safe.

#include "platform/base/Status.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace base {

class UserDefaults {
public:
    static constexpr const char* kFileName = "UserDefaults.archive";
    // Seconds from a change to its write on the main run loop's clock.
    static constexpr double kWriteBehindDelay = 1.0;

    // Reads the file; a missing or damaged file starts empty.
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The application's defaults, in the preferences folder of FileLocations::sharedInstance(): made on first use and
    // bound again, with what is saved there, when the shared locations change. Never destroyed, so nothing is
    // written at exit; the terminate notice writes.
    static UserDefaults& standardUserDefaults();
    // Forgets the application's defaults without writing them (values, registered defaults, a pending write);
    // the next use reads the file of the shared locations then. Tests reset them with their own folder, so
    // that nothing of one test reaches another or a folder that is gone.
    static void resetStandardUserDefaults();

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
    Result<void> synchronize();

    std::filesystem::path file() const;

private:
    struct Store;
    // Reads another file in place of the current one, dropping what was not written.
    void rebind(std::filesystem::path file);

    std::shared_ptr<Store> store_;
    ObserverToken background_;
    ObserverToken terminate_;
};

} // namespace base
