#pragma once
// One prepared sqlite3 statement borrowed from its connection's cache. Releasing the handle returns the
// statement, reset and unbound, to the cache; when the connection's cache is already gone it is finalized.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3_stmt;

// Idle prepared statements of one connection, by SQL text. Only the connection's serial queue touches it.
class KSStatementCache {
public:
    KSStatementCache() = default;
    ~KSStatementCache();
    KSStatementCache(const KSStatementCache&) = delete;
    KSStatementCache& operator=(const KSStatementCache&) = delete;

    sqlite3_stmt* take(const std::string& sql);
    void put(const std::string& sql, sqlite3_stmt* statement);

private:
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
};

class KSStatement {
public:
    KSStatement() = default;
    KSStatement(sqlite3_stmt* statement, std::string sql, std::weak_ptr<KSStatementCache> cache);
    ~KSStatement();
    KSStatement(KSStatement&& other) noexcept;
    KSStatement& operator=(KSStatement&& other) noexcept;
    KSStatement(const KSStatement&) = delete;
    KSStatement& operator=(const KSStatement&) = delete;

    sqlite3_stmt* get() const { return statement_; }
    explicit operator bool() const { return statement_ != nullptr; }
    void release();

private:
    sqlite3_stmt* statement_ = nullptr;
    std::string sql_;
    std::weak_ptr<KSStatementCache> cache_;
};
