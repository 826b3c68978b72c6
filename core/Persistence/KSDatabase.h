#pragma once
// One open SQLite connection: statements with bound arguments, queries as KSResultSet, transactions.
// Prepared statements are kept per SQL text and reused. A connection is used by one thread at a time (the
// file's KSDatabaseQueue sees to that), so it is opened in SQLite's multi-thread mode, without SQLite's own
// per-connection locking.
//
// Arguments bind by kind: null as NULL, bool and int64 as INTEGER, double as REAL, string as TEXT, bytes as
// BLOB; arrays and dictionaries have no column form and bind as NULL. A statement given fewer arguments than
// it has "?" placeholders does not run; extra arguments are ignored.
//
// A file is meant to have one queue; a second connection to it (the last member's, not yet let go, when the
// same member signs in again) waits up to kBusyTimeoutMs for the other's locks instead of failing.
//
// Not for: schema knowledge of any kind.

#include "core/Persistence/KSColumnValue.h"
#include "core/Persistence/KSResultSet.h"
#include "core/Persistence/KSStatement.h"

#include "platform/base/PassKey.h"
#include "platform/base/Value.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

class KSDatabase {
public:
    static constexpr int kBusyTimeoutMs = 5000;

    // Opens (creating when missing) the file read-write, switches it to write-ahead logging and checkpoints
    // the log. Nothing when the file cannot be opened.
    static std::unique_ptr<KSDatabase> open(const std::string& path);
    KSDatabase(base::PassKey<KSDatabase>, std::string path, sqlite3* connection);
    ~KSDatabase();
    KSDatabase(const KSDatabase&) = delete;
    KSDatabase& operator=(const KSDatabase&) = delete;

    const std::string& path() const { return path_; }

    // Runs a statement that returns no rows (rows it does return are skipped). False on any failure.
    bool executeUpdate(std::string_view sql, const std::vector<base::Value>& arguments = {});
    // The same with the arguments seen where they live (bound as Values are), read in place by the run.
    bool executeUpdate(std::string_view sql, std::span<const KSColumnValue> arguments);
    KSResultSet executeQuery(std::string_view sql, const std::vector<base::Value>& arguments = {});

    bool beginTransaction();         // "begin exclusive transaction"
    bool beginDeferredTransaction(); // "begin deferred transaction"
    bool commit();                   // "commit transaction"
    bool rollback();                 // "rollback transaction"
    bool inTransaction() const;

    int64_t lastInsertRowId() const;
    int changes() const;
    int lastErrorCode() const;
    std::string lastErrorMessage() const;

private:
    struct ConnectionDeleter {
        void operator()(sqlite3* connection) const;
    };
    // A statement for the text with the arguments bound; empty when it cannot be prepared or bound.
    KSStatement prepare(std::string_view sql, const std::vector<base::Value>& arguments, bool copyArguments);
    template <class Argument> KSStatement prepare(std::string_view sql, std::span<const Argument> arguments,
                                                  bool copyArguments);
    bool run(KSStatement statement);

    std::string path_;
    // Closed after the cache has finalized its statements; sqlite3_close_v2 also waits for any statement that
    // a result set still holds.
    std::unique_ptr<sqlite3, ConnectionDeleter> connection_;
    std::shared_ptr<KSStatementCache> cache_;
};
