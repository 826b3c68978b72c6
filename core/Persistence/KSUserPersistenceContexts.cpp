/*
 * Turns a service class name into a database context for the current user. The user id is asked
 * first, then the table is read for a file name, and only then is the cache consulted under the
 * lock, so a signed-out caller causes no file access. The table is read afresh on each signed-in
 * call, while contexts are kept by file name for one user at a time.
 */
#include "core/Persistence/KSUserPersistenceContexts.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"

KSUserPersistenceContexts::KSUserPersistenceContexts(std::filesystem::path documents,
                                                     std::filesystem::path sqliteConfig, UserIdSource currentUserId)
    : documents_(std::move(documents)), sqliteConfig_(std::move(sqliteConfig)),
      currentUserId_(std::move(currentUserId)) {}

std::string KSUserPersistenceContexts::databaseFileName(std::string_view serviceClassName) const {
    const auto bytes = base::AtomicFile::read(sqliteConfig_);
    if (!bytes) {
        base::log(base::LogLevel::Error, "SqliteConfig cannot be read: " + sqliteConfig_.string());
        return {};
    }
    const auto table = base::Json::read(*bytes);
    if (!table) {
        base::log(base::LogLevel::Error, "SqliteConfig is no JSON: " + sqliteConfig_.string() + ": " + table.error().message());
        return {};
    }
    const auto name = table->find(serviceClassName).asString();
    // A plain file name only: the table must not place a database outside the user's folder.
    const std::filesystem::path file(name ? std::string(*name) : std::string());
    // For example "a/b.db" differs from its last part "b.db" and is refused, while "." and ".."
    // equal their own last part and so need naming. A class without a text entry gives an empty
    // path and ends here too.
    if (file.empty() || file != file.filename() || file == "." || file == "..") {
        base::log(base::LogLevel::Error, "SqliteConfig names no database file for " + std::string(serviceClassName));
        return {};
    }
    return file.string();
}

std::shared_ptr<KSQueuedPersistenceContext>
KSUserPersistenceContexts::userPersistenceContext(std::string_view serviceClassName) {
    const int64_t userId = currentUserId_ ? currentUserId_() : 0;
    if (userId == 0) {
        return nullptr;
    }
    const std::string fileName = databaseFileName(serviceClassName);
    if (fileName.empty()) {
        return nullptr;
    }
    // Held through the opening below, so of two callers asking for one file at once the second
    // finds the context the first has opened.
    std::lock_guard<std::mutex> guard(lock_);
    if (userId != cachedUserId_) {
        contexts_.clear();
        cachedUserId_ = userId;
    }
    if (const auto cached = contexts_.find(fileName); cached != contexts_.end()) {
        return cached->second;
    }
    const std::filesystem::path folder = documents_ / "DB" / std::to_string(userId);
    // A folder that cannot be made shows as the context's own open failure.
    (void)base::FileManager::createDirectories(folder);
    auto context = KSQueuedPersistenceContext::create((folder / fileName).string());
    // Only an open file is kept, so that a later call tries again instead of keeping a dead context.
    if (context->dbQueue() != nullptr) {
        contexts_.emplace(fileName, context);
    }
    return context;
}

void KSUserPersistenceContexts::reset() {
    std::lock_guard<std::mutex> guard(lock_);
    contexts_.clear();
    // With 0 here the next signed-in call starts a fresh cache, even for the same user.
    cachedUserId_ = 0;
}
