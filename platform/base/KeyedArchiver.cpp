/*
 * Turns an object into a dictionary tagged with its class name, using a fresh coder for each
 * nested object, and encodes the result to bytes or a file.
 */
#include "platform/base/KeyedArchiver.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/ValueCodec.h"

namespace base {

void KeyedArchiver::encodeValue(Value value, std::string_view key) {
    fields_.set(std::string(key), std::move(value));
}

void KeyedArchiver::encodeObject(const Archivable* object, std::string_view key) {
    if (object)
        encodeValue(encodedValue(*object), key);
}

Value KeyedArchiver::encodedValue(const Archivable& object) {
    KeyedArchiver coder;
    object.encodeWithCoder(coder);
    // The tag goes in after the object's own fields; KeyedUnarchiver::build() picks the factory by
    // it and gives nullptr without it.
    coder.fields_.set(std::string(kClassKey), Value(object.archiveClassName()));
    return Value(std::move(coder.fields_));
}

Bytes KeyedArchiver::archivedData(const Value& root) {
    return ValueCodec::encode(root);
}

Result<void> KeyedArchiver::archiveRootObject(const Value& root, const std::filesystem::path& file,
                                                             mode_t mode) {
    return AtomicFile::write(file, archivedData(root), mode);
}

} // namespace base
