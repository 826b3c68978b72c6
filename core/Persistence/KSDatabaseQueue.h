#pragma once
// The one way to a database file: a connection and the serial queue on which every call on it runs. A call
// runs its block on the queue while the caller waits, from any thread; blocks of all callers run one at a
// time, in the order they arrive. A block must not call the same queue again; if it does, the inner call runs
// in place rather than waiting on itself.

#include "core/Persistence/KSDatabase.h"
#include "platform/base/DispatchQueue.h"

#include <functional>
#include <memory>
#include <string>

class KSDatabaseQueue {
public:
    using Block = std::function<void(KSDatabase&)>;

    // Opens the file (see KSDatabase::open); nothing when it cannot be opened.
    static std::unique_ptr<KSDatabaseQueue> create(const std::string& path);
    KSDatabaseQueue(std::unique_ptr<KSDatabase> database, base::DispatchQueue queue);
    KSDatabaseQueue(const KSDatabaseQueue&) = delete;
    KSDatabaseQueue& operator=(const KSDatabaseQueue&) = delete;

    const std::string& path() const { return database_->path(); }

    void inDatabase(const Block& block);
    // The block inside "begin exclusive transaction" ... "commit transaction".
    void inTransaction(const Block& block);
    // The same with "begin deferred transaction".
    void inDeferredTransaction(const Block& block);

private:
    void run(const Block& block);

    std::unique_ptr<KSDatabase> database_;
    base::DispatchQueue queue_; // goes first: its worker is joined before the connection closes
};
