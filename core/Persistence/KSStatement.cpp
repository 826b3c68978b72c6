/*
 * Keeps prepared statements for reuse by SQL text and lends each to a handle that gives it back. A
 * text leads to its idle list, a handle is built around a statement and that list, and releasing
 * or destroying the handle puts the statement back, or finalizes it if the cache has gone. Column
 * names are remembered per statement beside the list, so repeated queries do not read them again.
 */
#include "core/Persistence/KSStatement.h"

#include "core/Persistence/KSSqliteLibrary.h"
#include "platform/base/Text.h"

#include <algorithm>

namespace {
// A few copies per text are enough: two open queries of one text at once are rare.
constexpr size_t kIdlePerText = 4;
} // namespace

namespace {

KSStatementCache::ColumnNames readColumnNames(sqlite3_stmt* statement) {
    auto names = std::make_shared<std::vector<std::string>>();
    const int count = sqlite().column_count(statement);
    names->reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite().column_name(statement, i);
        names->push_back(base::text::toLower(name != nullptr ? name : ""));
    }
    return names;
}

// The 0 leaves the counter unreset, so a number that differs from the remembered one marks a
// recompiled statement.
int timesRecompiled(sqlite3_stmt* statement) {
    return sqlite().stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0);
}

} // namespace

// Only idle statements are here to finalize; one still lent out is finalized by its handle, whose
// weak reference has expired by then.
KSStatementCache::~KSStatementCache() {
    for (auto& [sql, idle] : idle_) {
        for (sqlite3_stmt* statement : idle.statements) {
            sqlite().finalize(statement);
        }
    }
}

KSStatementCache::ColumnNames KSStatementCache::Idle::columnNamesOf(sqlite3_stmt* statement) {
    const int recompiled = timesRecompiled(statement);
    for (Names& known : names) {
        if (known.statement == statement) {
            if (known.recompiled != recompiled) {
                known = {statement, recompiled, readColumnNames(statement)};
            }
            // A shared copy goes out, so a caller keeps its list even when this entry is replaced
            // later.
            return known.names;
        }
    }
    return names.emplace_back(Names{statement, recompiled, readColumnNames(statement)}).names;
}

void KSStatementCache::Idle::forget(sqlite3_stmt* statement) {
    std::erase_if(names, [statement](const Names& known) { return known.statement == statement; });
}

KSStatementCache::Idle& KSStatementCache::idleFor(std::string_view sql) {
    sequence_.check();
    // A batch runs one text row after row: the text found last is compared before this one is hashed.
    if (last_ != nullptr && last_->first == sql) {
        return last_->second;
    }
    auto found = idle_.find(sql);
    if (found == idle_.end()) {
        found = idle_.emplace(std::string(sql), Idle()).first;
    }
    // The map's nodes do not move when it grows, so this pointer and the references handed out
    // stay valid.
    last_ = &*found;
    return found->second;
}

void KSStatementCache::put(Idle& idle, sqlite3_stmt* statement) {
    const KSSqliteLibrary& library = sqlite();
    // The bindings stay, unread: a statement is only handed out again with every placeholder bound anew.
    library.reset(statement);
    if (idle.statements.size() >= kIdlePerText) {
        // With four copies idle, a fifth is finalized. Its names go first, because a later
        // statement may get the same address and would be given the old ones.
        idle.forget(statement);
        library.finalize(statement);
        return;
    }
    idle.statements.push_back(statement);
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

KSStatementCache::ColumnNames KSStatement::columnNames() const {
    if (statement_ == nullptr) {
        return std::make_shared<const std::vector<std::string>>();
    }
    if (idle_ != nullptr && !cache_.expired()) {
        return idle_->columnNamesOf(statement_);
    }
    return readColumnNames(statement_);
}

void KSStatement::release() {
    if (statement_ == nullptr) {
        return;
    }
    // The lock keeps the cache, and with it the list idle_ points into, alive during put; a handle
    // with a live cache therefore needs a non-null idle_.
    if (const auto cache = cache_.lock()) {
        KSStatementCache::put(*idle_, statement_);
    } else {
        sqlite().finalize(statement_);
    }
    statement_ = nullptr;
}
