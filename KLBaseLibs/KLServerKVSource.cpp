/*
 * Holds one replaceable lookup function and answers key queries through it. Messages build on the
 * raw value: it is fetched, parsed as JSON, and searched for a display text, and each step that
 * fails ends in nothing, so a caller sees no difference between a missing key and a malformed
 * entry.
 */
#include "KLBaseLibs/KLServerKVSource.h"

#include "platform/base/Json.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>

namespace {

struct InstalledLookup {
    std::mutex mutex;
    KLServerKVSource::Lookup lookup;
};

InstalledLookup& installedLookup() {
    static base::NoDestructor<InstalledLookup> instance;
    static const base::ResetRegistry::Registration reset("KLServerKVSource",
                                                         [] { KLServerKVSource::install(nullptr); });
    return *instance;
}

} // namespace

void KLServerKVSource::install(Lookup lookup) {
    std::lock_guard lock(installedLookup().mutex);
    installedLookup().lookup = std::move(lookup);
}

std::optional<std::string> KLServerKVSource::valueForKey(std::string_view key) {
    // The lookup is copied under the lock and called after it is released, so it may itself call
    // install or valueForKey without deadlocking.
    Lookup lookup;
    {
        std::lock_guard lock(installedLookup().mutex);
        lookup = installedLookup().lookup;
    }
    return lookup ? lookup(key) : std::nullopt;
}

std::optional<std::string> KLServerKVSource::messageForKey(std::string_view key) {
    const auto value = valueForKey(key);
    if (!value || value->empty()) {
        return std::nullopt;
    }
    const auto parsed = base::Json::read(*value);
    if (!parsed || !parsed->isDictionary()) {
        return std::nullopt;
    }
    // The entry's language key is formed with the client's language, always Chinese.
    for (std::string_view name : {"msg_cn", "msg"}) {
        // An empty or non-text entry counts as missing: {"msg_cn": "", "msg": "x"} gives "x".
        if (auto text = (*parsed)[name].asString(); text && !text->empty()) {
            return std::string(*text);
        }
    }
    return std::nullopt;
}
