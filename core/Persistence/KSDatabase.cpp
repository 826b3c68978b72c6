#include "core/Persistence/KSDatabase.h"

#include "core/Persistence/KSSqliteLibrary.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"

#include <mutex>

namespace {

void configureLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sqlite().threadsafe() == 0) {
            base::log(base::LogLevel::Error, "SQLite is built without thread safety; databases are unsafe");
        }
        // Only honoured before SQLite's first use; later calls change nothing, which is fine.
        sqlite().config(SQLITE_CONFIG_MULTITHREAD);
    });
}

bool bindArgument(const KSSqliteLibrary& library, sqlite3_stmt* statement, int index, const KSColumnValue& value,
                  bool copy) {
    const auto lifetime = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
    switch (value.kind) {
    case KSColumnValue::Kind::Integer:
        return library.bind_int64(statement, index, value.number) == SQLITE_OK;
    case KSColumnValue::Kind::Real:
        return library.bind_double(statement, index, value.realNumber) == SQLITE_OK;
    case KSColumnValue::Kind::Text: {
        // A null pointer would bind NULL: empty text stays empty text.
        const char* text = value.size == 0 ? "" : static_cast<const char*>(value.data);
        return library.bind_text64(statement, index, text, value.size, lifetime, SQLITE_UTF8) == SQLITE_OK;
    }
    case KSColumnValue::Kind::Blob:
        if (value.size == 0) {
            // A null pointer would bind NULL: an empty blob stays an empty blob.
            return library.bind_zeroblob(statement, index, 0) == SQLITE_OK;
        }
        return library.bind_blob64(statement, index, value.data, value.size, lifetime) == SQLITE_OK;
    default:
        return library.bind_null(statement, index) == SQLITE_OK;
    }
}

bool bindArgument(const KSSqliteLibrary& library, sqlite3_stmt* statement, int index, const base::Value& value,
                  bool copy) {
    return bindArgument(library, statement, index, KSColumnValue::of(value), copy);
}

} // namespace

void KSDatabase::ConnectionDeleter::operator()(sqlite3* connection) const {
    sqlite().close_v2(connection);
}

std::unique_ptr<KSDatabase> KSDatabase::open(const std::string& path) {
    if (KSSqliteLibrary::get() == nullptr) {
        return nullptr;
    }
    configureLibraryOnce();
    sqlite3* connection = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int result = sqlite().open_v2(path.c_str(), &connection, flags, nullptr);
    if (result != SQLITE_OK) {
        sqlite().close_v2(connection);
        base::log(base::LogLevel::Error, base::text::format("error opening!: %d", result));
        return nullptr;
    }
    auto database = std::make_unique<KSDatabase>(base::PassKey<KSDatabase>(), path, connection);
    // The file may still be open on another connection: a member who signs out and in again gets a new one
    // while the last one's services let go of theirs, and its closing checkpoint locks the whole file for a
    // moment. Without a wait every statement meanwhile (the journal mode, the session list's load) failed
    // at once as "database is locked".
    sqlite().busy_timeout(connection, kBusyTimeoutMs);
    char* error = nullptr;
    if (sqlite().exec(connection, "PRAGMA journal_mode=WAL;", nullptr, nullptr, &error) != SQLITE_OK) {
        base::log(base::LogLevel::Warning, base::text::format("Failed to set WAL mode: %s",
                                                              error != nullptr ? error : sqlite().errmsg(connection)));
    } else {
        // With the log, commits need not wait for the disk (its checkpoints do): a crash of the program loses no
        // commit, a power cut at most the last ones, and the file stays whole. Each flushed commit held the main
        // thread some 5-15 ms, a score of them at sign-in.
        sqlite().exec(connection, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    }
    sqlite().free(error);
    sqlite().wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return database;
}

KSDatabase::KSDatabase(base::PassKey<KSDatabase>, std::string path, sqlite3* connection)
    : path_(std::move(path)), connection_(connection), cache_(std::make_shared<KSStatementCache>()) {}

KSDatabase::~KSDatabase() = default;

template <class Argument>
KSStatement KSDatabase::prepare(std::string_view sql, std::span<const Argument> arguments, bool copyArguments) {
    const KSSqliteLibrary& library = sqlite();
    KSStatementCache::Idle& idle = cache_->idleFor(sql);
    sqlite3_stmt* raw = nullptr;
    if (!idle.statements.empty()) {
        raw = idle.statements.back();
        idle.statements.pop_back();
    } else if (library.prepare_v2(connection_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
               SQLITE_OK) {
        library.finalize(raw);
        return {};
    }
    if (raw == nullptr) {
        return {}; // only blanks or a comment: nothing to run
    }
    KSStatement statement(raw, &idle, cache_);
    const int placeholders = library.bind_parameter_count(raw);
    if (static_cast<size_t>(placeholders) > arguments.size()) {
        return {};
    }
    for (int i = 0; i < placeholders; ++i) {
        if (!bindArgument(library, raw, i + 1, arguments[static_cast<size_t>(i)], copyArguments)) {
            return {};
        }
    }
    return statement;
}

KSStatement KSDatabase::prepare(std::string_view sql, const std::vector<base::Value>& arguments, bool copyArguments) {
    return prepare(sql, std::span<const base::Value>(arguments), copyArguments);
}

bool KSDatabase::run(KSStatement statement) {
    if (!statement) {
        return false;
    }
    const KSSqliteLibrary& library = sqlite();
    int result = SQLITE_ROW;
    while (result == SQLITE_ROW) {
        result = library.step(statement.get());
    }
    return result == SQLITE_DONE;
}

bool KSDatabase::executeUpdate(std::string_view sql, const std::vector<base::Value>& arguments) {
    // The arguments outlive the statement's run, so SQLite may read them in place.
    return run(prepare(sql, arguments, false));
}

bool KSDatabase::executeUpdate(std::string_view sql, std::span<const KSColumnValue> arguments) {
    return run(prepare(sql, arguments, false));
}

KSResultSet KSDatabase::executeQuery(std::string_view sql, const std::vector<base::Value>& arguments) {
    return KSResultSet(prepare(sql, arguments, true));
}

bool KSDatabase::beginTransaction() {
    return executeUpdate("begin exclusive transaction");
}

bool KSDatabase::beginDeferredTransaction() {
    return executeUpdate("begin deferred transaction");
}

bool KSDatabase::commit() {
    return executeUpdate("commit transaction");
}

bool KSDatabase::rollback() {
    return executeUpdate("rollback transaction");
}

bool KSDatabase::inTransaction() const {
    return sqlite().get_autocommit(connection_.get()) == 0;
}

int64_t KSDatabase::lastInsertRowId() const {
    return sqlite().last_insert_rowid(connection_.get());
}

int KSDatabase::changes() const {
    return sqlite().changes(connection_.get());
}

int KSDatabase::lastErrorCode() const {
    return sqlite().errcode(connection_.get());
}

std::string KSDatabase::lastErrorMessage() const {
    return sqlite().errmsg(connection_.get());
}
