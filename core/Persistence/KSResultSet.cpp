/*
 * Steps through the rows of one prepared statement and reads their columns, either converted to a
 * requested type or in the type SQLite stored. A call to next() must succeed before anything can
 * be read; the readers go through validColumn or onRow_, so before the first row, after the last,
 * or with a bad index they give zero or an empty result. The column names are held apart from the
 * statement and remain usable after it is released.
 */
#include "core/Persistence/KSResultSet.h"

#include "core/Persistence/KSSqliteLibrary.h"
#include "platform/base/Text.h"

KSResultSet::KSResultSet(KSStatement statement)
    : statement_(std::move(statement)), columnNames_(statement_.columnNames()) {}

bool KSResultSet::next() {
    if (!statement_) {
        return false;
    }
    // Any result but a row ends the set, so an error looks the same as the end of the data.
    // Closing at once matters: stepping a finished SQLite statement again would restart the query.
    onRow_ = sqlite().step(statement_.get()) == SQLITE_ROW;
    if (!onRow_) {
        close();
    }
    return onRow_;
}

void KSResultSet::close() {
    statement_.release();
    onRow_ = false;
}

int KSResultSet::columnCount() const {
    return static_cast<int>(columnNames_->size());
}

int KSResultSet::columnIndexForName(std::string_view name) const {
    // Only the requested name is lowered, so the held names must be lower-case to match. The first
    // of several equal names wins; -1 for an unknown name is turned away by validColumn.
    const std::string lower = base::text::toLower(name);
    for (size_t i = 0; i < columnNames_->size(); ++i) {
        if ((*columnNames_)[i] == lower) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool KSResultSet::validColumn(int index) const {
    return onRow_ && index >= 0 && index < columnCount();
}

int32_t KSResultSet::intForColumnIndex(int index) const {
    // SQLite converts here: NULL reads as 0, and an integer beyond 32 bits keeps its low bits, so
    // 4294967297 comes back as 1. Use longForColumnIndex for such values.
    return validColumn(index) ? sqlite().column_int(statement_.get(), index) : 0;
}

int64_t KSResultSet::longForColumnIndex(int index) const {
    return validColumn(index) ? sqlite().column_int64(statement_.get(), index) : 0;
}

double KSResultSet::doubleForColumnIndex(int index) const {
    return validColumn(index) ? sqlite().column_double(statement_.get(), index) : 0.0;
}

std::optional<std::string> KSResultSet::stringForColumn(std::string_view name) const {
    return stringForColumnIndex(columnIndexForName(name));
}

std::optional<std::string> KSResultSet::stringForColumnIndex(int index) const {
    // The type is checked before the text is fetched, because fetching may convert the value.
    // Other types come back as text, 42 as "42"; only NULL gives nullopt, an empty string does
    // not.
    if (!validColumn(index) || sqlite().column_type(statement_.get(), index) == SQLITE_NULL) {
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite().column_text(statement_.get(), index));
    // Asked after column_text, so that it counts the bytes of the UTF-8 form just produced.
    // Passing the length keeps text with embedded zero bytes whole.
    const int size = sqlite().column_bytes(statement_.get(), index);
    return std::string(text != nullptr ? text : "", static_cast<size_t>(size));
}

base::Value KSResultSet::objectForColumnIndex(int index) const {
    if (!validColumn(index)) {
        return {};
    }
    sqlite3_stmt* statement = statement_.get();
    switch (sqlite().column_type(statement, index)) {
    case SQLITE_INTEGER:
        return base::Value(static_cast<int64_t>(sqlite().column_int64(statement, index)));
    case SQLITE_FLOAT:
        return base::Value(sqlite().column_double(statement, index));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite().column_text(statement, index));
        const int size = sqlite().column_bytes(statement, index);
        return base::Value(std::string_view(text != nullptr ? text : "", static_cast<size_t>(size)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const uint8_t*>(sqlite().column_blob(statement, index));
        const int size = sqlite().column_bytes(statement, index);
        // SQLite returns a null pointer for a zero-length blob; it becomes empty bytes, distinct
        // from the empty value given for NULL.
        return base::Value(data != nullptr ? base::Bytes(data, data + size) : base::Bytes());
    }
    default:
        return {};
    }
}

KSColumnValue KSResultSet::valueForColumnIndex(int index) const {
    if (!validColumn(index)) {
        return {};
    }
    // The connection has no mutex of its own (it is opened without one and used by one queue), so the column's
    // value may be read as it is: one lookup of the column where its type, text and size took one each.
    const KSSqliteLibrary& library = sqlite();
    sqlite3_value* value = library.column_value(statement_.get(), index);
    switch (library.value_type(value)) {
    case SQLITE_INTEGER:
        return KSColumnValue::integer(library.value_int64(value));
    case SQLITE_FLOAT:
        return KSColumnValue::real(library.value_double(value));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(library.value_text(value));
        // The size again follows the text call. The pointer leads into SQLite's own memory, which
        // the next step or the release of the statement invalidates, so a view of it must not be
        // used beyond next() or close().
        const auto size = static_cast<size_t>(library.value_bytes(value));
        return KSColumnValue::text(text != nullptr ? std::string_view(text, size) : std::string_view());
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const uint8_t*>(library.value_blob(value));
        const auto size = static_cast<size_t>(library.value_bytes(value));
        return KSColumnValue::blob(data != nullptr ? std::span<const uint8_t>(data, size) : std::span<const uint8_t>());
    }
    default:
        return {};
    }
}

// NULL columns stay in the dictionary with an empty value. Without a current row the result is an
// empty value, not an empty dictionary.
base::Value KSResultSet::resultDictionary() const {
    if (!onRow_) {
        return {};
    }
    std::vector<base::Dictionary::Entry> entries;
    entries.reserve(columnNames_->size());
    for (int i = 0; i < columnCount(); ++i) {
        entries.emplace_back((*columnNames_)[i], objectForColumnIndex(i));
    }
    return base::Value(base::Dictionary::fromEntries(std::move(entries)));
}
