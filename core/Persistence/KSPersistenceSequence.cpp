/*
 * Keeps the bookkeeping row of each record table in SQLITESEQUENCE. addTableWithName makes the row
 * that the key and version methods then read and update. The instance methods enter the context's
 * queue themselves, while the two static ones work on a database already in hand, so they can be
 * used inside a running database call, where entering the queue again is not allowed.
 */
#include "core/Persistence/KSPersistenceSequence.h"

#include "core/Persistence/KSDatabase.h"
#include "core/Persistence/KSPersistenceContext.h"

#include <algorithm>

void KSPersistenceSequence::createSequenceTable() {
    context_.executeInDatabase([](KSDatabase& database) {
        database.executeUpdate(
            "CREATE TABLE IF NOT EXISTS SQLITESEQUENCE (name TEXT PRIMARY KEY, seq INTEGER,version INTEGER)");
        // CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so one made without the
        // version column has to be altered. The default gives its old rows version 0.
        if (!tableInfo(database, "SQLITESEQUENCE").contains("version")) {
            database.executeUpdate("alter table SQLITESEQUENCE add column version INTEGER default 0");
        }
    });
}

std::map<std::string, std::string> KSPersistenceSequence::tableInfo(KSDatabase& database, std::string_view tableName) {
    std::map<std::string, std::string> columns;
    KSResultSet rows = database.executeQuery("pragma table_info(" + std::string(tableName) + ")");
    while (rows.next()) {
        if (auto name = rows.stringForColumn("name")) {
            columns[*name] = rows.stringForColumn("type").value_or("");
        }
    }
    return columns;
}

void KSPersistenceSequence::addTableWithName(std::string_view tableName, int32_t defaultVersionCode) {
    context_.executeInDatabase([&](KSDatabase& database) {
        // name is the primary key, so OR IGNORE keeps a row that is already there with its seq and
        // version. Putting seq back to 1 would hand out used keys again.
        database.executeUpdate("INSERT OR IGNORE INTO SQLITESEQUENCE (name,seq,version) VALUES (?,?,?)",
                               {base::Value(tableName), base::Value(1), base::Value(defaultVersionCode)});
    });
}

bool KSPersistenceSequence::isTableExisted(std::string_view tableName) {
    bool existed = false;
    context_.executeInDatabase([&](KSDatabase& database) {
        existed = database.executeQuery("SELECT SEQ FROM SQLITESEQUENCE WHERE NAME=?", {base::Value(tableName)}).next();
    });
    return existed;
}

int32_t KSPersistenceSequence::versionCode4Table(std::string_view tableName) {
    // Stays 0 when the table has no row, and also when the context has no queue and the block
    // never runs.
    int32_t version = 0;
    context_.executeInDatabase([&](KSDatabase& database) {
        KSResultSet rows =
            database.executeQuery("SELECT VERSION FROM SQLITESEQUENCE WHERE NAME=?", {base::Value(tableName)});
        if (rows.next()) {
            version = rows.intForColumnIndex(0);
        }
    });
    return version;
}

void KSPersistenceSequence::updateVersionCode4Table(std::string_view tableName, int32_t newVersionCode) {
    context_.executeInDatabase([&](KSDatabase& database) {
        database.executeUpdate("UPDATE SQLITESEQUENCE set version=? WHERE name=?",
                               {base::Value(newVersionCode), base::Value(tableName)});
    });
}

// The key is read and written back in two statements, so the caller must hold the database across
// both.
std::optional<int32_t> KSPersistenceSequence::makeNewSeq4Table(std::string_view tableName, KSDatabase& database,
                                                               int32_t count) {
    const base::Value name(tableName);
    int32_t seq = 1;
    {
        // The inner scope ends the result set before the update runs on the same connection.
        KSResultSet rows = database.executeQuery("SELECT seq FROM SQLITESEQUENCE WHERE NAME=?", {name});
        if (rows.next()) {
            seq = rows.intForColumnIndex(0) + 1;
        }
    }
    // A file that cannot be read cannot be written either: the failed write tells both.
    if (!database.executeUpdate("UPDATE SQLITESEQUENCE set seq=? WHERE name=?",
                                {base::Value(seq + std::max(count, 1) - 1), name})) {
        return std::nullopt;
    }
    // With 5 stored and a count of 3, seq is 6 and 8 is written back, so the caller owns 6, 7 and
    // 8. A count below 1 takes one key.
    return seq;
}
