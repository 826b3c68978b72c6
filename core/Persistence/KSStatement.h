#pragma once
// One prepared sqlite3 statement borrowed from its connection's cache. Releasing the handle returns the
// statement, reset, to the cache (its next use binds every placeholder again); when the connection's cache is
// already gone it is finalized.

#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3_stmt;

// Idle prepared statements of one connection, by SQL text. Only the connection's serial queue touches it
// (checked).
class KSStatementCache {
public:
    using ColumnNames = std::shared_ptr<const std::vector<std::string>>;
    // The idle statements of one text, and the lower-case result column names of each statement made for it,
    // kept while the statement lives and its schema has not changed (a change recompiles it: SELECT * may then
    // have more columns).
    struct Idle {
        std::vector<sqlite3_stmt*> statements;
        struct Names {
            sqlite3_stmt* statement;
            int recompiled;
            ColumnNames names;
        };
        std::vector<Names> names;
        ColumnNames columnNamesOf(sqlite3_stmt* statement);
        void forget(sqlite3_stmt* statement);
    };

    KSStatementCache() = default;
    ~KSStatementCache();
    KSStatementCache(const KSStatementCache&) = delete;
    KSStatementCache& operator=(const KSStatementCache&) = delete;

    // The idle statements of the text; the list stays in place for the cache's life.
    Idle& idleFor(std::string_view sql);
    // Resets the statement and keeps it in the list, or finalizes it when the list is full.
    static void put(Idle& idle, sqlite3_stmt* statement);

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, Idle, Hash, std::equal_to<>> idle_;
    std::pair<const std::string, Idle>* last_ = nullptr; // the entry found last; entries stay for the cache's life
    base::SequenceChecker sequence_;
};

class KSStatement {
public:
    KSStatement() = default;
    KSStatement(sqlite3_stmt* statement, KSStatementCache::Idle* idle, std::weak_ptr<KSStatementCache> cache);
    ~KSStatement();
    KSStatement(KSStatement&& other) noexcept;
    KSStatement& operator=(KSStatement&& other) noexcept;
    KSStatement(const KSStatement&) = delete;
    KSStatement& operator=(const KSStatement&) = delete;

    sqlite3_stmt* get() const { return statement_; }
    explicit operator bool() const { return statement_ != nullptr; }
    void release();
    // The lower-case names of the result's columns, worked out once per statement of the cache.
    KSStatementCache::ColumnNames columnNames() const;

private:
    sqlite3_stmt* statement_ = nullptr;
    KSStatementCache::Idle* idle_ = nullptr; // owned by the cache; valid while the cache lives
    std::weak_ptr<KSStatementCache> cache_;
};
