/*
 * Decodes archive bytes to a value, and that value to objects through factories looked up by class
 * name. decodeObject() starts at the root: build() hands the factory a coder over the object's
 * fields, and the factory's requests for nested objects lead back to build(). A nested failure
 * marks the enclosing coder as failed, and so climbs to the root, which then gives nullptr.
 */
#include "platform/base/KeyedUnarchiver.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ValueCodec.h"

#include <map>
#include <mutex>

namespace base {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, KeyedUnarchiver::Factory, std::less<>> factories;
};

// Filled by static registrations in other files, so built on first use; never destroyed, since a worker may
// still decode while the process exits.
Registry& registry() {
    static NoDestructor<Registry> instance;
    return *instance;
}

KeyedUnarchiver::Factory factoryFor(std::string_view className) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.factories.find(className);
    // Returns a copy, so the lock is released before the factory runs; a factory that decodes
    // nested objects comes back here and would otherwise deadlock.
    return it == r.factories.end() ? nullptr : it->second;
}

} // namespace

void KeyedUnarchiver::registerClass(std::string className, Factory factory) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // A second registration under the same name replaces the first.
    r.factories[std::move(className)] = std::move(factory);
}

void KeyedUnarchiver::failIfPresent(std::string_view key) noexcept {
    // A stored null is treated like a missing key and does not fail the archive.
    if (!fields_.find(key).isNull())
        fail();
}

int64_t KeyedUnarchiver::decodeInt64ForKey(std::string_view key) {
    auto value = fields_.find(key).asInt64();
    if (!value)
        failIfPresent(key);
    return value.value_or(0);
}

double KeyedUnarchiver::decodeDoubleForKey(std::string_view key) {
    auto value = fields_.find(key).asDouble();
    if (!value)
        failIfPresent(key);
    return value.value_or(0.0);
}

bool KeyedUnarchiver::decodeBoolForKey(std::string_view key) {
    auto value = fields_.find(key).asBool();
    if (!value)
        failIfPresent(key);
    return value.value_or(false);
}

std::optional<std::string> KeyedUnarchiver::decodeStringForKey(std::string_view key) {
    auto text = fields_.find(key).asString();
    if (!text) {
        failIfPresent(key);
        return std::nullopt;
    }
    return std::string(*text);
}

std::optional<Bytes> KeyedUnarchiver::decodeBytesForKey(std::string_view key) {
    const Value& value = fields_.find(key);
    if (!value.isBytes()) {
        failIfPresent(key);
        return std::nullopt;
    }
    return value.asBytes();
}

std::shared_ptr<Archivable> KeyedUnarchiver::build(const Value& encoded, bool& failed) {
    auto className = encoded.find(KeyedArchiver::kClassKey).asString();
    // A value without a class name gives nullptr but sets no failure, so an absent nested object
    // leaves its parent readable.
    if (!className)
        return nullptr;
    Factory factory = factoryFor(*className);
    if (!factory) {
        log(LogLevel::Warning, "archive names an unknown class: " + std::string(*className));
        failed = true;
        return nullptr;
    }
    // The coder keeps a reference to this dictionary, so it must outlive the factory call.
    KeyedUnarchiver coder(encoded.asDictionary());
    auto object = factory(coder);
    // Checked after the factory returns, since it may have built an object from the defaults given
    // for fields that did not convert.
    if (coder.failed_) {
        failed = true;
        return nullptr;
    }
    return object;
}

std::shared_ptr<Archivable> KeyedUnarchiver::decodeNested(const Value& encoded) {
    return build(encoded, failed_);
}

std::shared_ptr<Archivable> KeyedUnarchiver::decodeObject(const Value& encoded) {
    // Factories may throw. build() catches nothing, so an exception from a nested object unwinds
    // to here and drops the whole archive.
    try {
        bool failed = false;
        auto object = build(encoded, failed);
        return failed ? nullptr : object;
    } catch (const std::exception& e) {
        log(LogLevel::Error, std::string("unarchiving failed: ") + e.what());
    } catch (...) {
        log(LogLevel::Error, "unarchiving failed");
    }
    return nullptr;
}

Result<Value> KeyedUnarchiver::unarchiveValueWithData(std::span<const uint8_t> data) {
    return ValueCodec::decode(data);
}

Result<Value> KeyedUnarchiver::unarchiveValueWithFile(const std::filesystem::path& file) {
    return AtomicFile::read(file).and_then([](const Bytes& bytes) { return ValueCodec::decode(bytes); });
}

} // namespace base
