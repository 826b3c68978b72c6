#include "core/Persistence/KSStatement.h"

#include <sqlite3.h>

namespace {
// A few copies per text are enough: two open queries of one text at once are rare.
constexpr size_t kIdlePerText = 4;
} // namespace

KSStatementCache::~KSStatementCache() {
    for (auto& [sql, statements] : idle_) {
        for (sqlite3_stmt* statement : statements) {
            sqlite3_finalize(statement);
        }
    }
}

sqlite3_stmt* KSStatementCache::take(const std::string& sql) {
    const auto found = idle_.find(sql);
    if (found == idle_.end() || found->second.empty()) {
        return nullptr;
    }
    sqlite3_stmt* statement = found->second.back();
    found->second.pop_back();
    return statement;
}

void KSStatementCache::put(const std::string& sql, sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    auto& statements = idle_[sql];
    if (statements.size() >= kIdlePerText) {
        sqlite3_finalize(statement);
        return;
    }
    statements.push_back(statement);
}

KSStatement::KSStatement(sqlite3_stmt* statement, std::string sql, std::weak_ptr<KSStatementCache> cache)
    : statement_(statement), sql_(std::move(sql)), cache_(std::move(cache)) {}

KSStatement::~KSStatement() {
    release();
}

KSStatement::KSStatement(KSStatement&& other) noexcept
    : statement_(other.statement_), sql_(std::move(other.sql_)), cache_(std::move(other.cache_)) {
    other.statement_ = nullptr;
}

KSStatement& KSStatement::operator=(KSStatement&& other) noexcept {
    if (this != &other) {
        release();
        statement_ = other.statement_;
        sql_ = std::move(other.sql_);
        cache_ = std::move(other.cache_);
        other.statement_ = nullptr;
    }
    return *this;
}

void KSStatement::release() {
    if (statement_ == nullptr) {
        return;
    }
    if (const auto cache = cache_.lock()) {
        cache->put(sql_, statement_);
    } else {
        sqlite3_finalize(statement_);
    }
    statement_ = nullptr;
}
