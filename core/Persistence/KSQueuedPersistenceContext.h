#pragma once
// The context kind the application opens for each per-user database file. It behaves as its base does, with
// a queue and descriptors of its own.

#include "core/Persistence/KSPersistenceContext.h"

#include <memory>
#include <string>

class KSQueuedPersistenceContext : public KSPersistenceContext {
public:
    using KSPersistenceContext::KSPersistenceContext;
    static std::shared_ptr<KSQueuedPersistenceContext> create(const std::string& dbFilePath) {
        return std::make_shared<KSQueuedPersistenceContext>(dbFilePath);
    }
};
