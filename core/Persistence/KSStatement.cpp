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

KSStatementCache::Idle& KSStatementCache::idleFor(std::string_view sql) {
    sequence_.check();
    auto found = idle_.find(sql);
    if (found == idle_.end()) {
        found = idle_.emplace(std::string(sql), Idle()).first;
    }
    return found->second;
}

void KSStatementCache::put(Idle& idle, sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (idle.size() >= kIdlePerText) {
        sqlite3_finalize(statement);
        return;
    }
    idle.push_back(statement);
}

KSStatement::KSStatement(sqlite3_stmt* statement, KSStatementCache::Idle* idle, std::weak_ptr<KSStatementCache> cache)
    : statement_(statement), idle_(idle), cache_(std::move(cache)) {}

KSStatement::~KSStatement() {
    release();
}

KSStatement::KSStatement(KSStatement&& other) noexcept
    : statement_(other.statement_), idle_(other.idle_), cache_(std::move(other.cache_)) {
    other.statement_ = nullptr;
}

KSStatement& KSStatement::operator=(KSStatement&& other) noexcept {
    if (this != &other) {
        release();
        statement_ = other.statement_;
        idle_ = other.idle_;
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
        KSStatementCache::put(*idle_, statement_);
    } else {
        sqlite3_finalize(statement_);
    }
    statement_ = nullptr;
}
