#include "platform/base/ResetRegistry.h"

#include "platform/base/NoDestructor.h"

namespace base {

ResetRegistry& ResetRegistry::sharedInstance() {
    static NoDestructor<ResetRegistry> registry;
    return *registry;
}

void ResetRegistry::add(std::string_view name, std::function<void()> reset) {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
        if (entry.name == name) {
            return;
        }
    }
    entries_.push_back({std::string(name), std::move(reset)});
}

void ResetRegistry::resetAll() {
    sequence_.check();
    // Called unlocked, from a copy: a reset may make another object, which registers.
    std::vector<Entry> entries;
    {
        std::lock_guard lock(mutex_);
        entries = entries_;
    }
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        it->reset();
    }
}

std::vector<std::string> ResetRegistry::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const auto& entry : entries_) {
        result.push_back(entry.name);
    }
    return result;
}

} // namespace base
