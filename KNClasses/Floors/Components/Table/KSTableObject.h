#pragma once
// The root of what a framework table holds as rows: items, load-more rows and the owners' own row objects.
// It carries key-value observation, so that a cell can follow the properties of the row it shows: an object
// announces a changed property with didChangeValueForKey, and every observer registered for that key hears
// it, on the thread that made the change.
//
// Registrations do not keep the observer alive; an observer that is gone is skipped and forgotten.
// Not for: model objects of the lower layers (a screen wraps them in items).

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class KSTableObject;

class KSKeyValueObserver {
public:
    virtual ~KSKeyValueObserver() = default;
    // The property `keyPath` of `object` has a new value.
    virtual void observeValueForKeyPath(std::string_view keyPath, KSTableObject& object) = 0;
};

class KSTableObject : public std::enable_shared_from_this<KSTableObject> {
public:
    KSTableObject() = default;
    KSTableObject(const KSTableObject&) = delete;
    KSTableObject& operator=(const KSTableObject&) = delete;
    virtual ~KSTableObject() = default;

    // The equality of look-ups by object (a data source's indexPathForObject): identity, unless a subclass
    // compares its contents.
    virtual bool isEqual(const KSTableObject& other) const { return this == &other; }

    // A registration per call; removing takes one registration of that observer and key away.
    void addObserver(const std::weak_ptr<KSKeyValueObserver>& observer, std::string keyPath);
    void removeObserver(const KSKeyValueObserver* observer, std::string_view keyPath);
    // Every registration of the observer.
    void removeObserver(const KSKeyValueObserver* observer);
    // Live registrations of the observer for the key (0 or more).
    size_t observationCount(const KSKeyValueObserver* observer, std::string_view keyPath) const;

    // Tells the observers of the key; they are called outside the lock, so they may change registrations.
    void didChangeValueForKey(std::string_view keyPath);

private:
    struct Registration {
        std::weak_ptr<KSKeyValueObserver> observer;
        const KSKeyValueObserver* identity = nullptr;
        std::string keyPath;
    };

    mutable std::mutex mutex_;
    std::vector<Registration> registrations_;
};

using KSObjectPtr = std::shared_ptr<KSTableObject>;
