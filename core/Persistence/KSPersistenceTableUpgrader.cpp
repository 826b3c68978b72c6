/*
 * Compares a record class's mapping with what the database file holds and issues the SQL that
 * closes the gap. The constructor takes table name, column pairs, index definitions and version
 * code from the property descriptor; the sequence object reads and stores each table's version
 * code. Creation comes first and records whether the table was already there, which decides
 * whether the column and version step runs at all. Indices come last, since they may name columns
 * that step has just added.
 */
#include "core/Persistence/KSPersistenceTableUpgrader.h"

#include "core/Persistence/KSPersistenceContext.h"
#include "core/Persistence/KSPersistenceObjectMateInfo.h"
#include "core/Persistence/KSPersistenceObjectProperty.h"
#include "core/Persistence/KSPersistenceObjectVersion.h"
#include "core/Persistence/KSPersistenceUtil.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"

// The later initialisers read property_, not the parameter, which has been moved from by then;
// this relies on property_ being declared before them. A class without a version object counts as
// version 0.
KSPersistenceTableUpgrader::KSPersistenceTableUpgrader(KSPersistenceContext& context,
                                                       std::shared_ptr<const KSPersistenceObjectProperty> property)
    : context_(context), property_(std::move(property)), sequence_(context),
      mateInfoClass_(property_->persistenceClass().mateInfoClass()),
      tableVersionClass_(property_->persistenceClass().versionClass()),
      currentVersionCode_(tableVersionClass_ ? tableVersionClass_->versionCode() : 0) {}

void KSPersistenceTableUpgrader::upgrade() {
    createTable();
    doUpgrade();
    createIndices();
}

void KSPersistenceTableUpgrader::createTable() {
    // Must be asked before the create statement runs, or a new table would pass for an old one and
    // go through the upgrade.
    isTableExisted_ = sequence_.isTableExisted(property_->tableName());
    if (!isTableExisted_) {
        sequence_.addTableWithName(property_->tableName(), currentVersionCode_);
    }
    context_.executeUpdateSql(createTableSql());
}

std::string KSPersistenceTableUpgrader::createTableSql() const {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + property_->tableName() + " (pk INTEGER PRIMARY KEY";
    for (const KSPObjectPropColumnPair& pair : property_->propColumnPairs()) {
        // The key column is already written at the head of the statement. With the pairs pk and
        // user_id (TEXT), table t gives "CREATE TABLE IF NOT EXISTS t (pk INTEGER PRIMARY
        // KEY,user_id TEXT)".
        if (pair.propName() != "pk") {
            sql += "," + pair.columnName() + " " + pair.columnType().value_or("");
        }
    }
    return sql + ")";
}

bool KSPersistenceTableUpgrader::needUpgrade() {
    if (!isTableExisted_) {
        return false;
    }
    oldVersionCode_ = sequence_.versionCode4Table(property_->tableName());
    currentVersionCode_ = tableVersionClass_ ? tableVersionClass_->versionCode() : 0;
    // Equal codes also pass, so a property added without raising the version still gets its
    // column. With 3 stored, class version 3 only adds columns, 5 also runs the hooks, and 2
    // changes nothing.
    return currentVersionCode_ >= oldVersionCode_;
}

bool KSPersistenceTableUpgrader::versionRaised() const {
    return oldVersionCode_ < currentVersionCode_;
}

void KSPersistenceTableUpgrader::doUpgrade() {
    if (!needUpgrade()) {
        return;
    }
    notifyPreparedUpgrade();
    // Sits between the hooks: the begin hook sees the table before the columns are added, the end
    // hook after that and after the new code is stored.
    context_.executeUpdateSqls(upgradeSqls());
    if (versionRaised()) {
        sequence_.updateVersionCode4Table(property_->tableName(), currentVersionCode_);
    }
    notifyUpgradeCompleted();
}

void KSPersistenceTableUpgrader::notifyPreparedUpgrade() {
    if (tableVersionClass_ && versionRaised()) {
        tableVersionClass_->beginUpgradeFromVersion(oldVersionCode_, context_);
    }
}

void KSPersistenceTableUpgrader::notifyUpgradeCompleted() {
    if (tableVersionClass_ && versionRaised()) {
        tableVersionClass_->endUpgradeFromVersion(oldVersionCode_, context_);
    }
}

std::vector<std::string> KSPersistenceTableUpgrader::upgradeSqls() {
    std::vector<std::string> sqls;
    const std::string& table = property_->tableName();
    // Only collects statements here; doUpgrade executes them once this database call has returned.
    context_.executeInDatabase([&](KSDatabase& database) {
        const auto columns = KSPersistenceSequence::tableInfo(database, table);
        for (const KSPObjectPropColumnPair& pair : property_->propColumnPairs()) {
            const std::string columnType = pair.columnType().value_or("");
            const auto stored = columns.find(pair.columnName());
            if (stored == columns.end()) {
                sqls.push_back("alter table " + table + " add column " + pair.columnName() + " " + columnType);
            } else if (!base::text::equalsIgnoringCase(columnType, stored->second)) {
                base::log(base::LogLevel::Warning,
                          "数据库中的字段类型与程序中不一致, tableName:" + table + ", columnName:" + pair.columnName() +
                              ", columnType in app:" + columnType + ", columnType in db:" + stored->second + " ");
            }
        }
    });
    return sqls;
}

void KSPersistenceTableUpgrader::createIndices() {
    context_.executeUpdateSqls(indexSqls());
}

std::vector<std::string> KSPersistenceTableUpgrader::indexSqls() const {
    std::vector<std::string> sqls;
    if (!mateInfoClass_) {
        return sqls;
    }
    const std::string& table = property_->tableName();
    for (const std::vector<std::string>& index : mateInfoClass_->indices()) {
        std::string name = table;
        std::vector<std::string> columns;
        for (const std::string& propertyName : index) {
            // The name carries the columns, so {userId, timeStamp} on table t becomes
            // t_user_id_time_stamp, and a changed column list makes a new index beside the old
            // one.
            columns.push_back(KSPersistenceUtil::convert2DatabaseNameFrom(propertyName));
            name += "_" + columns.back();
        }
        sqls.push_back("create index if not exists " + name + " on " + table + " (" + base::text::join(columns, ", ") +
                       ")");
    }
    for (const auto& index : mateInfoClass_->expressionIndices()) {
        // "if not exists" compares names only: changing the expressions under an unchanged name
        // leaves the existing index as it is.
        sqls.push_back("create index if not exists " + table + "_" + index.name + " on " + table + " (" +
                       base::text::join(index.expressions, ", ") + ")");
    }
    return sqls;
}
