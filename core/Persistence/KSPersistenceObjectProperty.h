#pragma once
// The descriptor of one registered record class: its table name, its stored properties paired with their
// columns (superclass properties first, so pk always leads), and the insert and update statements. Built once
// when the class is registered with a context; read-only afterwards and safe to read from any thread.

#include "core/Persistence/KSPObjectPropColumnPair.h"
#include "core/Persistence/KSPersistenceClass.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class KSPersistenceObjectMateInfo;

class KSPersistenceObjectProperty {
public:
    explicit KSPersistenceObjectProperty(const KSPersistenceClass& persistenceClass);
    virtual ~KSPersistenceObjectProperty() = default;
    KSPersistenceObjectProperty(const KSPersistenceObjectProperty&) = delete;
    KSPersistenceObjectProperty& operator=(const KSPersistenceObjectProperty&) = delete;

    const KSPersistenceClass& persistenceClass() const { return *persistenceClass_; }
    const std::shared_ptr<const KSPersistenceObjectMateInfo>& mateInfoClass() const { return mateInfoClass_; }
    const std::string& className() const { return className_; }
    const std::string& tableName() const { return tableName_; }
    const std::vector<KSPObjectPropColumnPair>& propColumnPairs() const { return propColumnPairs_; }
    // "UPDATE <table> set a = ?,b = ? WHERE pk = ?": the values in pair order, then the pk.
    const std::string& updateSql() const { return updateSql_; }
    // "INSERT INTO <table>(pk,a,b) VALUES(? ,?,?)": the pk first, then the values in pair order.
    const std::string& insertSql() const { return insertSql_; }

    std::string description() const;

    static std::optional<std::string> columnType4PropType(KSPropertyType type);

    // The building steps, open for tests and for custom descriptors.
    std::vector<KSPObjectPropColumnPair> createPropColumnPairsWithClass(const KSPersistenceClass* cls) const;
    bool shouldDismissProp(const KSPropertyDeclaration& property) const;
    std::string createUpdateSql() const;
    std::string createInsertSql() const;

protected:
    const KSPersistenceClass* persistenceClass_;
    std::shared_ptr<const KSPersistenceObjectMateInfo> mateInfoClass_;
    std::string className_;
    std::string tableName_;
    std::vector<KSPObjectPropColumnPair> propColumnPairs_;
    std::string updateSql_;
    std::string insertSql_;
};
