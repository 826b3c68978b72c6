#pragma once
// The rows of one query on a KSDatabase, read one at a time. Column names are lower-case, so rows read as
// dictionaries are keyed the way the mapping names its columns. A result set must be used and dropped inside
// the database call that made it; a failed query gives an empty result set.

#include "core/Persistence/KSStatement.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class KSResultSet {
public:
    KSResultSet() = default;
    explicit KSResultSet(KSStatement statement);
    KSResultSet(KSResultSet&&) noexcept = default;
    KSResultSet& operator=(KSResultSet&&) noexcept = default;

    // Advances to the next row; false at the end, on an error and for an empty result set.
    bool next();
    void close();

    int columnCount() const;
    // Lower-case column names, in result order.
    const std::vector<std::string>& columnNames() const { return *columnNames_; }
    // The index of a column by its name (any case), -1 when there is none.
    int columnIndexForName(std::string_view name) const;

    int32_t intForColumnIndex(int index) const;
    int64_t longForColumnIndex(int index) const;
    double doubleForColumnIndex(int index) const;
    std::optional<std::string> stringForColumn(std::string_view name) const;
    std::optional<std::string> stringForColumnIndex(int index) const;
    // NULL gives a null value, INTEGER an int64, REAL a double, TEXT a string and BLOB bytes.
    base::Value objectForColumnIndex(int index) const;
    // The storage type of a column of the current row; Null as well without a row or such a column. Asked first,
    // it leaves the column as stored, so that textForColumnIndex and bytesForColumnIndex read it uncopied.
    enum class ColumnKind { Null, Integer, Real, Text, Blob };
    ColumnKind kindForColumnIndex(int index) const;
    // A TEXT or BLOB column's bytes, valid until the next row; empty for any other column.
    std::string_view textForColumnIndex(int index) const;
    std::span<const uint8_t> bytesForColumnIndex(int index) const;
    // The current row as a dictionary keyed by the lower-case column names.
    base::Value resultDictionary() const;

private:
    bool validColumn(int index) const;

    KSStatement statement_;
    KSStatementCache::ColumnNames columnNames_ = std::make_shared<const std::vector<std::string>>();
    bool onRow_ = false;
};
