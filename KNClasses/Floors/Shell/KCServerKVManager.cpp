/*
 * Keeps one shared table of key-values, filled from a bundled property list, and answers string
 * lookups from it. The first shareManager call creates the manager, loads the table and then
 * installs the lookup that KLServerKVSource uses. Two locks are involved: one guards the shared
 * pointer, the other the table, which is absent until a read succeeds.
 */
#include "KNClasses/Floors/Shell/KCServerKVManager.h"

#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLPropertyList.h"
#include "KLBaseLibs/KLServerKVSource.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"

namespace {

struct SharedManager {
    std::mutex mutex;
    std::shared_ptr<KCServerKVManager> manager;
};

SharedManager& sharedManager() {
    static base::NoDestructor<SharedManager> shared;
    // After a reset the next use makes the manager, and installs its lookup, again.
    static const base::ResetRegistry::Registration reset("KCServerKVManager", [] {
        std::lock_guard lock(sharedManager().mutex);
        sharedManager().manager.reset();
    });
    return *shared;
}

} // namespace

KCServerKVManager::KCServerKVManager(base::PassKey<KCServerKVManager>)
    : path_(KCMainUser::commonPath() / kResourceName) {}

std::shared_ptr<KCServerKVManager> KCServerKVManager::shareManager() {
    auto& shared = sharedManager();
    std::shared_ptr<KCServerKVManager> made;
    {
        // Held through creation and loading, so threads arriving together get one manager with its
        // table already read.
        std::lock_guard lock(shared.mutex);
        if (shared.manager) {
            return shared.manager;
        }
        made = std::make_shared<KCServerKVManager>(base::PassKey<KCServerKVManager>());
        made->readFromDisk();
        shared.manager = made;
    }
    // Must stay outside the lock above: the installed function calls shareManager, which takes the
    // same non-recursive mutex.
    installKeyValueSource(); // its function finds the manager, so it is installed once the manager is shared
    return made;
}

void KCServerKVManager::installKeyValueSource() {
    // Captures no manager, so a lookup after a reset reaches the new one instead of keeping the
    // old one alive.
    KLServerKVSource::install([](std::string_view key) { return shareManager()->valueForKey(key); });
}

void KCServerKVManager::update() {
    sequence_.check();
    // The resource is read again only when no table is held; the notification and the delegate
    // call follow in either case, the notification first.
    if (!kvDictionary()) {
        readFromDisk();
    }
    base::NotificationCenter::defaultCenter().post(kServerKVUpdateNotification);
    if (auto target = delegate()) {
        target->serverKVManagerDidUpdateSucess(*this);
    }
}

std::optional<std::string> KCServerKVManager::valueForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (!kvDictionary_) {
        return std::nullopt;
    }
    // A value that isn't a string gives no result, like an absent table. The text is copied under
    // the lock because the table can be replaced once it's released.
    if (auto value = kvDictionary_->find(key).asString()) {
        return std::string(*value);
    }
    return std::nullopt;
}

void KCServerKVManager::readFromDisk() {
    std::optional<base::Dictionary> table;
    if (auto file = KLBundle::pathForResource(kResourceName, "plist")) {
        if (auto read = KLPropertyList::readFile(*file); read && read->isDictionary()) {
            table = read->asDictionary();
        }
    }
    if (!table) {
        base::log(base::LogLevel::Warning, "the server key-values resource cannot be read");
    }
    // Stored even when the read failed: the table is then absent, which makes the next update try
    // again.
    setKvDictionary(std::move(table));
}

void KCServerKVManager::checkMenuMsg() {
    sequence_.check();
    const auto file = KLBundle::pathForResource(kMenuResourceName, "plist");
    if (!file) {
        return;
    }
    const auto menu = KLPropertyList::readFile(*file);
    if (!menu || !menu->isDictionary()) {
        return;
    }
    // Taken only after the menu file has been read, so lookups don't wait for the disk.
    std::lock_guard lock(mutex_);
    if (!kvDictionary_) {
        return;
    }
    for (const auto& [key, value] : menu->asDictionary()) {
        // Adds missing keys without overriding: a table {a: 1} and a menu {a: 2, b: 3} give {a: 1,
        // b: 3}.
        if (!kvDictionary_->contains(key)) {
            kvDictionary_->set(key, value);
        }
    }
}

void KCServerKVManager::saveToDisk() const {
    // Works on a copy, so converting and writing happen without the table's lock.
    const auto table = kvDictionary();
    if (!table) {
        return;
    }
    if (auto text = KLPropertyList::write(base::Value(*table))) {
        (void)base::AtomicFile::write(path_, *text);
    }
}

std::optional<base::Dictionary> KCServerKVManager::kvDictionary() const {
    std::lock_guard lock(mutex_);
    return kvDictionary_;
}

void KCServerKVManager::setKvDictionary(std::optional<base::Dictionary> table) {
    std::lock_guard lock(mutex_);
    kvDictionary_ = std::move(table);
}
