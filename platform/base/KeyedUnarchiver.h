#pragma once
// Reads keyed archives written by KeyedArchiver. Objects are rebuilt by factories registered under their
// class names, where each class is defined:
//
//   // KCUser.cpp (the registration must sit in a file that is linked anyway, beside the class's code)
//   static const base::ArchiveRegistration registration("KCUser", [](base::KeyedUnarchiver& coder) {
//       auto user = std::make_shared<KCUser>();
//       user->userId_ = coder.decodeInt64ForKey("userId");
//       return user;
//   });
//   auto user = base::KeyedUnarchiver::unarchiveObjectWithFile<KCUser>(path);
//
// A damaged, truncated, empty or missing archive, an unknown class anywhere in it, or a field of the wrong
// kind reads as no object (nullptr), never as an exception. A missing field reads as 0, false or nothing.

#include "platform/base/KeyedArchiver.h"
#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class KeyedUnarchiver {
public:
    // Builds an object from its fields; nullptr when they make no valid object.
    using Factory = std::function<std::shared_ptr<Archivable>(KeyedUnarchiver& coder)>;
    static void registerClass(std::string className, Factory factory);

    bool containsValueForKey(std::string_view key) const { return fields_.contains(key); }
    // A value of a kind that does not convert (see base::Value) makes the whole archive unreadable.
    int64_t decodeInt64ForKey(std::string_view key);
    double decodeDoubleForKey(std::string_view key);
    bool decodeBoolForKey(std::string_view key);
    std::optional<std::string> decodeStringForKey(std::string_view key);
    std::optional<Bytes> decodeBytesForKey(std::string_view key);
    Value decodeValueForKey(std::string_view key) const { return fields_.find(key); }
    // nullptr when missing or not a T.
    template <class T> std::shared_ptr<T> decodeObjectForKey(std::string_view key) {
        return std::dynamic_pointer_cast<T>(decodeNested(fields_.find(key)));
    }
    // The elements that are T objects.
    template <class T> std::vector<std::shared_ptr<T>> decodeObjectsForKey(std::string_view key) {
        std::vector<std::shared_ptr<T>> objects;
        for (const Value& item : fields_.find(key).asArray()) {
            if (auto object = std::dynamic_pointer_cast<T>(decodeNested(item)))
                objects.push_back(std::move(object));
        }
        return objects;
    }
    // For a factory that finds the fields unusable: the whole archive then reads as nothing.
    void fail() noexcept { failed_ = true; }

    // The archived value as stored, or why there is none (a file that does not read, a damaged archive).
    static Result<Value> unarchiveValueWithData(std::span<const uint8_t> data);
    static Result<Value> unarchiveValueWithFile(const std::filesystem::path& file);
    // The object encoded in a value (KeyedArchiver::encodedValue); nullptr when it is none.
    static std::shared_ptr<Archivable> decodeObject(const Value& encoded);

    template <class T> static std::shared_ptr<T> unarchiveObjectWithData(std::span<const uint8_t> data) {
        auto root = unarchiveValueWithData(data);
        return root ? std::dynamic_pointer_cast<T>(decodeObject(*root)) : nullptr;
    }
    template <class T> static std::shared_ptr<T> unarchiveObjectWithFile(const std::filesystem::path& file) {
        auto root = unarchiveValueWithFile(file);
        return root ? std::dynamic_pointer_cast<T>(decodeObject(*root)) : nullptr;
    }

private:
    explicit KeyedUnarchiver(const Dictionary& fields) : fields_(fields) {}
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // Decodes a nested object; an unknown class or a failed inner object fails this archive too.
    std::shared_ptr<Archivable> decodeNested(const Value& encoded);
    // nullptr with `failed` set when the value names an unknown class or its fields do not decode.
    static std::shared_ptr<Archivable> build(const Value& encoded, bool& failed);
    // A stored value that does not convert to the asked kind.
    void failIfPresent(std::string_view key) noexcept;

    const Dictionary& fields_;
    bool failed_ = false;
};

// Registers a factory at start-up: `static const base::ArchiveRegistration r("Name", factory);`.
struct ArchiveRegistration {
    ArchiveRegistration(std::string className, KeyedUnarchiver::Factory factory) {
        KeyedUnarchiver::registerClass(std::move(className), std::move(factory));
    }
};

} // namespace base
