#pragma once
// The rows of one query on a KSDatabase, read one at a time. Column names are lower-case, so rows read as
// dictionaries are keyed the way the mapping names its columns. A result set must be used and dropped inside
// the database call that made it; a failed query gives an empty result set.

#include "core/Persistence/KSColumnValue.h"
#include "core/Persistence/KSStatement.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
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
    // A column of the current row as stored, in one step: its kind with its number, or its text or bytes
    // uncopied (valid until the next row). Null without a row or such a column.
    KSColumnValue valueForColumnIndex(int index) const;
    // The current row as a dictionary keyed by the lower-case column names.
    base::Value resultDictionary() const;

private:
    bool validColumn(int index) const;

    KSStatement statement_;
    KSStatementCache::ColumnNames columnNames_ = std::make_shared<const std::vector<std::string>>();
    bool onRow_ = false;
};
