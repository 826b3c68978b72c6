/*
 * Fills a table of SQLite functions from the shared library at run time. The one function hands a
 * loader a callback that ties each table member to its symbol by name, and the caller gets either
 * the table or an error. Code that holds the table then reaches SQLite through these pointers.
 */
#include "core/Persistence/KSSqliteLibrary.h"

base::Result<KSSqliteLibrary> KSSqliteLibrary::open() {
    return base::SharedLibrary::load<KSSqliteLibrary>(
        "libsqlite3.so.0", "libsqlite3-dev", [](base::SharedLibrary& lib, KSSqliteLibrary& sqlite) {
            // Each line pairs a member with a symbol name in plain text, which the compiler cannot
            // check against the member's type: the name of another function would be called with
            // the wrong signature. A member added to the struct without a line here stays null,
            // and calling it crashes.
            lib.bind(sqlite.threadsafe, "sqlite3_threadsafe");
            lib.bind(sqlite.config, "sqlite3_config");
            lib.bind(sqlite.open_v2, "sqlite3_open_v2");
            lib.bind(sqlite.close_v2, "sqlite3_close_v2");
            lib.bind(sqlite.busy_timeout, "sqlite3_busy_timeout");
            lib.bind(sqlite.exec, "sqlite3_exec");
            lib.bind(sqlite.free, "sqlite3_free");
            lib.bind(sqlite.errmsg, "sqlite3_errmsg");
            lib.bind(sqlite.errcode, "sqlite3_errcode");
            lib.bind(sqlite.wal_checkpoint_v2, "sqlite3_wal_checkpoint_v2");
            lib.bind(sqlite.get_autocommit, "sqlite3_get_autocommit");
            lib.bind(sqlite.last_insert_rowid, "sqlite3_last_insert_rowid");
            lib.bind(sqlite.changes, "sqlite3_changes");
            lib.bind(sqlite.prepare_v2, "sqlite3_prepare_v2");
            lib.bind(sqlite.finalize, "sqlite3_finalize");
            lib.bind(sqlite.reset, "sqlite3_reset");
            lib.bind(sqlite.step, "sqlite3_step");
            lib.bind(sqlite.stmt_status, "sqlite3_stmt_status");
            lib.bind(sqlite.bind_parameter_count, "sqlite3_bind_parameter_count");
            lib.bind(sqlite.bind_int, "sqlite3_bind_int");
            lib.bind(sqlite.bind_int64, "sqlite3_bind_int64");
            lib.bind(sqlite.bind_double, "sqlite3_bind_double");
            lib.bind(sqlite.bind_text64, "sqlite3_bind_text64");
            lib.bind(sqlite.bind_blob64, "sqlite3_bind_blob64");
            lib.bind(sqlite.bind_zeroblob, "sqlite3_bind_zeroblob");
            lib.bind(sqlite.bind_null, "sqlite3_bind_null");
            lib.bind(sqlite.column_count, "sqlite3_column_count");
            lib.bind(sqlite.column_name, "sqlite3_column_name");
            lib.bind(sqlite.column_type, "sqlite3_column_type");
            lib.bind(sqlite.column_int, "sqlite3_column_int");
            lib.bind(sqlite.column_int64, "sqlite3_column_int64");
            lib.bind(sqlite.column_double, "sqlite3_column_double");
            lib.bind(sqlite.column_text, "sqlite3_column_text");
            lib.bind(sqlite.column_blob, "sqlite3_column_blob");
            lib.bind(sqlite.column_bytes, "sqlite3_column_bytes");
            // The value_ functions below take what column_value returns, so the kind and the
            // content of a column can be read from one fetched value.
            lib.bind(sqlite.column_value, "sqlite3_column_value");
            lib.bind(sqlite.value_type, "sqlite3_value_type");
            lib.bind(sqlite.value_int64, "sqlite3_value_int64");
            lib.bind(sqlite.value_double, "sqlite3_value_double");
            lib.bind(sqlite.value_text, "sqlite3_value_text");
            lib.bind(sqlite.value_blob, "sqlite3_value_blob");
            lib.bind(sqlite.value_bytes, "sqlite3_value_bytes");
        });
}
