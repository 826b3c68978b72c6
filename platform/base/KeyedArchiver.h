#pragma once
// Keyed archiving: an object writes its fields by key into a dictionary tagged with its class name, and the
// archive (one such value, or any value holding encoded objects) is stored as one file written atomically,
// or kept as bytes in memory. KeyedUnarchiver reads it back.
//
//   class KCUser : public base::Archivable {
//       std::string archiveClassName() const override { return "KCUser"; }
//       void encodeWithCoder(base::KeyedArchiver& coder) const override {
//           coder.encodeInt64(userId_, "userId");
//           coder.encodeString(userName_, "userName");
//       }
//   };
//   base::KeyedArchiver::archiveRootObject(user, path);
//
// An encoded object is a dictionary with its class name under "$class" and its fields under their keys;
// keys beginning with "$" are reserved. The file format is base::ValueCodec's.

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace base {

class KeyedArchiver;

// What an archivable object provides. Decoding goes through the factory registered for its class name
// (KeyedUnarchiver::registerClass).
class Archivable {
public:
    virtual ~Archivable() = default;
    virtual std::string archiveClassName() const = 0;
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

class KeyedArchiver {
public:
    static constexpr std::string_view kClassKey = "$class";

    void encodeInt64(int64_t value, std::string_view key) { encodeValue(Value(value), key); }
    void encodeDouble(double value, std::string_view key) { encodeValue(Value(value), key); }
    void encodeBool(bool value, std::string_view key) { encodeValue(Value(value), key); }
    void encodeString(std::string_view value, std::string_view key) { encodeValue(Value(value), key); }
    void encodeBytes(Bytes value, std::string_view key) { encodeValue(Value(std::move(value)), key); }
    // Plain values: numbers, texts, bytes, and arrays and dictionaries of them.
    void encodeValue(Value value, std::string_view key);
    // A nested object; nothing is stored for nullptr.
    void encodeObject(const Archivable* object, std::string_view key);
    template <class T> void encodeObject(const std::shared_ptr<T>& object, std::string_view key) {
        encodeObject(static_cast<const Archivable*>(object.get()), key);
    }
    // An array of objects; null elements are left out.
    template <class T> void encodeObjects(const std::vector<std::shared_ptr<T>>& objects, std::string_view key) {
        Array items;
        items.reserve(objects.size());
        for (const auto& object : objects) {
            if (object)
                items.push_back(encodedValue(*object));
        }
        encodeValue(Value(std::move(items)), key);
    }

    // An object as a value (its tagged dictionary), to be archived alone or inside other values.
    static Value encodedValue(const Archivable& object);

    static Bytes archivedData(const Value& root);
    static Bytes archivedData(const Archivable& root) { return archivedData(encodedValue(root)); }
    // Writes the archive to the file atomically. The folder must exist.
    static Result<void> archiveRootObject(const Value& root, const std::filesystem::path& file,
                                                         mode_t mode = 0644);
    static Result<void> archiveRootObject(const Archivable& root, const std::filesystem::path& file,
                                                         mode_t mode = 0644) {
        return archiveRootObject(encodedValue(root), file, mode);
    }

private:
    KeyedArchiver() = default;
    Dictionary fields_;
};

} // namespace base
