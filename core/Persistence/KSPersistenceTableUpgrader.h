#pragma once
// Brings one record table in line with its class when the class is registered: creates it when new, adds a
// column for every stored property the file lacks, creates the indices, and runs the class's version hooks
// when the file holds an older version. Columns are only ever added: nothing is dropped, renamed or retyped;
// a column whose stored type differs from the class's is logged and left alone. Each step is its own
// database call; statement failures are not reported.

#include "core/Persistence/KSPersistenceSequence.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KSPersistenceContext;
class KSPersistenceObjectMateInfo;
class KSPersistenceObjectProperty;
class KSPersistenceObjectVersion;

class KSPersistenceTableUpgrader {
public:
    KSPersistenceTableUpgrader(KSPersistenceContext& context,
                               std::shared_ptr<const KSPersistenceObjectProperty> property);

    // createTable, doUpgrade, createIndices.
    void upgrade();

    void createTable();
    void doUpgrade();
    void createIndices();
    bool needUpgrade();

    std::string createTableSql() const;
    // The "alter table" statements for the missing columns, read from the file in one database call.
    std::vector<std::string> upgradeSqls();
    std::vector<std::string> indexSqls() const;

    bool isTableExisted() const { return isTableExisted_; }
    int32_t oldVersionCode() const { return oldVersionCode_; }
    int32_t currentVersionCode() const { return currentVersionCode_; }

private:
    void notifyPreparedUpgrade();
    void notifyUpgradeCompleted();
    bool versionRaised() const;

    KSPersistenceContext& context_;
    std::shared_ptr<const KSPersistenceObjectProperty> property_;
    KSPersistenceSequence sequence_;
    std::shared_ptr<const KSPersistenceObjectMateInfo> mateInfoClass_;
    std::shared_ptr<const KSPersistenceObjectVersion> tableVersionClass_;
    bool isTableExisted_ = false;
    int32_t oldVersionCode_ = 0;
    int32_t currentVersionCode_ = 0;
};
