#pragma once
// The database contexts of the signed-in user, one per database file. The "SqliteConfig" table names the file
// of each service class (services that name one file share one context); the file lies at
// <documents>/DB/<user id>/<file name>. This is the database half of the application context, which owns one
// of these, forwards userPersistenceContext to it and resets it at logout.
//
// With nobody signed in, or for a class the table does not name, there is no context and nothing is opened.
// Contexts belong to the user they were opened for: when another user is signed in, the cache starts afresh.

#include "core/Persistence/KSQueuedPersistenceContext.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class KSUserPersistenceContexts {
public:
    // The signed-in user's id; 0 while nobody is signed in.
    using UserIdSource = std::function<int64_t()>;

    KSUserPersistenceContexts(std::filesystem::path documents, std::filesystem::path sqliteConfig,
                              UserIdSource currentUserId);

    std::shared_ptr<KSQueuedPersistenceContext> userPersistenceContext(std::string_view serviceClassName);
    // Drops every cached context (at logout); services that still hold one keep it until they go.
    void reset();

private:
    // The file name the table gives the class; empty when it names none (or names no plain file).
    std::string databaseFileName(std::string_view serviceClassName) const;

    std::filesystem::path documents_;
    std::filesystem::path sqliteConfig_;
    UserIdSource currentUserId_;
    std::mutex lock_;
    int64_t cachedUserId_ = 0;
    std::map<std::string, std::shared_ptr<KSQueuedPersistenceContext>, std::less<>> contexts_;
};
