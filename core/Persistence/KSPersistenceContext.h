#pragma once
// One database file: the queue through which every statement on it runs, and the descriptors of the record
// classes registered with it. Registering a class creates or upgrades its table. Beside the record tables the
// file keeps SQLITESEQUENCE, which hands out primary keys and remembers each table's version.
//
// Any thread may call a context; each call runs on the file's serial queue while the caller waits. A block
// given to executeInDatabase (or a transaction) must not call the same context again. When the file cannot
// be opened the context has no queue: registration still builds descriptors, blocks never run, and every
// read comes back empty.

#include "core/Persistence/KSDatabaseQueue.h"
#include "core/Persistence/KSPersistenceClass.h"
#include "core/Persistence/KSPersistenceObjectProperty.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class KSPersistenceContext {
public:
    using Block = KSDatabaseQueue::Block;

    explicit KSPersistenceContext(const std::string& dbFilePath);
    static std::shared_ptr<KSPersistenceContext> create(const std::string& dbFilePath);
    virtual ~KSPersistenceContext();
    KSPersistenceContext(const KSPersistenceContext&) = delete;
    KSPersistenceContext& operator=(const KSPersistenceContext&) = delete;

    // Nothing when the file could not be opened.
    KSDatabaseQueue* dbQueue() const { return dbQueue_.get(); }
    const std::string& dbFilePath() const { return dbFilePath_; }

    // Builds the class's descriptor and brings its table in line with it; a second registration does nothing.
    void registerClass(const KSPersistenceClass& persistenceClass);
    // The descriptor registered for exactly this class (not a superclass's); nothing when not registered.
    std::shared_ptr<const KSPersistenceObjectProperty> property4TableClass(const KSPersistenceClass& cls) const;
    // The registered descriptors, in registration order.
    std::vector<std::shared_ptr<const KSPersistenceObjectProperty>> tableObjectProps() const;

    void executeUpdateSql(std::string_view sql);
    // Every statement in order, in one database call; a failing one does not stop the others.
    void executeUpdateSqls(const std::vector<std::string>& sqls);
    void executeInDatabase(const Block& block);
    // An exclusive transaction, always committed.
    void executeInTransaction(const Block& block);
    void executeInDeferredTransaction(const Block& block);

private:
    void initDbQueueWithFile(const std::string& path);
    void createSequenceTable();

    std::string dbFilePath_;
    std::unique_ptr<KSDatabaseQueue> dbQueue_;
    // Recursive: a table's version hooks run under it and may use the context.
    mutable std::recursive_mutex lock_;
    std::vector<std::shared_ptr<const KSPersistenceObjectProperty>> tableObjectProps_;
};
