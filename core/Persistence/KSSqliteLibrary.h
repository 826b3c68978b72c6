#pragma once
// SQLite, opened by the first database the process opens instead of at the program's start: the loader would
// otherwise map it and bind its 1,600 symbols (it is built to bind them all at once) before the first frame, which
// a fresh device shows without any database. The table holds the functions the client calls; call them through
// it, never by their bare names (a program that links SQLite itself still works, as the library is the same).
//
//     const KSSqliteLibrary* sqlite = KSSqliteLibrary::get();
//     if (!sqlite) { ... KSSqliteLibrary::failure() says why ... }
//     sqlite->open_v2(path, &connection, flags, nullptr);
//
// Where a connection or a statement exists, the library was opened: sqlite() serves there.

#include "platform/base/SharedLibrary.h"

#include <sqlite3.h>

struct KSSqliteLibrary : base::OpenedLibrary<KSSqliteLibrary> {
    decltype(&::sqlite3_threadsafe) threadsafe = nullptr;
    decltype(&::sqlite3_config) config = nullptr;
    decltype(&::sqlite3_open_v2) open_v2 = nullptr;
    decltype(&::sqlite3_close_v2) close_v2 = nullptr;
    decltype(&::sqlite3_busy_timeout) busy_timeout = nullptr;
    decltype(&::sqlite3_exec) exec = nullptr;
    decltype(&::sqlite3_free) free = nullptr;
    decltype(&::sqlite3_errmsg) errmsg = nullptr;
    decltype(&::sqlite3_errcode) errcode = nullptr;
    decltype(&::sqlite3_wal_checkpoint_v2) wal_checkpoint_v2 = nullptr;
    decltype(&::sqlite3_get_autocommit) get_autocommit = nullptr;
    decltype(&::sqlite3_last_insert_rowid) last_insert_rowid = nullptr;
    decltype(&::sqlite3_changes) changes = nullptr;
    decltype(&::sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&::sqlite3_finalize) finalize = nullptr;
    decltype(&::sqlite3_reset) reset = nullptr;
    decltype(&::sqlite3_step) step = nullptr;
    decltype(&::sqlite3_stmt_status) stmt_status = nullptr;
    decltype(&::sqlite3_bind_parameter_count) bind_parameter_count = nullptr;
    decltype(&::sqlite3_bind_int) bind_int = nullptr;
    decltype(&::sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&::sqlite3_bind_double) bind_double = nullptr;
    decltype(&::sqlite3_bind_text64) bind_text64 = nullptr;
    decltype(&::sqlite3_bind_blob64) bind_blob64 = nullptr;
    decltype(&::sqlite3_bind_zeroblob) bind_zeroblob = nullptr;
    decltype(&::sqlite3_bind_null) bind_null = nullptr;
    decltype(&::sqlite3_column_count) column_count = nullptr;
    decltype(&::sqlite3_column_name) column_name = nullptr;
    decltype(&::sqlite3_column_type) column_type = nullptr;
    decltype(&::sqlite3_column_int) column_int = nullptr;
    decltype(&::sqlite3_column_int64) column_int64 = nullptr;
    decltype(&::sqlite3_column_double) column_double = nullptr;
    decltype(&::sqlite3_column_text) column_text = nullptr;
    decltype(&::sqlite3_column_blob) column_blob = nullptr;
    decltype(&::sqlite3_column_bytes) column_bytes = nullptr;
    decltype(&::sqlite3_column_value) column_value = nullptr;
    decltype(&::sqlite3_value_type) value_type = nullptr;
    decltype(&::sqlite3_value_int64) value_int64 = nullptr;
    decltype(&::sqlite3_value_double) value_double = nullptr;
    decltype(&::sqlite3_value_text) value_text = nullptr;
    decltype(&::sqlite3_value_blob) value_blob = nullptr;
    decltype(&::sqlite3_value_bytes) value_bytes = nullptr;

    static base::Result<KSSqliteLibrary> open();
    static constexpr const char* kWithout = "databases: none opened";
};

// The table, where a connection or a statement exists (so the library was opened).
inline const KSSqliteLibrary& sqlite() {
    return *KSSqliteLibrary::get();
}
