/*
 * Keeps a locked list of who observes which key and passes changes on to them. Registrations hold
 * their observer weakly, together with its plain address for comparison. An announcement collects
 * strong references under the lock and makes the calls after releasing it.
 */
#include "KNClasses/Floors/Components/Table/KSTableObject.h"

#include <algorithm>

void KSTableObject::addObserver(const std::weak_ptr<KSKeyValueObserver>& observer, std::string keyPath) {
    const auto live = observer.lock();
    if (!live) {
        return;
    }
    std::lock_guard lock(mutex_);
    // The address still identifies an observer whose weak pointer has expired, as when it removes
    // itself in its destructor. Duplicates are kept: registering twice for a key means two calls
    // per change.
    registrations_.push_back({observer, live.get(), std::move(keyPath)});
}

void KSTableObject::removeObserver(const KSKeyValueObserver* observer, std::string_view keyPath) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(registrations_.begin(), registrations_.end(),
                                 [&](const Registration& r) { return r.identity == observer && r.keyPath == keyPath; });
    if (it != registrations_.end()) {
        registrations_.erase(it);
    }
}

void KSTableObject::removeObserver(const KSKeyValueObserver* observer) {
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [&](const Registration& r) { return r.identity == observer; });
}

size_t KSTableObject::observationCount(const KSKeyValueObserver* observer, std::string_view keyPath) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
        // Expired registrations stay in the list until the next announcement, so they are left out
        // of the count here.
        return r.identity == observer && r.keyPath == keyPath && !r.observer.expired();
    }));
}

void KSTableObject::didChangeValueForKey(std::string_view keyPath) {
    // The strong references keep the observers alive through the calls. A call-back may add or
    // remove registrations, which would deadlock if the mutex were still held; one removed during
    // this round is still called if it was already collected.
    std::vector<std::shared_ptr<KSKeyValueObserver>> targets;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(registrations_, [](const Registration& r) { return r.observer.expired(); });
        for (const auto& r : registrations_) {
            if (r.keyPath == keyPath) {
                if (auto live = r.observer.lock()) {
                    targets.push_back(std::move(live));
                }
            }
        }
    }
    // The object may lose its last owner inside a call-back.
    const auto keepAlive = weak_from_this().lock();
    for (const auto& target : targets) {
        target->observeValueForKeyPath(keyPath, *this);
    }
}
