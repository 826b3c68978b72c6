#pragma once
// The only reader and writer of SQLITESEQUENCE: one row per record table with the last key handed out (seq)
// and the table's version. A row is what makes a table count as existing. Keys start at 2 (the row is made
// with seq 1 and every allocation adds one first) and are never reused, also after deletes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class KSPersistenceContext;
class KSDatabase;

class KSPersistenceSequence {
public:
    explicit KSPersistenceSequence(KSPersistenceContext& context) : context_(context) {}

    // Creates the table; an older file without the version column gets it, with default 0.
    void createSequenceTable();
    void addTableWithName(std::string_view tableName, int32_t defaultVersionCode);
    bool isTableExisted(std::string_view tableName);
    // 0 for a table without a row.
    int32_t versionCode4Table(std::string_view tableName);
    void updateVersionCode4Table(std::string_view tableName, int32_t newVersionCode);
    // The next key of the table, on a connection whose database call is already running, so that the key and
    // the insert that uses it go together. With a count, that many consecutive keys are taken at once and the
    // first is returned. Nothing when the key could not be read or written back.
    static std::optional<int32_t> makeNewSeq4Table(std::string_view tableName, KSDatabase& database, int32_t count = 1);

    // "pragma table_info(<table>)" as column name -> declared type.
    static std::map<std::string, std::string> tableInfo(KSDatabase& database, std::string_view tableName);

private:
    KSPersistenceContext& context_;
};
