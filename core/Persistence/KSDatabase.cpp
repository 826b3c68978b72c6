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

bool bindArgument(sqlite3_stmt* statement, int index, const base::Value& value, bool copy) {
    const auto lifetime = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
    switch (value.kind()) {
    case base::Value::Kind::Bool:
        return sqlite().bind_int(statement, index, *value.asBool() ? 1 : 0) == SQLITE_OK;
    case base::Value::Kind::Int64:
        return sqlite().bind_int64(statement, index, *value.asInt64()) == SQLITE_OK;
    case base::Value::Kind::Double:
        return sqlite().bind_double(statement, index, *value.asDouble()) == SQLITE_OK;
    case base::Value::Kind::String: {
        const std::string_view text = *value.asString();
        return sqlite().bind_text64(statement, index, text.data(), text.size(), lifetime, SQLITE_UTF8) == SQLITE_OK;
    }
    case base::Value::Kind::Bytes: {
        const base::Bytes& bytes = value.asBytes();
        if (bytes.empty()) {
            // A null pointer would bind NULL: an empty blob stays an empty blob.
            return sqlite().bind_zeroblob(statement, index, 0) == SQLITE_OK;
        }
        return sqlite().bind_blob64(statement, index, bytes.data(), bytes.size(), lifetime) == SQLITE_OK;
    }
    default:
        return sqlite().bind_null(statement, index) == SQLITE_OK;
    }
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

KSStatement KSDatabase::prepare(std::string_view sql, const std::vector<base::Value>& arguments, bool copyArguments) {
    KSStatementCache::Idle& idle = cache_->idleFor(sql);
    sqlite3_stmt* raw = nullptr;
    if (!idle.statements.empty()) {
        raw = idle.statements.back();
        idle.statements.pop_back();
    } else if (sqlite().prepare_v2(connection_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
               SQLITE_OK) {
        sqlite().finalize(raw);
        return {};
    }
    if (raw == nullptr) {
        return {}; // only blanks or a comment: nothing to run
    }
    KSStatement statement(raw, &idle, cache_);
    const int placeholders = sqlite().bind_parameter_count(raw);
    if (static_cast<size_t>(placeholders) > arguments.size()) {
        return {};
    }
    for (int i = 0; i < placeholders; ++i) {
        if (!bindArgument(raw, i + 1, arguments[i], copyArguments)) {
            return {};
        }
    }
    return statement;
}

bool KSDatabase::executeUpdate(std::string_view sql, const std::vector<base::Value>& arguments) {
    // The arguments outlive the statement's run, so SQLite may read them in place.
    KSStatement statement = prepare(sql, arguments, false);
    if (!statement) {
        return false;
    }
    int result = SQLITE_ROW;
    while (result == SQLITE_ROW) {
        result = sqlite().step(statement.get());
    }
    return result == SQLITE_DONE;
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
