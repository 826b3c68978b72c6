/*
 * Funnels the database work through one serial queue: the entry points wrap the caller's block,
 * with transaction statements where asked, and pass it to run, which returns once the block has
 * finished.
 */
#include "core/Persistence/KSDatabaseQueue.h"

#include "platform/base/Log.h"

#include <filesystem>

std::unique_ptr<KSDatabaseQueue> KSDatabaseQueue::create(const std::string& path) {
    auto database = KSDatabase::open(path);
    if (!database) {
        return nullptr;
    }
    // Only the last path component enters the label: "/data/chat.db" gives
    // "KSDatabaseQueue.chat.db".
    auto queue =
        base::DispatchQueue::createSerial("KSDatabaseQueue." + std::filesystem::path(path).filename().string());
    return std::make_unique<KSDatabaseQueue>(std::move(database), std::move(queue));
}

KSDatabaseQueue::KSDatabaseQueue(std::unique_ptr<KSDatabase> database, base::DispatchQueue queue)
    : database_(std::move(database)), queue_(std::move(queue)) {}

void KSDatabaseQueue::run(const Block& block) {
    if (queue_.isCurrent()) {
        base::log(base::LogLevel::Warning, "database call from inside a database call on " + path());
        block(*database_);
        return;
    }
    queue_.sync([&] { block(*database_); });
}

void KSDatabaseQueue::inDatabase(const Block& block) {
    run(block);
}

void KSDatabaseQueue::inTransaction(const Block& block) {
    // Begin, block and commit travel as one queued call; queued separately, another thread's block
    // could land inside the transaction.
    run([&block](KSDatabase& database) {
        database.beginTransaction();
        block(database);
        database.commit();
    });
}

void KSDatabaseQueue::inDeferredTransaction(const Block& block) {
    run([&block](KSDatabase& database) {
        database.beginDeferredTransaction();
        block(database);
        database.commit();
    });
}
