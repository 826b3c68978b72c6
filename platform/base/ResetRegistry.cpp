/*
 * Keeps named reset callbacks in one mutex-guarded list, in registration order. Entries are only
 * ever appended, so the same callback serves every later reset, and both reset paths hold the lock
 * just long enough to copy what they will call.
 */
#include "platform/base/ResetRegistry.h"

#include "platform/base/NoDestructor.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace base {

ResetRegistry& ResetRegistry::sharedInstance() {
    static NoDestructor<ResetRegistry> registry;
    return *registry;
}

void ResetRegistry::add(std::string_view name, std::function<void()> reset) {
    std::lock_guard lock(mutex_);
    // The first registration wins: a repeated name leaves the stored callback as it is and drops
    // the new one.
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

bool ResetRegistry::reset(std::string_view name) {
    sequence_.check();
    std::function<void()> reset;
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : entries_) {
            if (entry.name == name) {
                reset = entry.reset;
            }
        }
    }
    // Also true for a name registered with an empty function, which therefore reports false.
    if (!reset) {
        return false;
    }
    // Unlocked, as in resetAll.
    reset();
    return true;
}

std::string ResetRegistry::demangled(const char* name) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free. "N2ui11ApplicationE"
    // becomes "ui::Application"; on failure the mangled name is returned unchanged.
    const std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                            &std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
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
