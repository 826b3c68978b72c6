/*
 * Opens the queue of one database file, creates the sequence table through it, and keeps the
 * descriptors of the registered classes in a list guarded by a lock. Registration adds a
 * descriptor to that list and then hands it to the table upgrader together with this context. SQL
 * reaches the file through the execute methods, which skip their block when there is no queue.
 */
#include "core/Persistence/KSPersistenceContext.h"

#include "core/Persistence/KSPersistenceSequence.h"
#include "core/Persistence/KSPersistenceTableUpgrader.h"
#include "platform/base/Log.h"

// The order matters: the sequence table is created through the queue, so the queue has to exist
// first.
KSPersistenceContext::KSPersistenceContext(const std::string& dbFilePath) : dbFilePath_(dbFilePath) {
    initDbQueueWithFile(dbFilePath);
    createSequenceTable();
}

std::shared_ptr<KSPersistenceContext> KSPersistenceContext::create(const std::string& dbFilePath) {
    return std::make_shared<KSPersistenceContext>(dbFilePath);
}

KSPersistenceContext::~KSPersistenceContext() = default;

void KSPersistenceContext::initDbQueueWithFile(const std::string& path) {
    dbQueue_ = KSDatabaseQueue::create(path);
    if (!dbQueue_) {
        base::log(base::LogLevel::Error, "Could not create database queue for path " + path);
    }
}

void KSPersistenceContext::createSequenceTable() {
    KSPersistenceSequence(*this).createSequenceTable();
}

void KSPersistenceContext::registerClass(const KSPersistenceClass& persistenceClass) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // This lookup takes lock_ a second time on the same thread, which the recursive mutex allows.
    // Holding the lock from here to push_back keeps two threads from both adding the class.
    if (property4TableClass(persistenceClass)) {
        return;
    }
    std::shared_ptr<KSPersistenceObjectProperty> property;
    if (const auto custom = persistenceClass.customProperty()) {
        property = custom(persistenceClass);
    }
    // Reached with no custom builder as well as with one that returned nothing; either way the
    // standard descriptor is used.
    if (!property) {
        property = std::make_shared<KSPersistenceObjectProperty>(persistenceClass);
    }
    // Listed before the upgrade, so a version hook that looks the class up already finds its
    // descriptor.
    tableObjectProps_.push_back(property);
    KSPersistenceTableUpgrader(*this, property).upgrade();
}

std::shared_ptr<const KSPersistenceObjectProperty>
KSPersistenceContext::property4TableClass(const KSPersistenceClass& cls) const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (const auto& property : tableObjectProps_) {
        // Classes are compared by address, so callers must pass the very instance that was
        // registered; an equal copy does not match.
        if (&property->persistenceClass() == &cls) {
            return property;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<const KSPersistenceObjectProperty>> KSPersistenceContext::tableObjectProps() const {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The caller gets a copy made under the lock and can walk it while other threads register.
    return tableObjectProps_;
}

void KSPersistenceContext::executeUpdateSql(std::string_view sql) {
    executeInDatabase([sql](KSDatabase& database) { database.executeUpdate(sql); });
}

void KSPersistenceContext::executeUpdateSqls(const std::vector<std::string>& sqls) {
    if (sqls.empty()) {
        return;
    }
    executeInDatabase([&sqls](KSDatabase& database) {
        for (const std::string& sql : sqls) {
            database.executeUpdate(sql);
        }
    });
}

void KSPersistenceContext::executeInDatabase(const Block& block) {
    if (dbQueue_) {
        dbQueue_->inDatabase(block);
    }
}

void KSPersistenceContext::executeInTransaction(const Block& block) {
    if (dbQueue_) {
        dbQueue_->inTransaction(block);
    }
}

void KSPersistenceContext::executeInDeferredTransaction(const Block& block) {
    if (dbQueue_) {
        dbQueue_->inDeferredTransaction(block);
    }
}
